// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"

#include <QtCore/QByteArray>
#include <QtCore/QUrl>

class PeopleTool;

//! The commands that change the cards: add and delete.
CommandFamily editCommands();

/*!
    Adds the cards of \a text as new contacts and lists their persons; \a from names
    where the text came from, for the messages. With a CardDAV address \a book, the cards
    go to that book alone, each once the server took it. Returns the exit code.
*/
int addContacts(PeopleTool &tool, const QByteArray &text, const QString &from, const QUrl &book = QUrl());
