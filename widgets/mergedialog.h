// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorwidgets_export.h"

#include "duplicatesfinder.h"

#include <QtCore/QScopedPointer>
#include <QtWidgets/QDialog>

class VxJob;

namespace Amicor
{
class PersonsModel;
class MergeDialogPrivate;

/*!
    A dialog in which the user reviews the duplicates of a PersonsModel, checks the
    persons to merge and has them merged.

    The search runs once, when a model with rows is set or when the model reports itself
    initialised. Each person with duplicates becomes a checkable row whose candidates
    the row shows as pictures and, unfolded, with the reasons of each match. OK hands
    the matches of every checked row to a MatchesSolver and closes the dialog, accepted,
    when it has finished, also when a merge failed (the solver logs it); Cancel rejects the
    dialog. While the merge runs, a busy indicator turns and the list and OK are disabled.

    The user chooses the rules of the search with check boxes above the list (a change
    searches again), and may mark a group, or one candidate of it, as "Not the same
    person": the marks go to the ApartStore and the persons are no longer proposed. A
    search that fails says so above the list. A search that cannot start (no model, a
    model without rows, a second search request) only writes a warning. The dialog and its jobs live on the GUI thread; the search and the
    merge run from its event loop.

    \code
    Amicor::MergeDialog dialog(window);
    dialog.setPersonsModel(model);
    dialog.exec();
    \endcode
*/
class AMICORWIDGETS_EXPORT MergeDialog : public QDialog
{
    Q_OBJECT
public:
    //! Roles of the items of the duplicates list, besides display, decoration, check state and size hint.
    enum ItemRole {
        UriItemRole = Qt::UserRole + 1,   //!< the person URI of the persons-model row that the item stands for
        MatchItemRole = Qt::UserRole + 3, //!< candidate items: the Amicor::Match
    };
    Q_ENUM(ItemRole)

    //! An empty dialog, "Duplicates Manager", that searches nothing until setPersonsModel().
    explicit MergeDialog(QWidget *parent = nullptr);
    ~MergeDialog() override;

    /*!
        Searches \a model for duplicates, now if it has rows, else once it is initialised;
        the model is not owned. A dialog searches once: a later model is only stored.
    */
    void setPersonsModel(PersonsModel *model);

    /*!
        The rules of the search (DuplicatesFinder::setRules()); the default is the exact
        name alone. Set them before setPersonsModel(): the dialog searches once.
    */
    void setDuplicateRules(DuplicatesFinder::Rules rules);
    //! The rules of the search.
    DuplicatesFinder::Rules duplicateRules() const;

private Q_SLOTS:
    void searchForDuplicates();
    void searchForDuplicatesFinished(VxJob *job);
    void onMergeButtonClicked();

private:
    void startSearch();
    void searchAgain();
    void markGroupApart(const QModelIndex &group);
    void markCandidateApart(const QModelIndex &candidate);

private:
    Q_DECLARE_PRIVATE(MergeDialog)
    Q_DISABLE_COPY(MergeDialog)
    QScopedPointer<MergeDialogPrivate> d_ptr;
};
} // namespace Amicor
