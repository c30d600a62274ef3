// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QCommandLineOption>

class QCommandLineParser;

/*!
    The --data-dir option of the example apps: another folder in place of the user's data
    folder (it holds amicorvcard/ and amicor/persondb), so that an app can be tried on a
    copy of some cards.
*/
namespace DataDirOption
{
//! The option, for QCommandLineParser::addOption().
QCommandLineOption option();
/*!
    Points the standard data location at the folder \a parser holds for option(), if any;
    false, with a message on standard error naming \a program, when it can't be made.
    Call it before anything reads the standard paths.
*/
[[nodiscard]] bool apply(const QCommandLineParser &parser, const char *program);
}
