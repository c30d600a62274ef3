// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mergedialog.h"

#include "amicortext_p.h"
#include "amicorwidgets_debug_p.h"
#include "apartstore.h"
#include "duplicatesfinder.h"
#include "match.h"
#include "matchessolver.h"
#include "mergedelegate.h"
#include "personsmodel.h"
#include "personavatar.h"
#include "personsummary_p.h"

#include <abstractcontact.h>

#include <vxpixmapsequencewidget.h>

#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace Amicor
{
// Runs a duplicates search over a persons model, turns the matches into a two-level item model
// (groups, with candidates as children) and acts on the user's choice: merge checked groups or
// mark people as different. Control goes from setPersonsModel() to startSearch(), then through the
// job's result to fillDuplicatesModel(). A changed rule box drops the rows and starts over. The
// private object holds the state that these steps share, and showStatus() derives the label and
// the "Not the same person" button from it, so it has to be called after each change to that
// state.
class MergeDialogPrivate
{
public:
    QStandardItem *itemFor(const QModelIndex &row) const;
    void fillDuplicatesModel(const QList<Match> &matches);
    void showStatus();
    [[nodiscard]] bool markApart(const QList<const QStandardItem *> &persons);

    // Not owned: the pointer turns null if the model is destroyed first, so the search paths test
    // it before use.
    QPointer<PersonsModel> personsModel;
    QListView *duplicatesView = nullptr;
    MergeDelegate *mergeDelegate = nullptr;
    QStandardItemModel *duplicatesModel = nullptr;
    // The job deletes itself when done; the flag keeps the dialog to a single search.
    QPointer<DuplicatesFinder> duplicatesFinder;
    // Set by the first search that really starts and never reset, not even by a failure; later
    // searches come only through searchAgain().
    bool searchStarted = false;
    DuplicatesFinder::Rules rules = DuplicatesFinder::NameRule;
    VxPixmapSequenceWidget *busyIndicator = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QPushButton *apartButton = nullptr;
    QLabel *statusLabel = nullptr;
    QHash<DuplicatesFinder::Rule, QCheckBox *> ruleBoxes;
    QString searchError; // of the last search; empty when it succeeded
};

// The order of the tests is a priority: an error hides everything else, and "No duplicates found."
// needs a search that has started and is no longer running, or an empty list would claim it too
// early.
void MergeDialogPrivate::showStatus()
{
    const bool searching = duplicatesFinder;
    if (!searchError.isEmpty())
        statusLabel->setText(amicorText("", "The search for duplicates failed: %1").subs(searchError).toString());
    else if (searching)
        statusLabel->setText(amicorText("", "Searching for duplicates…").toString());
    else if (searchStarted && duplicatesModel->rowCount() == 0)
        statusLabel->setText(amicorText("", "No duplicates found.").toString());
    else
        statusLabel->setText(amicorText("", "Select contacts to be merged").toString());
    apartButton->setEnabled(duplicatesView->currentIndex().isValid());
}

// Takes each pair of persons once, as j starts after i: for persons A, B and C these are A-B, A-C
// and B-C. If A has two contacts and B three, A-B takes two store calls, each with B's whole list.
// False means that storing stopped at the first failure, with the reason in searchError; callers
// then keep their rows.
bool MergeDialogPrivate::markApart(const QList<const QStandardItem *> &persons)
{
    // Every contact of each person apart from every contact of each other one.
    // A person matched twice in a group is listed twice: once is enough.
    QStringList uris;
    for (const QStandardItem *person : persons) {
        const QString uri = person->data(MergeDialog::UriItemRole).toString();
        // Left in twice, a person would be paired with itself below and its own contacts marked
        // apart from each other.
        if (!uris.contains(uri))
            uris.append(uri);
    }
    QList<QStringList> contacts;
    for (const QString &uri : std::as_const(uris))
        contacts.append(PersonSummary::contactUris(uri));
    ApartStore *store = ApartStore::instance();
    for (int i = 0; i < contacts.size(); ++i) {
        for (int j = i + 1; j < contacts.size(); ++j) {
            for (const QString &contact : std::as_const(contacts.at(i))) {
                if (!store->markApart(contact, contacts.at(j))) {
                    searchError = amicorText("", "the marks could not be stored").toString();
                    return false;
                }
            }
        }
    }
    return true;
}

// Copies what the list needs out of a persons-model row, for groups and candidates alike. The new
// item has no owner until the caller appends it to the model.
QStandardItem *MergeDialogPrivate::itemFor(const QModelIndex &row) const
{
    auto *item = new QStandardItem;
    item->setCheckable(true);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(MergeDelegate::pictureSize());
    // Set on candidates too, though the list view shows only the top level.
    item->setData(true, VxExtendableItemDelegate::ExtendIndicatorRole);
    item->setData(row.data(PersonsModel::PersonUriRole).toString(), MergeDialog::UriItemRole);
    item->setData(row.data(Qt::DisplayRole).toString(), Qt::DisplayRole);

    const QVariant decoration = row.data(Qt::DecorationRole);
    QIcon icon;
    // The delegate reads the decoration as a QIcon, so pixmaps and images are converted here. Any
    // other type leaves the icon null, and the row is then drawn without a picture.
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
    // Without a photo of its own the row's decoration is the grey dummy: the initials tell more.
    const auto contact = row.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    // A null icon stays null: the initials replace only a decoration that was converted, and only
    // when the card is there and has no picture property.
    if (!icon.isNull() && contact && contact->propertyValue(AbstractContact::PictureProperty).isNull())
        icon = QIcon(PersonAvatar::placeholder(row.data(Qt::DisplayRole).toString(), MergeDelegate::pictureSize()));
    item->setData(icon, Qt::DecorationRole);
    return item;
}

// Chains of matches end up in one group. With (A,B) and then (B,C), the first match opens group A
// and records A as the root of B; the second looks up B, finds A and is appended there, so A gets
// the candidates B and C. Rows are appended to what the model holds, so a repeated search has to
// clear it first.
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

    // The first match of a group is the one that opened it, so its firstIndex is the group's own
    // person; later matches may start from another member.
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
    setWindowTitle(amicorText("", "Duplicates Manager").toString());
    auto *layout = new QVBoxLayout(this);
    setMinimumSize(450, 350);
    // Room for an unfolded group of three candidates under the rules.
    resize(560, 500);

    d->duplicatesModel = new QStandardItemModel(this);
    d->duplicatesView = new QListView(this);
    d->duplicatesView->setModel(d->duplicatesModel);
    d->duplicatesView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    d->duplicatesView->setAccessibleName(amicorText("@info:accessible", "Duplicates").toString());
    d->duplicatesView->setTextElideMode(Qt::ElideRight);

    // Created without a parent; the dialog takes ownership when the label enters the layout below.
    d->statusLabel = new QLabel(amicorText("", "Select contacts to be merged").toString());
    d->statusLabel->setObjectName(QStringLiteral("statusLabel"));
    d->statusLabel->setWordWrap(true);

    // The rules the user chooses, two by two (translations are long); a change searches again.
    auto *rules = new QGridLayout;
    const QList<QPair<DuplicatesFinder::Rule, QString>> ruleTexts = {
        {DuplicatesFinder::NameRule, amicorText("duplicate rule", "Same name").toString()},
        {DuplicatesFinder::EmailRule, amicorText("duplicate rule", "Same e-mail address").toString()},
        {DuplicatesFinder::PhoneRule, amicorText("duplicate rule", "Same phone number").toString()},
        {DuplicatesFinder::NormalizedNameRule, amicorText("duplicate rule", "Similar name").toString()},
        {DuplicatesFinder::NicknameRule, amicorText("duplicate rule", "Nickname").toString()},
    };
    for (const auto &rule : ruleTexts) {
        auto *box = new QCheckBox(rule.second, this);
        // Set before toggled is connected, so that building the dialog starts no search.
        box->setChecked(d->rules.testFlag(rule.first));
        // The number of boxes made so far gives the cell: the third box, with two before it, goes
        // to row 1, column 0, and the fifth to row 2, column 0.
        rules->addWidget(box, int(d->ruleBoxes.size()) / 2, int(d->ruleBoxes.size()) % 2);
        d->ruleBoxes.insert(rule.first, box);
        connect(box, &QCheckBox::toggled, this, [this] {
            Q_D(MergeDialog);
            DuplicatesFinder::Rules chosen;
            // The set is rebuilt from all boxes rather than from the one that changed, so it
            // matches what the user sees.
            for (auto it = d->ruleBoxes.cbegin(); it != d->ruleBoxes.cend(); ++it)
                chosen.setFlag(it.key(), it.value()->isChecked());
            if (chosen == d->rules)
                return;
            d->rules = chosen;
            searchAgain();
        });
    }
    // The empty third column takes the spare width and keeps the boxes together on the left.
    rules->setColumnStretch(2, 1);

    d->buttons = new QDialogButtonBox(this);
    d->buttons->addButton(QDialogButtonBox::Ok);
    d->buttons->addButton(QDialogButtonBox::Cancel);
    d->buttons->button(QDialogButtonBox::Ok)->setText(amicorText("@action:button", "Merge").toString());
    // The action role emits neither accepted nor rejected, so a click here leaves the dialog open
    // for the next group.
    d->apartButton = d->buttons->addButton(amicorText("@action:button", "Not the same person").toString(),
                                           QDialogButtonBox::ActionRole);
    d->apartButton->setObjectName(QStringLiteral("apartButton"));
    d->apartButton->setToolTip(amicorText("@info:tooltip", "Mark the persons of the selected group as different people").toString());
    d->apartButton->setEnabled(false);
    connect(d->apartButton, &QPushButton::clicked, this, [this] {
        Q_D(MergeDialog);
        const QModelIndex current = d->duplicatesView->currentIndex();
        if (current.isValid())
            markGroupApart(current);
    });
    // OK doesn't close the dialog directly: it starts the merge, and accept() follows when the
    // solver has finished.
    connect(d->buttons, &QDialogButtonBox::accepted, this, &MergeDialog::onMergeButtonClicked);
    connect(d->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    d->busyIndicator = new VxPixmapSequenceWidget(VxPixmapSequence(QStringLiteral("process-working"), 22), this);
    d->busyIndicator->setInterval(100);
    d->busyIndicator->hide();

    layout->addLayout(rules);
    layout->addWidget(d->statusLabel);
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
    // Tried at once for a model that already has rows. For one still empty this only logs a
    // warning, and the connection below brings the search once the model is initialised.
    searchForDuplicates();
    connect(model, &PersonsModel::modelInitialized, this, &MergeDialog::searchForDuplicates);
}

void MergeDialog::setDuplicateRules(DuplicatesFinder::Rules rules)
{
    Q_D(MergeDialog);
    d->rules = rules;
    for (auto it = d->ruleBoxes.cbegin(); it != d->ruleBoxes.cend(); ++it) {
        // Without the blocker, the first box to change would emit toggled while the others still
        // show the old rules; the handler would store that mixture in place of the new rules and
        // might search with it.
        const QSignalBlocker quiet(it.value());
        it.value()->setChecked(rules.testFlag(it.key()));
    }
}

DuplicatesFinder::Rules MergeDialog::duplicateRules() const
{
    Q_D(const MergeDialog);
    return d->rules;
}

void MergeDialog::searchForDuplicates()
{
    Q_D(MergeDialog);
    // The row count matters because searchStarted stays set: a search over a model not yet filled
    // would use up the dialog's single automatic start.
    if (!d->personsModel || d->personsModel->rowCount() == 0 || d->searchStarted) {
        qCWarning(lcPeopleWidgets) << "MergeDialog failed to launch the duplicates research";
        return;
    }
    d->searchStarted = true;
    startSearch();
}

// Shared by the first search and by searchAgain(). The finder is assigned and the old error
// cleared before showStatus(), which reads both to show that a search is running.
void MergeDialog::startSearch()
{
    Q_D(MergeDialog);
    // A child of the dialog: a search still running when the dialog goes goes with it.
    d->duplicatesFinder = new DuplicatesFinder(d->personsModel, this);
    d->duplicatesFinder->setRules(d->rules);
    d->searchError.clear();
    connect(d->duplicatesFinder, &VxJob::result, this, &MergeDialog::searchForDuplicatesFinished);
    d->duplicatesFinder->start();
    d->showStatus();
}

void MergeDialog::searchAgain()
{
    Q_D(MergeDialog);
    if (!d->searchStarted || !d->personsModel)
        return; // the first search takes the rules as they are then
    if (d->duplicatesFinder) {
        // Disconnected before the kill, so that nothing the old job emits while stopping reaches
        // searchForDuplicatesFinished(), which would take it for the current search.
        disconnect(d->duplicatesFinder, nullptr, this, nullptr);
        d->duplicatesFinder->kill();
    }
    // Old groups go before the new results are appended; otherwise both sets would be listed.
    d->duplicatesModel->clear();
    startSearch();
}

void MergeDialog::searchForDuplicatesFinished(VxJob *job)
{
    Q_D(MergeDialog);
    // Cleared first because the job may still exist during its own signal, and showStatus() would
    // go on reporting a running search.
    d->duplicatesFinder = nullptr;
    if (job->error() != VxJob::NoError) {
        // Without this, a failed search would look like a book without duplicates.
        d->searchError = job->errorString();
        d->duplicatesModel->clear();
        qCWarning(lcPeopleWidgets) << "the search for duplicates failed" << d->searchError;
        d->showStatus();
        return;
    }
    // The cast holds because only startSearch() connects this slot, and it does so with a
    // DuplicatesFinder.
    d->fillDuplicatesModel(static_cast<DuplicatesFinder *>(job)->results());

    // Done once, after the first search that succeeds. Clearing the item model keeps the view's
    // selection model, so later searches reuse the delegate and these connections; connecting
    // again would run each handler twice.
    if (!d->mergeDelegate) {
        d->mergeDelegate = new MergeDelegate(d->duplicatesView);
        d->duplicatesView->setItemDelegate(d->mergeDelegate);
        connect(d->duplicatesView->selectionModel(), &QItemSelectionModel::selectionChanged, d->mergeDelegate,
                &MergeDelegate::onSelectedContactsChanged);
        // The "Not the same person" button depends on the current row, so the status is refreshed
        // whenever that row changes.
        connect(d->duplicatesView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
            Q_D(MergeDialog);
            d->showStatus();
        });
        connect(d->duplicatesView, &QAbstractItemView::doubleClicked, d->mergeDelegate, &MergeDelegate::onClickContactParent);
        connect(d->mergeDelegate, &MergeDelegate::apartRequested, this, &MergeDialog::markCandidateApart);
    }
    d->showStatus();
}

