// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"
#include "duplicategroups.h"

#include <vcardconverter.h>

#include <QtCore/QEventLoop>
#include <QtCore/QModelIndex>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <functional>
#include <optional>

class PeopleTool;

/*!
    What the command families share: the names of their common options, the cells and
    rows of a person, the cards of persons as one vCard stream, and a wait for the model.
*/
namespace CommandOption
{
inline const QString yes = QStringLiteral("yes");
inline const QString dryRun = QStringLiteral("dry-run");
inline const QString all = QStringLiteral("all");
inline const QString duplicates = QStringLiteral("duplicates");
inline const QString vcard = QStringLiteral("vcard");
inline const QString vcardVersion = QStringLiteral("vcard-version");
inline const QString output = QStringLiteral("output");
inline const QString region = QStringLiteral("region");
inline const QString to = QStringLiteral("to");
}

//! How long add and delete wait for the model to show their effect.
constexpr int s_changeTimeoutMs = 10000;

//! Runs the event loop until \a signal of \a sender fires and \a done holds, or \a timeoutMs pass.
template<typename Sender, typename Signal>
bool waitFor(Sender *sender, Signal signal, int timeoutMs, const std::function<bool()> &done)
{
    if (done())
        return true;
    QEventLoop loop;
    bool fired = false;
    QObject::connect(sender, signal, &loop, [&] {
        if (done()) {
            fired = true;
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return fired;
}

//! "1 card", "2 cards": \a count with the word \a one or \a many.
QString counted(qsizetype count, const char *one, const char *many);
//! The person URI of a row of the persons model (a person or one of its contacts).
QString uriOf(const QModelIndex &person);
//! The person's preferred e-mail address.
QString emailOf(PeopleTool &tool, const QModelIndex &person);
//! The strings of a list property, each once.
QStringList uniqueList(const QVariant &value);
//! The person row that a resolved URI names: the person, or the person of the contact.
QModelIndex personRow(PeopleTool &tool, const QString &uri);
//! A person's cells under personHeaders().
QStringList personCells(PeopleTool &tool, const QModelIndex &person);
//! The same, for a caller that has read the person's \a uri and \a name already.
QStringList personCells(PeopleTool &tool, const QModelIndex &person, const QString &uri, const QString &name);
//! PERSON, NAME, E-MAIL, CONTACTS.
const QStringList &personHeaders();

//! The version --vcard-version asks for; none, with the reason written, for one the writer lacks.
std::optional<VxContacts::VCardConverter::Version> vcardVersion(const Invocation &call);
/*!
    Writes the persons' cards as one vCard stream, the document "export"; returns the
    number of cards. With \a merged, one card per person: its first contact's, with every
    e-mail address, number and address of the others once, preferred ones first, and the
    fields it lacks.
*/
int writeCards(PeopleTool &tool, const QList<QModelIndex> &persons, VxContacts::VCardConverter::Version version, bool merged = false);
//! One listing of duplicate groups, as duplicates prints them and merge --dry-run.
void writeGroups(PeopleTool &tool, const QList<DuplicateGroup> &groups);
