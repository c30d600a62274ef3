// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtWidgets/QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QListView;

namespace Amicor
{
class MergeDialog;
class PersonDetailsDialog;
class PersonsModel;
class PersonsSortFilterProxyModel;
}

// The people app's window: every person of every installed source, sorted by name,
// with a search field; a person opens in a details dialog, and "Find duplicates…"
// opens the merge dialog over the same model. The list follows the sources live.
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

public Q_SLOTS:
    //! Opens the details of the person at \a index of sortedModel(); the dialog deletes itself when closed.
    Amicor::PersonDetailsDialog *showPerson(const QModelIndex &index);
    //! Opens the merge dialog over the window's model; it deletes itself when closed.
    Amicor::MergeDialog *findDuplicates();

private:
    void updateCount();

    Amicor::PersonsModel *m_model;
    Amicor::PersonsSortFilterProxyModel *m_sorted;
    QListView *m_view;
    QLineEdit *m_search;
    QAction *m_findDuplicates;
    QLabel *m_count;
};
