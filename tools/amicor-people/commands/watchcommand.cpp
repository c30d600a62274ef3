// SPDX-License-Identifier: LGPL-2.1-or-later
#include "watchcommand.h"

#include "commandsupport.h"
#include "peopletool.h"
#include "personaddress.h"
#include "output.h"

#include <personmanager.h>
#include <personsmodel.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonObject>

using namespace Amicor;

namespace
{
int watch(PeopleTool &tool, const Invocation &)
{
    if (!tool.loadModel())
        return PeopleTool::Failure;
    PersonsModel *model = tool.model();
    Output &out = tool.out();
    const auto contactAt = [model](const QModelIndex &parent, int row) {
        return model->index(row, 0, parent).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    };
    const auto personLink = [](const QString &personUri, const QString &contactUri) {
        return QJsonObject{{QStringLiteral("personUri"), personUri}, {QStringLiteral("contactUri"), contactUri}};
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &tool, [=, &tool, &out](const QModelIndex &parent, int first, int last) {
        for (int row = first; row <= last; ++row) {
            if (parent.isValid()) {
                tool.refreshContactUris();
                const QString contact = tool.contactUriOf(contactAt(parent, row));
                out.event(QStringLiteral("contact added"),
                          [&] { return QJsonObject{{QStringLiteral("personUri"), uriOf(parent)}, {QStringLiteral("contact"), tool.contactObject(model->index(row, 0, parent))}}; },
                          [&] { return QStringList{uriOf(parent), contact}; });
            } else {
                const QModelIndex person = model->index(row, 0);
                out.event(QStringLiteral("person added"), [&] { return QJsonObject{{QStringLiteral("person"), tool.personObject(person)}}; },
                          [&] { return QStringList{uriOf(person), person.data().toString()}; });
            }
        }
    });
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, &tool, [=, &tool, &out](const QModelIndex &parent, int first, int last) {
        for (int row = first; row <= last; ++row) {
            if (parent.isValid()) {
                const QString contact = tool.contactUriOf(contactAt(parent, row));
                out.event(QStringLiteral("contact removed"), [&] { return personLink(uriOf(parent), contact); },
                          [&] { return QStringList{uriOf(parent), contact}; });
            } else {
                const QModelIndex person = model->index(row, 0);
                out.event(QStringLiteral("person removed"),
                          [&] { return QJsonObject{{QStringLiteral("personUri"), uriOf(person)}, {QStringLiteral("name"), person.data().toString()}}; },
                          [&] { return QStringList{uriOf(person), person.data().toString()}; });
            }
        }
    });
    QObject::connect(model, &QAbstractItemModel::dataChanged, &tool, [&tool, &out](const QModelIndex &topLeft) {
        if (topLeft.parent().isValid())
            return;
        out.event(QStringLiteral("person changed"), [&] { return QJsonObject{{QStringLiteral("person"), tool.personObject(topLeft)}}; },
                  [&] { return QStringList{uriOf(topLeft), topLeft.data().toString()}; });
    });
    // What the merge store announces, this program's merges and other programs' alike.
    PersonManager *store = PersonManager::instance();
    QObject::connect(store, &PersonManager::contactAddedToPerson, &tool, [=, &out](const QString &contactUri, const QString &personUri) {
        out.event(QStringLiteral("contact merged"), [&] { return personLink(personUri, contactUri); },
                  [&] { return QStringList{personUri, contactUri}; });
    });
    QObject::connect(store, &PersonManager::contactRemovedFromPerson, &tool, [&out](const QString &contactUri) {
        out.event(QStringLiteral("contact unmerged"), [&] { return QJsonObject{{QStringLiteral("contactUri"), contactUri}}; },
                  [&] { return QStringList{contactUri}; });
    });
    Output::status(QStringLiteral("Watching %1 persons; press Ctrl+C to stop.").arg(model->rowCount()));
    return QCoreApplication::exec();
}
}

CommandFamily watchCommand()
{
    CommandFamily family;
    family.commands = {
        {QStringLiteral("watch"), QString(), QStringLiteral("print every change of the persons until interrupted"), 0, 0, {}, watch},
    };
    return family;
}
