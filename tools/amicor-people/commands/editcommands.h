// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "addressbook.h"
#include "commandtable.h"

#include <QtCore/QByteArray>

class PeopleTool;

//! The commands that change the cards: add and delete.
CommandFamily editCommands();

/*!
    Adds the cards of \a text as new contacts of \a book and lists their persons; \a from
    names where the text came from, for the messages. Into a CardDAV book each card goes
    alone, once the server took it; into the vCard folder the text goes as one file.
    Returns the exit code.
*/
int addContacts(PeopleTool &tool, const QByteArray &text, const QString &from, const AddressBook &book = AddressBook::forNewContacts());
/*!
    The book that new cards of \a call go to: the one --book names, else
    AddressBook::forNewContacts(); an invalid one, with the reason written, when --book
    names none.
*/
AddressBook bookForNewCards(const Invocation &call);
