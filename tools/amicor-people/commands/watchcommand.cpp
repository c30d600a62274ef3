// SPDX-License-Identifier: LGPL-2.1-or-later
#include "watchcommand.h"

#include "commandsupport.h"
#include "peopletool.h"
#include "personaddress.h"
#include "output.h"

#include <personmanager.h>
#include <personsmodel.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>

#include <memory>

using namespace Amicor;

namespace
{
// Prints an event for each person or contact that comes, goes, changes or is merged, until the
// event loop ends. The model has persons as top rows and their contacts as child rows, so the
// handlers tell the two apart by whether the parent index is valid. Handlers on the model report
// rows, and handlers on the merge store report links between contacts and persons. They share a
// table of last known names, filled before they are connected. Events are written as signals
// arrive in the event loop, and its exit code becomes the command's.
int watch(PeopleTool &tool, const Invocation &)
{
    if (!tool.loadModel())
        return PeopleTool::Failure;
    PersonsModel *model = tool.model();
    Output &out = tool.out();
    const auto contactAt = [model](const QModelIndex &parent, int row) {
        return model->index(row, 0, parent).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    };
    // A row about to go may show no name any more: the names are kept from when they were seen.
    auto names = std::make_shared<QHash<QString, QString>>();
    // Persons already there are only remembered, not announced; the events tell what happens from
    // here on.
    for (int row = 0; row < model->rowCount(); ++row)
        names->insert(uriOf(model->index(row, 0)), model->index(row, 0).data().toString());
    // Prefers the name the row shows now and falls back on the kept one; the result is empty when
    // neither has a name.
    const auto nameOf = [names](const QModelIndex &person) {
        const QString name = person.data().toString();
        return name.isEmpty() ? names->value(uriOf(person)) : name;
    };
    // An emptied name doesn't replace the kept one, so a person that loses its name shortly before
    // its removal is still reported by the last name seen.
    QObject::connect(model, &QAbstractItemModel::dataChanged, &tool, [names](const QModelIndex &topLeft) {
        if (!topLeft.parent().isValid() && !topLeft.data().toString().isEmpty())
            names->insert(uriOf(topLeft), topLeft.data().toString());
    });
    // Removed and merged contacts are reported in this same JSON form.
    const auto personLink = [](const QString &personUri, const QString &contactUri) {
        return QJsonObject{{QStringLiteral("personUri"), personUri}, {QStringLiteral("contactUri"), contactUri}};
    };
    // A valid parent means that contacts joined an existing person; otherwise the new rows are
    // persons themselves.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &tool, [=, &tool, &out](const QModelIndex &parent, int first, int last) {
        for (int row = first; row <= last; ++row) {
            if (parent.isValid()) {
                // The contact has just arrived, so the URIs are brought up to date before its own
                // is asked for.
                tool.refreshContactUris();
                const QString contact = tool.contactUriOf(contactAt(parent, row));
                out.event(QStringLiteral("contact added"),
                          [&] { return QJsonObject{{QStringLiteral("personUri"), uriOf(parent)}, {QStringLiteral("contact"), tool.contactObject(model->index(row, 0, parent))}}; },
                          [&] { return QStringList{uriOf(parent), contact}; });
            } else {
                const QModelIndex person = model->index(row, 0);
                // The name may still be empty here; the dataChanged handler above stores it once
                // there is one.
                names->insert(uriOf(person), person.data().toString());
                out.event(QStringLiteral("person added"), [&] { return QJsonObject{{QStringLiteral("person"), tool.personObject(person)}}; },
                          [&] { return QStringList{uriOf(person), person.data().toString()}; });
            }
        }
    });
    // Connected to the signal before the removal, while the rows can still be read for their URIs
    // and names.
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, &tool, [=, &tool, &out](const QModelIndex &parent, int first, int last) {
        for (int row = first; row <= last; ++row) {
            if (parent.isValid()) {
                const QString contact = tool.contactUriOf(contactAt(parent, row));
                out.event(QStringLiteral("contact removed"), [&] { return personLink(uriOf(parent), contact); },
                          [&] { return QStringList{uriOf(parent), contact}; });
            } else {
                const QModelIndex person = model->index(row, 0);
                // Has to come before the kept name is dropped, because nameOf() may need it.
                // Removing the entry then keeps the table from growing with persons long gone.
                const QString name = nameOf(person);
                names->remove(uriOf(person));
                out.event(QStringLiteral("person removed"),
                          [&] { return QJsonObject{{QStringLiteral("personUri"), uriOf(person)}, {QStringLiteral("name"), name}}; },
                          [&] { return QStringList{uriOf(person), name}; });
            }
        }
    });
    QObject::connect(model, &QAbstractItemModel::dataChanged, &tool, [&tool, &out](const QModelIndex &topLeft) {
        // A change in a contact's own row is not reported as a change of its person.
        if (topLeft.parent().isValid())
            return;
        out.event(QStringLiteral("person changed"), [&] { return QJsonObject{{QStringLiteral("person"), tool.personObject(topLeft)}}; },
                  [&] { return QStringList{uriOf(topLeft), topLeft.data().toString()}; });
    });
    // What the merge store announces, this program's merges and other programs' alike.
    PersonManager *store = PersonManager::instance();
    // The signal passes the contact first, while the output puts the person first, as the other
    // contact events do.
    QObject::connect(store, &PersonManager::contactAddedToPerson, &tool, [=, &out](const QString &contactUri, const QString &personUri) {
        out.event(QStringLiteral("contact merged"), [&] { return personLink(personUri, contactUri); },
                  [&] { return QStringList{personUri, contactUri}; });
    });
    // This signal carries no person, so the event names the contact alone.
    QObject::connect(store, &PersonManager::contactRemovedFromPerson, &tool, [&out](const QString &contactUri) {
        out.event(QStringLiteral("contact unmerged"), [&] { return QJsonObject{{QStringLiteral("contactUri"), contactUri}}; },
                  [&] { return QStringList{contactUri}; });
    });
    Output::status(QStringLiteral("Watching %1; press Ctrl+C to stop.").arg(counted(model->rowCount(), "person", "persons")));
    // Blocks here for as long as the watch lasts, which keeps the model and the handlers' context
    // in use.
    return QCoreApplication::exec();
}
}

// Takes no arguments and lists no options of its own.
CommandFamily watchCommand()
{
    CommandFamily family;
    family.commands = {
        {QStringLiteral("watch"), QString(), QStringLiteral("print every change of the persons until interrupted"), 0, 0, {}, watch},
    };
    return family;
}
