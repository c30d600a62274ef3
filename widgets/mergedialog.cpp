// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mergedialog.h"

#include "amicorwidgets_debug_p.h"
#include "duplicatesfinder.h"
#include "match.h"
#include "matchessolver.h"
#include "mergedelegate.h"
#include "personsmodel.h"

#include <vxtranslatabletext.h>
#include <vxpixmapsequencewidget.h>

#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace Amicor
{
class MergeDialogPrivate
{
public:
    QStandardItem *itemFor(const QModelIndex &row) const;
    void fillDuplicatesModel(const QList<Match> &matches);

    QPointer<PersonsModel> personsModel;
    QListView *duplicatesView = nullptr;
    MergeDelegate *mergeDelegate = nullptr;
    QStandardItemModel *duplicatesModel = nullptr;
    // The job deletes itself when done; the flag keeps the dialog to a single search.
    QPointer<DuplicatesFinder> duplicatesFinder;
    bool searchStarted = false;
    DuplicatesFinder::Rules rules = DuplicatesFinder::NameRule;
    VxPixmapSequenceWidget *busyIndicator = nullptr;
    QDialogButtonBox *buttons = nullptr;
};

QStandardItem *MergeDialogPrivate::itemFor(const QModelIndex &row) const
{
    auto *item = new QStandardItem;
    item->setCheckable(true);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(MergeDelegate::pictureSize());
    item->setData(true, VxExtendableItemDelegate::ExtendIndicatorRole);
    item->setData(row.data(PersonsModel::PersonUriRole).toString(), MergeDialog::UriItemRole);
    item->setData(row.data(Qt::DisplayRole).toString(), Qt::DisplayRole);

    const QVariant decoration = row.data(Qt::DecorationRole);
    QIcon icon;
    switch (decoration.typeId()) {
    case QMetaType::QIcon:
        icon = decoration.value<QIcon>();
        break;
    case QMetaType::QPixmap:
        icon = QIcon(decoration.value<QPixmap>());
        break;
    case QMetaType::QImage:
        icon = QIcon(QPixmap::fromImage(decoration.value<QImage>()));
        break;
    default:
        qCWarning(lcPeopleWidgets) << "unknown decoration type" << decoration.typeName();
    }
    item->setData(icon, Qt::DecorationRole);
    return item;
}

void MergeDialogPrivate::fillDuplicatesModel(const QList<Match> &matches)
{
    // A row joins the group of the first match that named it as the other person.
    QMap<QPersistentModelIndex, QPersistentModelIndex> rootOfRow;
    QMap<QPersistentModelIndex, QList<Match>> groupMatches;
    for (const Match &match : matches) {
        const QPersistentModelIndex root = rootOfRow.value(match.firstIndex, match.firstIndex);
        auto group = groupMatches.find(root);
        if (group != groupMatches.end())
            group->append(match);
        else
            groupMatches.insert(match.firstIndex, {match});
        rootOfRow.insert(match.secondIndex, root);
    }

    for (const QList<Match> &group : std::as_const(groupMatches)) {
        QStandardItem *groupItem = itemFor(group.constFirst().firstIndex);
        duplicatesModel->invisibleRootItem()->appendRow(groupItem);
        for (const Match &match : group) {
            QStandardItem *candidate = itemFor(match.secondIndex);
            candidate->setData(QVariant::fromValue(match), MergeDialog::MatchItemRole);
            groupItem->appendRow(candidate);
        }
    }
    // Recursive: the candidates of each group come sorted by name as well.
    duplicatesModel->sort(0);
}

MergeDialog::MergeDialog(QWidget *parent)
    : QDialog(parent)
    , d_ptr(new MergeDialogPrivate)
{
    Q_D(MergeDialog);
    setWindowTitle(vxTranslatable("amicor6", "Duplicates Manager").toString());
    auto *layout = new QVBoxLayout(this);
    setMinimumSize(450, 350);

    d->duplicatesModel = new QStandardItemModel(this);
    d->duplicatesView = new QListView(this);
    d->duplicatesView->setModel(d->duplicatesModel);
    d->duplicatesView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *label = new QLabel(vxTranslatable("amicor6", "Select contacts to be merged").toString());

    d->buttons = new QDialogButtonBox(this);
    d->buttons->addButton(QDialogButtonBox::Ok);
    d->buttons->addButton(QDialogButtonBox::Cancel);
    connect(d->buttons, SIGNAL(accepted()), this, SLOT(onMergeButtonClicked()));
    connect(d->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    d->busyIndicator = new VxPixmapSequenceWidget(VxPixmapSequence(QStringLiteral("process-working"), 22), this);
    d->busyIndicator->setInterval(100);
    d->busyIndicator->hide();

    layout->addWidget(label);
    layout->addWidget(d->duplicatesView);
    layout->addWidget(d->busyIndicator);
    layout->addWidget(d->buttons);
}

MergeDialog::~MergeDialog() = default;

void MergeDialog::setPersonsModel(PersonsModel *model)
{
    Q_D(MergeDialog);
    d->personsModel = model;
    if (!model)
        return;
    searchForDuplicates();
    connect(model, SIGNAL(modelInitialized(bool)), this, SLOT(searchForDuplicates()));
}

void MergeDialog::setDuplicateRules(DuplicatesFinder::Rules rules)
{
    Q_D(MergeDialog);
    d->rules = rules;
}

DuplicatesFinder::Rules MergeDialog::duplicateRules() const
{
    Q_D(const MergeDialog);
    return d->rules;
}

void MergeDialog::searchForDuplicates()
{
    Q_D(MergeDialog);
    if (!d->personsModel || d->personsModel->rowCount() == 0 || d->searchStarted) {
        qCWarning(lcPeopleWidgets) << "MergeDialog failed to launch the duplicates research";
        return;
    }
    d->searchStarted = true;
    d->duplicatesFinder = new DuplicatesFinder(d->personsModel);
    d->duplicatesFinder->setRules(d->rules);
    connect(d->duplicatesFinder, SIGNAL(result(VxJob *)), this, SLOT(searchForDuplicatesFinished(VxJob *)));
    d->duplicatesFinder->start();
}

void MergeDialog::searchForDuplicatesFinished(VxJob *)
{
    Q_D(MergeDialog);
    d->fillDuplicatesModel(d->duplicatesFinder->results());

    d->mergeDelegate = new MergeDelegate(d->duplicatesView);
    d->duplicatesView->setItemDelegate(d->mergeDelegate);
    connect(d->duplicatesView->selectionModel(), &QItemSelectionModel::selectionChanged, d->mergeDelegate,
            &MergeDelegate::onSelectedContactsChanged);
    connect(d->duplicatesView, &QAbstractItemView::doubleClicked, d->mergeDelegate, &MergeDelegate::onClickContactParent);
}

void MergeDialog::onMergeButtonClicked()
{
    Q_D(MergeDialog);
    QList<Match> matches;
    const QStandardItem *root = d->duplicatesModel->invisibleRootItem();
    for (int row = 0; row < root->rowCount(); ++row) {
        const QStandardItem *group = root->child(row);
        if (group->data(Qt::CheckStateRole).toInt() != Qt::Checked)
            continue;
        for (int candidate = 0; candidate < group->rowCount(); ++candidate)
            matches.append(group->child(candidate)->data(MatchItemRole).value<Match>());
    }

    auto *solver = new MatchesSolver(matches, d->personsModel, this);
    solver->start();
    d->busyIndicator->show();
    d->duplicatesView->setEnabled(false);
    // One merge per dialog: a second OK would hand the solver matches whose rows have moved.
    d->buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(solver, SIGNAL(finished(VxJob *)), this, SLOT(accept()));
}
} // namespace Amicor
