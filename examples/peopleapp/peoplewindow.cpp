// SPDX-License-Identifier: LGPL-2.1-or-later
#include "peoplewindow.h"

#include "persondelegate.h"

#include <contacteditordialog.h>
#include <mergedialog.h>
#include <persondata.h>
#include <persondetailsdialog.h>
#include <personpluginmanager.h>
#include <personsmodel.h>
#include <personssortfilterproxymodel.h>

#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

// Builds the main window and handles its keys, dialogs and deletions. Persons flow from m_model
// through m_sorted, which sorts and filters them, into m_view; the text of m_search goes straight
// to m_sorted. Changes in m_sorted lead to updateCount(), which refreshes the status bar and lets
// m_stack show either the list or the "nobody" label. The indexes that showPerson() and
// deletePerson() take belong to m_sorted, not to m_model.
PeopleWindow::PeopleWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_model(new Amicor::PersonsModel(this))
    , m_sorted(new Amicor::PersonsSortFilterProxyModel(this))
    , m_view(new QListView)
    , m_search(new QLineEdit)
    , m_stack(new QStackedWidget)
    , m_nobody(new QLabel)
    , m_findDuplicates(new QAction(QIcon::fromTheme(QStringLiteral("edit-find-replace")), tr("Find duplicates…"), this))
    , m_newContact(new QAction(QIcon::fromTheme(QStringLiteral("contact-new")), tr("New contact…"), this))
    , m_delete(new QAction(QIcon::fromTheme(QStringLiteral("edit-delete")), tr("Delete…"), this))
    , m_count(new QLabel)
{
    setWindowTitle(tr("People"));

    // The order of an address book: the locale's collation, without regard to case.
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_sorted->setSortLocaleAware(true);
    // A sort filter proxy keeps the source's order until sort() is called once; after that it
    // places new rows by itself.
    m_sorted->sort(0);

    m_search->setPlaceholderText(tr("Search by name, e-mail or number"));
    m_search->setAccessibleName(tr("Search persons"));
    m_search->setClearButtonEnabled(true);
    // Keys for the field, and below for the list, pass through eventFilter() before the widget
    // sees them.
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, m_sorted, &Amicor::PersonsSortFilterProxyModel::setSearchText);

    m_view->setModel(m_sorted);
    m_view->setItemDelegate(new PersonDelegate(m_view));
    // The view may take one row's size for all of them, which holds because
    // PersonDelegate::sizeHint() ignores the index.
    m_view->setUniformItemSizes(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAccessibleName(tr("Persons"));
    m_view->installEventFilter(this);
    // activated: a double click, or Return on the current row.
    connect(m_view, &QAbstractItemView::activated, this, &PeopleWindow::showPerson);

    m_nobody->setAlignment(Qt::AlignCenter);
    m_nobody->setWordWrap(true);
    m_nobody->setAccessibleName(tr("Search result"));
    // The stack becomes the parent of both pages, which were created without one. The first page
    // added is the one shown at the start.
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_nobody);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(m_search);
    layout->addWidget(m_stack);
    setCentralWidget(central);

    m_newContact->setShortcut(QKeySequence::New);
    connect(m_newContact, &QAction::triggered, this, &PeopleWindow::newContact);
    m_findDuplicates->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(m_findDuplicates, &QAction::triggered, this, &PeopleWindow::findDuplicates);
    // Delete in the search field deletes text: the action belongs to the list alone.
    m_delete->setShortcut(QKeySequence::Delete);
    m_delete->setShortcutContext(Qt::WidgetShortcut);
    // A widget shortcut works only through a widget that holds the action, so without this line
    // the Delete key would not reach it.
    m_view->addAction(m_delete);
    connect(m_delete, &QAction::triggered, this, [this] { deletePerson(m_view->currentIndex()); });
    auto *quit = new QAction(QIcon::fromTheme(QStringLiteral("application-exit")), tr("Quit"), this);
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    QToolBar *tools = addToolBar(tr("People"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->addAction(m_newContact);
    tools->addAction(m_findDuplicates);
    // Quit has no button in the toolbar; the window itself must hold the action for its shortcut
    // to work.
    addAction(quit);

    m_count->setAccessibleName(tr("Number of persons shown"));
    statusBar()->addWidget(m_count);
    // These two signals have the same signature and can share a loop; modelReset and layoutChanged
    // differ and are connected one by one.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_sorted, signal, this, &PeopleWindow::updateCount);
    connect(m_sorted, &QAbstractItemModel::modelReset, this, &PeopleWindow::updateCount);
    connect(m_sorted, &QAbstractItemModel::layoutChanged, this, &PeopleWindow::updateCount);
    // Going from one search without a match to another changes no rows, yet the label must name
    // the new text.
    connect(m_sorted, &Amicor::PersonsSortFilterProxyModel::searchTextChanged, this, &PeopleWindow::updateCount);
    updateCount();

    resize(440, 600);
    m_search->setFocus();
}

PeopleWindow::~PeopleWindow() = default;

// In an empty list index(0, 0) is invalid too, and showPerson() ignores it, so Return with no
// match does nothing.
QModelIndex PeopleWindow::currentOrFirst() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current : m_sorted->index(0, 0);
}

