// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Builds persons models over an in-memory source, for the finder, solver and proxy tests.

#include <duplicatesfinder.h>
#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <fakedatasource.h>

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace PersonsTest
{

// URIs that sort like their numbers, so that unmerged contact i lands in row i.
inline QString contactUri(int i)
{
    return QStringLiteral("fake:/%1").arg(i, 6, 10, QLatin1Char('0'));
}

// A contact whose "name" is \a name, or that has none when \a name is invalid.
inline Amicor::AbstractContact::Ptr namedContact(const QVariant &name, QVariantMap properties = {})
{
    if (name.isValid())
        properties.insert(Amicor::AbstractContact::NameProperty, name);
    return fakeContact(properties);
}

// Installs a source holding \a contacts (by URI) and makes a model over it.
inline std::unique_ptr<Amicor::PersonsModel> makeModel(const QMap<QString, Amicor::AbstractContact::Ptr> &contacts)
{
    auto *source = new FakeDataSource(QStringLiteral("fake"));
    source->initialContacts = contacts;
    Amicor::PersonPluginManager::setDataSourcePlugins({{QStringLiteral("fake"), source}});
    return std::make_unique<Amicor::PersonsModel>();
}

// A model whose unmerged contact i, in row i, is named names[i].
inline std::unique_ptr<Amicor::PersonsModel> makeModel(const QVariantList &names)
{
    QMap<QString, Amicor::AbstractContact::Ptr> contacts;
    for (int i = 0; i < names.size(); ++i)
        contacts.insert(contactUri(i), namedContact(names.at(i)));
    return makeModel(contacts);
}

// The display texts of the rows of \a model, top to bottom.
inline QStringList shownNames(const QAbstractItemModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.index(row, 0).data().toString());
    return names;
}

// Dissolves every merged person, so that each test starts from loose contacts.
inline void unmergeAll()
{
    PersonManager *store = PersonManager::instance();
    const QStringList persons = store->allPersons().uniqueKeys();
    for (const QString &person : persons)
        QVERIFY(store->unmergeContact(person));
}

// Runs a finder to its end and stores its results in \a results; \a specificPerson selects
// the search against one person, \a rules and \a phoneRegion the rules. Check
// QTest::currentTestFailed() afterwards.
inline void findDuplicates(Amicor::PersonsModel *model, QList<Amicor::Match> *results,
                           const QString &specificPerson = QString(),
                           Amicor::DuplicatesFinder::Rules rules = Amicor::DuplicatesFinder::NameRule,
                           const QString &phoneRegion = QStringLiteral("DE"))
{
    auto *finder = new Amicor::DuplicatesFinder(model);
    if (!specificPerson.isEmpty())
        finder->setSpecificPerson(specificPerson);
    finder->setRules(rules);
    finder->setPhoneRegion(phoneRegion);
    QObject::connect(finder, &VxJob::result, finder, [results, finder] {
        *results = finder->results();
    });
    QSignalSpy finished(finder, &VxJob::finished);
    QPointer<Amicor::DuplicatesFinder> guard(finder);
    finder->start();
    QVERIFY2(finished.isEmpty(), "start() must only post the work");
    QVERIFY(finished.wait(10000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(!guard, "a finished finder deletes itself");
}

using Pairs = QList<QPair<int, int>>;

// The rows of each match, as (firstIndex, secondIndex).
inline Pairs rowPairs(const QList<Amicor::Match> &matches)
{
    Pairs pairs;
    for (const Amicor::Match &match : matches)
        pairs.append({match.firstIndex.row(), match.secondIndex.row()});
    return pairs;
}

} // namespace PersonsTest
