// SPDX-License-Identifier: LGPL-2.1-or-later
// The search and the order of the apps' person lists: one table of terms over one book,
// run through the proxy as the apps set it up. Runs with LANG=de_DE (see CMakeLists.txt):
// numbers written without a country code are German ones.
#include "personstestutils.h"

#include <personsearch.h>
#include <personssortfilterproxymodel.h>

#include <QtCore/QCollator>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <algorithm>

using namespace Amicor;
using namespace PersonsTest;

namespace
{
const QString emails = AbstractContact::AllEmailsProperty;
const QString numbers = AbstractContact::AllPhoneNumbersProperty;


// The book, in an order that no sort gives.
QMap<QString, AbstractContact::Ptr> book()
{
    // Chosen for the hard cases: accents, Ł in both cases, names starting in lower case, numbers
    // in national and international form, and two names that differ in a number.
    const QList<QPair<QString, QVariantMap>> people = {
        {QStringLiteral("łukasz rossi"), {{emails, QStringList{QStringLiteral("lr@example.org")}}}},
        {QStringLiteral("Zoë Zimmer"), {{numbers, QStringList{QStringLiteral("+49 30 1234567")}}}},
        {QStringLiteral("Anna Müller"), {{emails, QStringList{QStringLiteral("Anna.Mueller@Example.ORG")}}}},
        {QStringLiteral("Łukasz da Silva"), {{numbers, QStringList{QStringLiteral("0151 2345678")}}}},
        {QStringLiteral("bob Brown"), {{emails, QStringList{QStringLiteral("bob@work.example"), QStringLiteral("bob@home.example")}}}},
        {QStringLiteral("Émile Zola"), {{numbers, QStringList{QStringLiteral("+33 1 23 45 67 89")}}}},
        {QStringLiteral("Agent 10"), {}},
        {QStringLiteral("Agent 9"), {}},
    };
    QMap<QString, AbstractContact::Ptr> contacts;
    // The position in the list becomes the contact's URI, which later tests rely on: contactUri(2)
    // is Anna Müller.
    for (int i = 0; i < people.size(); ++i)
        contacts.insert(contactUri(i), namedContact(people.at(i).first, people.at(i).second));
    return contacts;
}
} // namespace

