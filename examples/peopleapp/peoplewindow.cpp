// SPDX-License-Identifier: LGPL-2.1-or-later
#include "peoplewindow.h"

#include "avatardelegate.h"

#include <mergedialog.h>
#include <persondata.h>
#include <persondetailsdialog.h>
#include <personsmodel.h>
#include <personssortfilterproxymodel.h>

#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QKeySequence>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

// Builds the window around one persons model, seen through a proxy that sorts and filters it. The
// search field drives the proxy, the list shows the proxy's rows, and the proxy's signals refresh
// the count in the status bar. The details dialog gets its person from a row's URI, while the
// merge dialog works on the unfiltered model, so a search doesn't narrow the hunt for duplicates.
PeopleWindow::PeopleWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_model(new Amicor::PersonsModel(this))
    , m_sorted(new Amicor::PersonsSortFilterProxyModel(this))
    , m_view(new QListView)
    , m_search(new QLineEdit)
    , m_findDuplicates(new QAction(QIcon::fromTheme(QStringLiteral("edit-find-replace")), tr("Find duplicates…"), this))
    , m_count(new QLabel)
{
    setWindowTitle(tr("People"));

    m_sorted->setSourceModel(m_model);
    m_sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_sorted->setSortLocaleAware(true);
    m_sorted->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // A QSortFilterProxyModel keeps the source's order until sort() is called, whatever the sort
    // settings above say.
    m_sorted->sort(0);

    m_search->setPlaceholderText(tr("Search"));
    m_search->setClearButtonEnabled(true);
    // The typed text is taken literally, so "." or "*" is not a pattern.
    connect(m_search, &QLineEdit::textChanged, m_sorted, &QSortFilterProxyModel::setFilterFixedString);

    m_view->setModel(m_sorted);
    m_view->setItemDelegate(new AvatarDelegate(m_view));
    // AvatarDelegate reads this size from the view and fits each picture into it: a decoration of
    // 64 by 128 comes out at 16 by 32.
    m_view->setIconSize(QSize(32, 32));
    // Lets the view measure one item and use its size for all rows instead of asking the delegate
    // about each.
    m_view->setUniformItemSizes(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // activated: a double click, or Enter on the current row.
    connect(m_view, &QAbstractItemView::activated, this, &PeopleWindow::showPerson);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(m_search);
    layout->addWidget(m_view);
    setCentralWidget(central);

    m_findDuplicates->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(m_findDuplicates, &QAction::triggered, this, &PeopleWindow::findDuplicates);
    auto *quit = new QAction(QIcon::fromTheme(QStringLiteral("application-exit")), tr("Quit"), this);
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    QToolBar *tools = addToolBar(tr("People"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->addAction(m_findDuplicates);
    // The quit action is in no menu or toolbar; a shortcut works only for an action that belongs
    // to a widget, so the window itself takes it.
    addAction(quit);

    statusBar()->addWidget(m_count);
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_sorted, signal, this, &PeopleWindow::updateCount);
    connect(m_sorted, &QAbstractItemModel::modelReset, this, &PeopleWindow::updateCount);
    connect(m_sorted, &QAbstractItemModel::layoutChanged, this, &PeopleWindow::updateCount);
    // Fills the label for the rows that are there before any signal arrives.
    updateCount();

    resize(420, 560);
    m_search->setFocus();
}

PeopleWindow::~PeopleWindow() = default;

Amicor::PersonDetailsDialog *PeopleWindow::showPerson(const QModelIndex &index)
{
    // An invalid index opens nothing, so callers must expect a null result.
    if (!index.isValid())
        return nullptr;
    auto *dialog = new Amicor::PersonDetailsDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the parent of the person data, so closing the dialog frees both.
    auto *person = new Amicor::PersonData(index.data(Amicor::PersonsModel::PersonUriRole).toString(), dialog);
    dialog->setPerson(person);
    dialog->show();
    return dialog;
}

Amicor::MergeDialog *PeopleWindow::findDuplicates()
{
    auto *dialog = new Amicor::MergeDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setPersonsModel(m_model);
    dialog->show();
    return dialog;
}

// Compares the proxy's rows with the model's: with 12 persons and 3 matches the label reads "3 of
// 12 persons", and without a filter just "12 persons".
void PeopleWindow::updateCount()
{
    const int shown = m_sorted->rowCount();
    const int all = m_model->rowCount();
    const QString persons = all == 1 ? tr("1 person") : tr("%1 persons").arg(all);
    m_count->setText(shown == all ? persons : tr("%1 of %2").arg(shown).arg(persons));
}
