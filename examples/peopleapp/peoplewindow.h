// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtWidgets/QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace Amicor
{
class ContactEditorDialog;
class MergeDialog;
class PersonDetailsDialog;
class PersonsModel;
class PersonsSortFilterProxyModel;
}

/*
    The people app's window: every person of every installed source, sorted by name, with
    a search field that finds persons by name, e-mail address or number. It is made for
    the keyboard: the search field has the focus, typing filters, Down goes into the list,
    Return opens the person, Escape clears the search; Ctrl+N makes a contact, Ctrl+D
    finds duplicates, Delete deletes the selected person's cards (after asking). The list
    follows the sources live.
*/
class PeopleWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit PeopleWindow(QWidget *parent = nullptr);
    ~PeopleWindow() override;

    Amicor::PersonsModel *personsModel() const { return m_model; }
    Amicor::PersonsSortFilterProxyModel *sortedModel() const { return m_sorted; }
    QListView *personsView() const { return m_view; }
    QLineEdit *searchField() const { return m_search; }
    QAction *findDuplicatesAction() const { return m_findDuplicates; }
    QAction *newContactAction() const { return m_newContact; }
    QAction *deleteAction() const { return m_delete; }
    //! "Nobody matches …", shown in place of the list when a search finds nobody.
    QLabel *nobodyLabel() const { return m_nobody; }
    QLabel *countLabel() const { return m_count; }

public Q_SLOTS:
    //! Opens the details of the person at \a index of sortedModel(); the dialog deletes itself when closed.
    Amicor::PersonDetailsDialog *showPerson(const QModelIndex &index);
    //! Opens the merge dialog over the window's model; it deletes itself when closed.
    Amicor::MergeDialog *findDuplicates();
    //! Opens the editor for a new contact; it deletes itself when closed.
    Amicor::ContactEditorDialog *newContact();
    //! Asks, then deletes the cards of the person at \a index of sortedModel().
    void deletePerson(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateCount();
    QModelIndex currentOrFirst() const;

    Amicor::PersonsModel *m_model;
    Amicor::PersonsSortFilterProxyModel *m_sorted;
    QListView *m_view;
    QLineEdit *m_search;
    QStackedWidget *m_stack;
    QLabel *m_nobody;
    QAction *m_findDuplicates;
    QAction *m_newContact;
    QAction *m_delete;
    QLabel *m_count;
};