// Returning true swallows the key; false lets the watched widget handle it as usual. The field
// gives up only the keys for moving, opening and clearing, so editing works as in any line edit.
bool PeopleWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_search) {
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            // With no row to go to, the focus stays in the field and the key is still swallowed.
            if (m_sorted->rowCount() > 0) {
                m_view->setCurrentIndex(currentOrFirst());
                m_view->setFocus(Qt::TabFocusReason);
            }
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            showPerson(currentOrFirst());
            return true;
        case Qt::Key_Escape:
            if (m_search->text().isEmpty())
                return false;
            m_search->clear();
            return true;
        default:
            return false;
        }
    }
    if (watched == m_view) {
        // Up leaves the list only from row 0 or when no row is current; further down it moves the
        // current row as usual.
        const bool atTop = !m_view->currentIndex().isValid() || m_view->currentIndex().row() == 0;
        if ((key->key() == Qt::Key_Up && atTop) || key->key() == Qt::Key_Escape) {
            if (key->key() == Qt::Key_Escape)
                m_search->clear();
            m_search->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        // Typing in the list goes on with the search.
        if (!key->text().isEmpty() && key->text().at(0).isPrint() && !(key->modifiers() & ~Qt::ShiftModifier)) {
            // QLineEdit selects all its text when it gets the focus for a tab reason, and insert()
            // would then replace it. With this reason the text stays: "an" with the cursor at its
            // end becomes "ann" after typing "n".
            m_search->setFocus(Qt::OtherFocusReason);
            m_search->insert(key->text());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

Amicor::PersonDetailsDialog *PeopleWindow::showPerson(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    auto *dialog = new Amicor::PersonDetailsDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The person is looked up by URI and owned by the dialog, so it stays valid when rows move or
    // go, and it is deleted with the dialog.
    auto *person = new Amicor::PersonData(index.data(Amicor::PersonsModel::PersonUriRole).toString(), dialog);
    dialog->setPerson(person);
    dialog->show();
    return dialog;
}

Amicor::MergeDialog *PeopleWindow::findDuplicates()
{
    auto *dialog = new Amicor::MergeDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDuplicateRules(Amicor::DuplicatesFinder::NameRule | Amicor::DuplicatesFinder::EmailRule
                              | Amicor::DuplicatesFinder::PhoneRule);
    // The source model, not m_sorted: a search in progress does not narrow the hunt for
    // duplicates.
    dialog->setPersonsModel(m_model);
    dialog->show();
    return dialog;
}

Amicor::ContactEditorDialog *PeopleWindow::newContact()
{
    auto *dialog = new Amicor::ContactEditorDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

void PeopleWindow::deletePerson(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString name = index.data().toString();
    // The contacts of a merged person are its child rows. A person without child rows counts 0 and
    // is asked about as one card; 3 child rows give "all 3 cards".
    const int cards = qMax(1, m_sorted->rowCount(index));
    const QString question = cards == 1 ? tr("Delete the card of %1?").arg(name)
                                        : tr("Delete all %n cards of %1?", nullptr, cards).arg(name);
    // Cancel is the default button, so a stray Return deletes nothing.
    if (QMessageBox::question(this, tr("Delete"), question, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    const Amicor::PersonData person(index.data(Amicor::PersonsModel::PersonUriRole).toString());
    // A list of its own, taken before the first deletion: the loop does not depend on what the
    // person reports while its cards go.
    const QStringList contacts = person.contactUris();
    QStringList failed;
    for (const QString &contact : std::as_const(contacts)) {
        // A failure does not stop the loop: the other cards are still deleted, and the failed URIs
        // are shown together in one message.
        if (!Amicor::PersonPluginManager::deleteContact(contact))
            failed.append(contact);
    }
    if (!failed.isEmpty())
        QMessageBox::warning(this, tr("Delete"), tr("These cards could not be deleted:\n%1").arg(failed.join(u'\n')));
}

// Compares the rows that pass the filter with those of the source model: 12 of 12 reads "12
// persons", 3 of 12 reads "3 of 12 persons".
void PeopleWindow::updateCount()
{
    const int shown = m_sorted->rowCount();
    const int all = m_model->rowCount();
    const QString persons = tr("%n persons", nullptr, all);
    m_count->setText(shown == all ? persons : tr("%1 of %2").arg(shown).arg(persons));
    // An empty list without a search, such as before any person has arrived, stays a list: the
    // label speaks only of searches.
    const bool nobody = shown == 0 && !m_sorted->searchText().trimmed().isEmpty();
    if (nobody)
        m_nobody->setText(tr("Nobody matches “%1”").arg(m_sorted->searchText().trimmed()));
    // The cast gives both branches a common type; a QLabel and a QListView pointer have none of
    // their own.
    m_stack->setCurrentWidget(nobody ? static_cast<QWidget *>(m_nobody) : m_view);
}