// Every test starts from a fresh model of the book with a proxy set up on top. Changes are made
// through the fake source's monitor, as a real source would report them, and the proxy's rows are
// then compared with a fixed list or with a fresh sort of the model's names.
class PersonSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Stops early if the environment is not German: a number such as 0151 2345678 could not be
        // matched with its +49 form.
        QCOMPARE(PersonSearch::systemPhoneRegion(), QStringLiteral("DE"));
        // Puts the database into the temporary folder before a model first asks for the manager.
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    }

    void init()
    {
        m_model = makeModel(book());
        m_proxy = std::make_unique<PersonsSortFilterProxyModel>();
        m_proxy->setSourceModel(m_model.get());
        // The apps' setup.
        m_proxy->setSortLocaleAware(true);
        m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        // Without a call to sort() a QSortFilterProxyModel keeps the order of its source.
        m_proxy->sort(0);
    }

    void cleanup()
    {
        // The proxy goes first because it refers to the model.
        m_proxy.reset();
        m_model.reset();
    }

    void searches_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("shown");

        // Shows three rules at once: Agent 9 stands before Agent 10 because digits compare as
        // numbers, bob stands between Anna and Émile because case is ignored, and Ł sorts before
        // Z.
        const QStringList everyone{"Agent 9", "Agent 10", "Anna Müller", "bob Brown", "Émile Zola",
                                   "Łukasz da Silva", "łukasz rossi", "Zoë Zimmer"};
        QTest::newRow("no term: everyone, in collation order, case-insensitive") << QString() << everyone;
        // Blanks filter nothing, but the text itself is kept as typed and its change is signalled.
        QTest::newRow("blanks are no term") << QStringLiteral("  ") << everyone;
        QTest::newRow("part of a name without its accent") << QStringLiteral("mul") << QStringList{"Anna Müller"};
        QTest::newRow("accent typed, none written") << QStringLiteral("émil") << QStringList{"Émile Zola"};
        QTest::newRow("upper case finds lower case") << QStringLiteral("BOB") << QStringList{"bob Brown"};
        QTest::newRow("Ł is a letter of its own") << QStringLiteral("ŁUKASZ") << QStringList{"Łukasz da Silva", "łukasz rossi"};
        QTest::newRow("e-mail, any case") << QStringLiteral("anna.mueller@example.org") << QStringList{"Anna Müller"};
        QTest::newRow("second e-mail address") << QStringLiteral("@home") << QStringList{"bob Brown"};
        // The leading 0 stands for the country code of the region, so 030 1234567 and +49 30
        // 1234567 are the same number.
        QTest::newRow("national form finds international") << QStringLiteral("030 1234567") << QStringList{"Zoë Zimmer"};
        QTest::newRow("international form finds national") << QStringLiteral("+49 151 2345678") << QStringList{"Łukasz da Silva"};
        QTest::newRow("00 prefix") << QStringLiteral("0049 1512345678") << QStringList{"Łukasz da Silva"};
        // Spacing does not count: the digits 4567 occur in 1234567, in 2345678 and in 23 45 67 89,
        // so three people are found.
        QTest::newRow("part of a number as written") << QStringLiteral("45 67") << QStringList{"Émile Zola", "Łukasz da Silva", "Zoë Zimmer"};
        // None of the numbers in the book contains 10, so the name alone can match.
        QTest::newRow("digits in a name are text") << QStringLiteral("10") << QStringList{"Agent 10"};
        QTest::newRow("nobody") << QStringLiteral("xyz") << QStringList{};
    }
    void searches()
    {
        QFETCH(QString, term);
        QFETCH(QStringList, shown);

        QSignalSpy changed(m_proxy.get(), &PersonsSortFilterProxyModel::searchTextChanged);
        // Set by property name, as QML does; setProperty() returns false if no such property is
        // declared.
        QVERIFY(m_proxy->setProperty("searchText", term));
        QCOMPARE(m_proxy->searchText(), term);
        // The text is empty to begin with, so setting an empty one is no change and must not
        // signal. Two blanks do count as a change.
        QCOMPARE(changed.size(), term.isEmpty() ? 0 : 1);
        QCOMPARE(shownNames(*m_proxy), shown);

        // The rule the proxy applies is the one anybody can call.
        QStringList found;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QModelIndex person = m_model->index(row, 0);
            const AbstractContact::Ptr contact = person.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
            if (PersonSearch(term).matches(person.data().toString(), contact->propertyValue(emails).toStringList(),
                                           contact->propertyValue(numbers).toStringList()))
                found.append(person.data().toString());
        }
        // The model's rows are not sorted the way the proxy's are, so the two results are compared
        // by size and not entry by entry.
        QCOMPARE(found.size(), shown.size());
    }

    void searchFollowsChanges()
    {
        m_proxy->setSearchText(QStringLiteral("mül"));
        QCOMPARE(shownNames(*m_proxy), (QStringList{"Anna Müller"}));

        auto *source = static_cast<FakeDataSource *>(PersonPluginManager::dataSource(QStringLiteral("fake")));
        // Number 50 lies outside the eight URIs of the book, so this is a new contact.
        source->monitor()->add(contactUri(50), namedContact(QStringLiteral("Jörg Müllner")));
        QCOMPARE(shownNames(*m_proxy), (QStringList{"Anna Müller", "Jörg Müllner"}));

        // A renamed person is found, and sorted, by the new name.
        const AbstractContact::Ptr zoe = contactOf(QStringLiteral("Zoë Zimmer"));
        QVERIFY(zoe);
        // The contact is changed in place first and reported afterwards, so that whoever reacts to
        // the report reads the new name.
        static_cast<FakeContact *>(zoe.data())->setProperty(AbstractContact::NameProperty, QStringLiteral("Zoë Müller"));
        source->monitor()->change(uriOf(zoe));
        QCOMPARE(shownNames(*m_proxy), (QStringList{"Anna Müller", "Jörg Müllner", "Zoë Müller"}));

        // This is Anna Müller, who matched until now and has to disappear from the result.
        source->monitor()->remove(contactUri(2));
        QCOMPARE(shownNames(*m_proxy), (QStringList{"Jörg Müllner", "Zoë Müller"}));

        // Clearing the text brings back the people who had been filtered out, including those
        // changed in the meantime.
        m_proxy->setSearchText(QString());
        QCOMPARE(m_proxy->rowCount(), m_model->rowCount());
    }

    void orderFollowsChanges()
    {
        auto *source = static_cast<FakeDataSource *>(PersonPluginManager::dataSource(QStringLiteral("fake")));
        source->monitor()->add(contactUri(60), namedContact(QStringLiteral("aaron")));
        source->monitor()->add(contactUri(61), namedContact(QStringLiteral("Zach")));
        source->monitor()->add(contactUri(62), namedContact(QStringLiteral("łukasz adamski")));
        source->monitor()->remove(contactUri(2));
        // The new rows land among the old ones: łukasz adamski before Łukasz da Silva, because a
        // comes before d and the case of the first letter does not matter.
        QCOMPARE(shownNames(*m_proxy), (QStringList{"aaron", "Agent 9", "Agent 10", "bob Brown", "Émile Zola",
                                                    "łukasz adamski", "Łukasz da Silva", "łukasz rossi", "Zach",
                                                    "Zoë Zimmer"}));
    }

    void orderUnderChurn()
    {
        // Random additions, renames and removals, each followed by the order a fresh sort
        // of the names gives: the kept keys never go stale or land on another row.
        auto *source = static_cast<FakeDataSource *>(PersonPluginManager::dataSource(QStringLiteral("fake")));
        m_proxy->setSearchText(QStringLiteral("z")); // in names only, in no e-mail address
        const QStringList syllables{"ła", "An", "mü", "Zo", "ë", "ri", "Bo", "é", "ka"};
        // A fixed seed makes every run take the same steps, so a failure can be repeated.
        QRandomGenerator random(7);
        const auto someName = [&](int serial) -> QString {
            QString name;
            for (int i = 0; i < 3; ++i)
                name += syllables.at(random.bounded(int(syllables.size())));
            // The step number at the end keeps any two names apart, which allows the exact
            // comparison of lists below.
            return name + QLatin1Char(' ') + QString::number(serial); // unique: no ties
        };
        QMap<QString, QString> names; // URI → name, of the contacts the test added
        const QCollator collator = PersonSearch::nameCollator();
        for (int step = 0; step < 200; ++step) {
            // Forty URIs for 200 steps mean that most are hit repeatedly and are added, renamed
            // and removed in turn. They start at 100, clear of the book.
            const QString uri = contactUri(100 + random.bounded(40));
            if (!names.contains(uri)) {
                names.insert(uri, someName(step));
                source->monitor()->add(uri, namedContact(names.value(uri)));
            } else if (random.bounded(2) == 0) {
                names.insert(uri, someName(step));
                static_cast<FakeContact *>(source->monitor()->contacts().value(uri).data())
                    ->setProperty(AbstractContact::NameProperty, names.value(uri));
                source->monitor()->change(uri);
            } else {
                names.remove(uri);
                source->monitor()->remove(uri);
            }
            QStringList expected;
            // The expected list is built from the model without the proxy: keep the names whose
            // folded form has a z, then sort them.
            for (const QString &name : shownNames(*m_model)) {
                if (PersonSearch::folded(name).contains(QLatin1Char('z')))
                    expected.append(name);
            }
            std::sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
            QCOMPARE(shownNames(*m_proxy), expected);
        }
    }

    void largeBookOrder()
    {
        // A book large enough that its keys are made on the pool, with names written
        // alike in other cases (ties under the apps' setup): sorted, sorted again
        // after changes (changed and new rows compared by key against the ranked
        // rest), descending, and case-sensitive, each as a fresh sort of the names.
        QRandomGenerator random(11);
        // The digits make names with numbers in them, so comparing numbers by value is tested here
        // as well.
        const QStringList syllables{"ła", "An", "mü", "Zo", "ë", "ri", "Bo", "é", "ka", "10", "9"};
        // Two of eleven syllables give 121 combinations, so 6000 contacts are bound to share
        // names, some of them differing in case alone.
        const auto someName = [&] {
            QString name;
            for (int i = 0; i < 2; ++i)
                name += syllables.at(random.bounded(int(syllables.size())));
            return random.bounded(2) ? name.toUpper() : name;
        };
        QMap<QString, AbstractContact::Ptr> contacts;
        for (int i = 0; i < 6000; ++i)
            contacts.insert(contactUri(i), namedContact(someName()));
        // The old proxy has to go before the model it refers to is replaced.
        m_proxy.reset();
        m_model = makeModel(contacts);
        m_proxy = std::make_unique<PersonsSortFilterProxyModel>();
        m_proxy->setSourceModel(m_model.get());
        m_proxy->setSortLocaleAware(true);
        m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        m_proxy->sort(0);

        QCollator collator = PersonSearch::nameCollator();
        // For descending order the arguments are swapped instead of reversing the result, so equal
        // names keep their relative order in both directions.
        const auto freshSort = [&](Qt::SortOrder order) {
            QStringList names = shownNames(*m_model);
            std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
                return order == Qt::AscendingOrder ? collator.compare(a, b) < 0 : collator.compare(b, a) < 0;
            });
            return names;
        };
        // Compares position by position through the collator, because exact equality would fail on
        // ties such as a name and its upper-case form.
        const auto sameOrder = [&](const QStringList &shown, const QStringList &expected) {
            // Names equal to the collator may come in either order.
            if (shown.size() != expected.size())
                return false;
            for (qsizetype i = 0; i < shown.size(); ++i) {
                if (collator.compare(shown.at(i), expected.at(i)) != 0)
                    return false;
            }
            return true;
        };
        QVERIFY(sameOrder(shownNames(*m_proxy), freshSort(Qt::AscendingOrder)));

        auto *source = static_cast<FakeDataSource *>(PersonPluginManager::dataSource(QStringLiteral("fake")));
        // The steps take turns: a new contact under a URI from 6000 up, a rename, a removal. The
        // order is checked once after all of them, when many changes have piled up.
        for (int step = 0; step < 60; ++step) {
            const QString uri = contactUri(random.bounded(6000));
            if (step % 3 == 0) {
                source->monitor()->add(contactUri(6000 + step), namedContact(someName()));
            } else if (step % 3 == 1) {
                static_cast<FakeContact *>(source->monitor()->contacts().value(uri).data())->setProperty(AbstractContact::NameProperty, someName());
                source->monitor()->change(uri);
            } else if (source->monitor()->contacts().contains(uri)) {
                source->monitor()->remove(uri);
            }
        }
        QVERIFY(sameOrder(shownNames(*m_proxy), freshSort(Qt::AscendingOrder)));
        // Reverses an order that has already been worked out; the setup is otherwise unchanged.
        m_proxy->sort(0, Qt::DescendingOrder);
        QVERIFY(sameOrder(shownNames(*m_proxy), freshSort(Qt::DescendingOrder)));
        // The proxy must sort again by itself when this setting changes, and stay descending.
        m_proxy->setSortCaseSensitivity(Qt::CaseSensitive);
        // Both helpers hold this collator by reference, so from here on the fresh sort and the
        // comparison tell upper from lower case too.
        collator.setCaseSensitivity(Qt::CaseSensitive);
        QVERIFY(sameOrder(shownNames(*m_proxy), freshSort(Qt::DescendingOrder)));
    }

    void baseDefaultsStay()
    {
        // Without the apps' setup the proxy sorts as QSortFilterProxyModel does.
        PersonsSortFilterProxyModel plain;
        QCOMPARE(plain.isSortLocaleAware(), false);
        QCOMPARE(plain.sortCaseSensitivity(), Qt::CaseSensitive);
        QCOMPARE(plain.sortRole(), int(Qt::DisplayRole));
        QCOMPARE(plain.filterKeyColumn(), 0);
        QCOMPARE(plain.dynamicSortFilter(), true);
        plain.setSourceModel(m_model.get());
        plain.sort(0);
        const QStringList names = shownNames(plain);
        // A plain comparison goes by character code, where Z (90) comes before b (98); under the
        // apps' setup bob would come first.
        QVERIFY(names.indexOf(QStringLiteral("bob Brown")) > names.indexOf(QStringLiteral("Zoë Zimmer")));
    }

private:
    // Looks a person up by the name shown at the moment; gives a null pointer if nobody has it.
    AbstractContact::Ptr contactOf(const QString &name) const
    {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (m_model->index(row, 0).data().toString() == name)
                return m_model->index(row, 0).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
        }
        return {};
    }
    // Compares the pointers, not the contents, so the contact must be the very object the model
    // hands out. Gives an empty string if it is not found.
    QString uriOf(const AbstractContact::Ptr &contact) const
    {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QModelIndex index = m_model->index(row, 0);
            if (index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>() == contact)
                return index.data(PersonsModel::PersonUriRole).toString();
        }
        return {};
    }

    QTemporaryDir m_dir;
    std::unique_ptr<PersonsModel> m_model;
    // Declared after the model, so it is destroyed before it.
    std::unique_ptr<PersonsSortFilterProxyModel> m_proxy;
};

QTEST_MAIN(PersonSearchTest)
#include "tst_personsearch.moc"
