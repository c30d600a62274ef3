// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"

#include <QtCore/QByteArray>

class PeopleTool;

//! The commands that change the cards: add and delete.
CommandFamily editCommands();

/*!
    Adds the cards of \a text as new contacts and lists their persons; \a from names
    where the text came from, for the messages. Returns the exit code.
*/
int addContacts(PeopleTool &tool, const QByteArray &text, const QString &from);
