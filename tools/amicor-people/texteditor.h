// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QString>

#include <functional>

/*!
    The user's text editor, for new and edit: the text goes into a private temporary
    file, the editor ($VISUAL, else $EDITOR, else vi) runs on it, and what it saved is
    handed to a check. A text the check refuses opens the editor again, with the reason
    on top; nothing is taken until the check accepts it.
*/
namespace TextEditor
{
enum class Outcome {
    Accepted, //!< the check took the edited text
    Unchanged, //!< the user saved the text as it was shown
    Failed, //!< the editor failed, or the user left an error as it was; the reason is written
};

//! Whether an editor can be used: the user is on a terminal, or $VISUAL or $EDITOR names one.
bool isAvailable();

/*!
    Edits \a text (in a file ending in \a suffix, for the editor's syntax colours) until
    \a accept returns true for the saved text, or sets its error. Reopened after each
    error; given up, with Failed, when the user saves a refused text unchanged.
*/
Outcome edit(const QString &text, const QString &suffix, const std::function<bool(const QString &text, QString *error)> &accept);
} // namespace TextEditor