// Marks everyone in the group apart from everyone else in it, candidates among themselves
// included, unlike markCandidateApart(). The group leaves the list only when the marks were
// stored.
void MergeDialog::markGroupApart(const QModelIndex &group)
{
    Q_D(MergeDialog);
    QStandardItem *groupItem = d->duplicatesModel->itemFromIndex(group.siblingAtColumn(0));
    if (!groupItem)
        return;
    QList<const QStandardItem *> persons{groupItem};
    for (int row = 0; row < groupItem->rowCount(); ++row)
        persons.append(groupItem->child(row));
    if (d->markApart(persons))
        d->duplicatesModel->removeRow(groupItem->row());
    d->showStatus();
}

// Separates one candidate from the group's person only; its relation to the other candidates stays
// open. The request comes from the delegate's signal, so mergeDelegate is set by the time this
// runs.
void MergeDialog::markCandidateApart(const QModelIndex &candidate)
{
    Q_D(MergeDialog);
    QStandardItem *candidateItem = d->duplicatesModel->itemFromIndex(candidate);
    // A top-level item has no parent item, so an index that is not a candidate's ends here.
    QStandardItem *groupItem = candidateItem ? candidateItem->parent() : nullptr;
    if (!groupItem)
        return;
    if (!d->markApart({groupItem, candidateItem})) {
        d->showStatus();
        return;
    }
    // The unfolded label lists the candidates by row: fold it before the rows move.
    const QModelIndex group = groupItem->index();
    if (d->mergeDelegate->isExtended(group))
        d->mergeDelegate->contractItem(group);
    // Removing the row deletes candidateItem, so it must not be used after this.
    groupItem->removeRow(candidateItem->row());
    // A group without candidates has nothing left to merge, so it goes with its last one.
    if (groupItem->rowCount() == 0)
        d->duplicatesModel->removeRow(groupItem->row());
    d->showStatus();
}

// Gathers the matches stored in the candidates, not pairs of group and candidate: a checked group
// A built from (A,B) and (B,C) hands over exactly those two.
void MergeDialog::onMergeButtonClicked()
{
    Q_D(MergeDialog);
    QList<Match> matches;
    const QStandardItem *root = d->duplicatesModel->invisibleRootItem();
    for (int row = 0; row < root->rowCount(); ++row) {
        const QStandardItem *group = root->child(row);
        // Only the group's own check box counts; candidates are checkable items as well, but their
        // state is not read.
        if (group->data(Qt::CheckStateRole).toInt() != Qt::Checked)
            continue;
        for (int candidate = 0; candidate < group->rowCount(); ++candidate)
            matches.append(group->child(candidate)->data(MatchItemRole).value<Match>());
    }

    auto *solver = new MatchesSolver(matches, d->personsModel, this);
    solver->start();
    d->busyIndicator->show();
    // With the list disabled, the user can't change checks or unfold rows while the solver works.
    d->duplicatesView->setEnabled(false);
    // One merge per dialog: a second OK would hand the solver matches whose rows have moved.
    d->buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(solver, &VxJob::finished, this, &QDialog::accept);
}
} // namespace Amicor
