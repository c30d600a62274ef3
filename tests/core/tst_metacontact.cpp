// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fakedatasource.h"

#include <metacontact_p.h>

#include <QtTest/QTest>

using namespace Amicor;

namespace
{
// Checks how a MetaContact answers for its members and how it changes when contacts are inserted,
// updated or removed. The tests build a person from in-memory contacts, ask its merged contact for
// a key, and compare the answer or the identity of the object. An ordinary key takes the first
// valid answer in member order, while a key starting with "all-" joins the members' lists. A
// person with one member hands out that member itself, so tests of the combining rules use two or
// more members, or none.
const QString s_key = QStringLiteral("name");
const QString s_listKey = QStringLiteral("all-email");

// Answers every key with one value (an invalid QVariant: "doesn't have it") and counts the questions.
class AnsweringContact : public AbstractContact
{
public:
    // An explicit QVariant lets a row tell "has no value" (invalid) from an empty string or a
    // zero, which are valid answers.
    explicit AnsweringContact(const QVariant &answer)
        : answer(answer)
    {
    }
    QVariant propertyValue(const QString &key) const override
    {
        Q_UNUSED(key)
        ++questions;
        return answer;
    }
    QVariant answer;
    // Mutable because propertyValue() is const, yet the tests need to know which members were
    // asked.
    mutable int questions = 0;
};

// A person whose members "m0", "m1", ... answer with \a answers, in that order.
MetaContact personAnswering(const QVariantList &answers, QList<AnsweringContact *> *members = nullptr)
{
    // The members list only borrows the contacts. They belong to the person through their Ptr, so
    // the raw pointers must not be used after the person and its merged contacts are gone.
    MetaContact person;
    for (const QVariant &answer : answers) {
        auto *contact = new AnsweringContact(answer);
        if (members)
            members->append(contact);
        // The size is read before the insertion, so three answers give "m0", "m1" and "m2".
        person.insertContact(QStringLiteral("m%1").arg(person.contactUris().size()), AbstractContact::Ptr(contact));
    }
    return person;
}

bool isMember(const MetaContact &person, const AbstractContact::Ptr &contact)
{
    // Looks for the same contact object, not for one with equal properties; this is how tests tell
    // a proxy from a member.
    return person.contacts().contains(contact);
}
} // namespace

class MetaContactTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void singleContactAnswersForThePerson()
    {
        const AbstractContact::Ptr contact = fakeContact({{s_listKey, QStringLiteral("scalar@example.org")}});
        const MetaContact person(QStringLiteral("fake:/a"), contact);

        QCOMPARE(person.personUri(), QStringLiteral("fake:/a"));
        QCOMPARE(person.contactUris(), QStringList{QStringLiteral("fake:/a")});
        QVERIFY(person.isValid());
        // Compares addresses: a lone member has to be returned itself, not a wrapper that gives
        // the same answers.
        QCOMPARE(person.mergedContact().data(), contact.data());
        // No proxy in between: a scalar answered for a list key stays a scalar.
        QCOMPARE(person.mergedContact()->propertyValue(s_listKey), QVariant(QStringLiteral("scalar@example.org")));
    }

    void mapConstructorKeepsUriOrder()
    {
        const AbstractContact::Ptr b = fakeContact({{s_key, QStringLiteral("B")}});
        const AbstractContact::Ptr a = fakeContact({});
        // The map is written with b first, but its keys sort "z:/a" before "z:/b", so a becomes
        // the first member. It has no name, which makes the name "B" come from the second.
        const MetaContact person(QStringLiteral("amicor://7"), {{QStringLiteral("z:/b"), b}, {QStringLiteral("z:/a"), a}});

        QCOMPARE(person.personUri(), QStringLiteral("amicor://7"));
        QCOMPARE(person.contactUris(), (QStringList{QStringLiteral("z:/a"), QStringLiteral("z:/b")}));
        QCOMPARE(person.contacts(), (AbstractContact::List{a, b}));
        QCOMPARE(person.contact(QStringLiteral("z:/b")), b);
        QVERIFY(!person.contact(QStringLiteral("z:/c")));
        QVERIFY(!isMember(person, person.mergedContact()));
        QCOMPARE(person.mergedContact()->propertyValue(s_key), QVariant(QStringLiteral("B")));
    }

    void firstValidAnswerWins_data()
    {
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QVariant>("expected");
        // Number of distinct members that were asked. It shows that the search stops at the first
        // valid answer: for 0 and 5 only the first member is asked.
        QTest::addColumn<int>("membersAsked");

        QTest::newRow("missing value is skipped") << QVariantList{QVariant(), QStringLiteral("Bob")}
                                                  << QVariant(QStringLiteral("Bob")) << 2;
        QTest::newRow("empty but valid string answers")
            << QVariantList{QStringLiteral(""), QStringLiteral("Bob")} << QVariant(QStringLiteral("")) << 1;
        QTest::newRow("zero is a value") << QVariantList{0, 5} << QVariant(0) << 1;
        QTest::newRow("nobody has it") << QVariantList{QVariant(), QVariant()} << QVariant() << 2;
        QTest::newRow("no members") << QVariantList{} << QVariant() << 0;
    }

    void firstValidAnswerWins()
    {
        QFETCH(QVariantList, answers);
        QFETCH(QVariant, expected);
        QFETCH(int, membersAsked);

        QList<AnsweringContact *> members;
        const MetaContact person = personAnswering(answers, &members);
        const QVariant answer = person.mergedContact()->propertyValue(s_key);

        // Validity is compared separately, so that a missing value and an empty string can't pass
        // for each other, however QVariant compares them.
        QCOMPARE(answer.isValid(), expected.isValid());
        QCOMPARE(answer, expected);
        // Counts members asked at least once, so asking the same member twice would not change the
        // result.
        const int asked = int(std::count_if(members.cbegin(), members.cend(), [](const AnsweringContact *c) {
            return c->questions > 0;
        }));
        QCOMPARE(asked, membersAsked);
    }

    void listKeysJoinMemberLists_data()
    {
        // No row has exactly one member, since a lone member's answer would be passed on without
        // any joining.
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QVariantList>("expected");

        const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c");
        QTest::newRow("joined in member order, missing skipped")
            << QVariantList{QVariantList{a}, QVariant(), QVariantList{b, c}} << QVariantList{a, b, c};
        QTest::newRow("string lists are lists") << QVariantList{QStringList{a, b}, QVariantList{c}}
                                                << QVariantList{a, b, c};
        // A value that isn't a list is left out, not wrapped into one: "a" and ["b"] give ["b"].
        QTest::newRow("a plain string adds nothing") << QVariantList{a, QVariantList{b}} << QVariantList{b};
        QTest::newRow("duplicates are kept") << QVariantList{QVariantList{a}, QStringList{a}} << QVariantList{a, a};
        QTest::newRow("nobody has it") << QVariantList{QVariant(), QVariant()} << QVariantList{};
        QTest::newRow("no members") << QVariantList{} << QVariantList{};
    }

    void listKeysJoinMemberLists()
    {
        QFETCH(QVariantList, answers);
        QFETCH(QVariantList, expected);

        const MetaContact person = personAnswering(answers);
        const QVariant answer = person.mergedContact()->propertyValue(s_listKey);

        // Needed before toList(), which turns an invalid variant into an empty list too. When
        // nobody has the key, the answer must be a valid empty list.
        QVERIFY(answer.isValid());
        QCOMPARE(answer.toList(), expected);
    }

    void emptyPersonAnswersListsOnly()
    {
        const MetaContact person;
        QVERIFY(!person.isValid());
        QVERIFY(person.personUri().isEmpty());
        // The merged contact is never null here, so callers can ask an empty person without
        // checking first.
        QVERIFY(person.mergedContact());
        QCOMPARE(person.mergedContact()->propertyValue(QStringLiteral("all-groups")), QVariant(QVariantList()));
        QVERIFY(!person.mergedContact()->propertyValue(s_key).isValid());
        // Only the exact prefix makes a list key.
        QVERIFY(!person.mergedContact()->propertyValue(QStringLiteral("ALL-groups")).isValid());
    }

    void membershipChangesRebuildTheMergedContact()
    {
        const AbstractContact::Ptr a = fakeContact({{s_key, QStringLiteral("A")}});
        const AbstractContact::Ptr b = fakeContact({{s_key, QStringLiteral("B")}});
        MetaContact person(QStringLiteral("z:/a"), a);

        // The result is the index of the new member: "z:/b" comes after "z:/a", hence 1.
        QCOMPARE(person.insertContact(QStringLiteral("z:/b"), b), 1);
        // This reference keeps the proxy alive past the removal below, where the person moves on
        // to another merged contact.
        const AbstractContact::Ptr proxy = person.mergedContact();
        QVERIFY(!isMember(person, proxy));
        QCOMPARE(proxy->propertyValue(s_key), QVariant(QStringLiteral("A")));

        QCOMPARE(person.removeContact(QStringLiteral("z:/a")), 0);
        // With one member left the person drops the proxy and hands out the member itself again.
        QCOMPARE(person.mergedContact().data(), b.data());
        QCOMPARE(person.contactUris(), QStringList{QStringLiteral("z:/b")});
        // Whoever held the old proxy keeps the person as it was.
        QCOMPARE(proxy->propertyValue(s_key), QVariant(QStringLiteral("A")));

        // Index 0 again, because b moved to the front when a was removed.
        QCOMPARE(person.removeContact(QStringLiteral("z:/b")), 0);
        QVERIFY(!person.isValid());
        QVERIFY(person.mergedContact());
        QVERIFY(!person.mergedContact()->propertyValue(s_key).isValid());
    }

    void refusedChangesLeaveThePersonAlone_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("uri");
        // The exact text of the expected warning; an empty one means that the operation must not
        // warn at all.
        QTest::addColumn<QString>("warning");

        QTest::newRow("insert of a member warns") << "insert" << "z:/a" << R"(Inserting an already-present contact "z:/a")";
        QTest::newRow("update of a stranger warns") << "update" << "z:/x" << "contact not part of the metacontact";
        QTest::newRow("removal of a stranger is quiet") << "remove" << "z:/x" << QString();
    }

    void refusedChangesLeaveThePersonAlone()
    {
        QFETCH(QString, operation);
        QFETCH(QString, uri);
        QFETCH(QString, warning);

        const AbstractContact::Ptr a = fakeContact({});
        const AbstractContact::Ptr b = fakeContact({});
        MetaContact person(QStringLiteral("amicor://1"), {{QStringLiteral("z:/a"), a}, {QStringLiteral("z:/b"), b}});
        // Taken before the change, so that the comparison at the end shows the merged contact was
        // not even rebuilt.
        const AbstractContact::Ptr merged = person.mergedContact();

        // Has to be set up before the operation. An ignored message that never arrives fails the
        // test as well, so the warning is required, not just tolerated.
        if (warning.isEmpty())
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        else
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));

        int result = 0;
        if (operation == QLatin1String("insert"))
            result = person.insertContact(uri, fakeContact({}));
        else if (operation == QLatin1String("update"))
            result = person.updateContact(uri, fakeContact({}));
        else
            result = person.removeContact(uri);

        // A refused change returns -1, where a successful one returns the member's index.
        QCOMPARE(result, -1);
        QCOMPARE(person.contacts(), (AbstractContact::List{a, b}));
        QCOMPARE(person.mergedContact(), merged);
    }

    void updateKeepsTheObjectThatChangedInPlace()
    {
        // The raw pointer is kept to change the contact later; the person owns the object through
        // the Ptr made from it below.
        auto *a = new FakeContact({{s_key, QStringLiteral("old")}});
        MetaContact person(QStringLiteral("amicor://1"),
                           {{QStringLiteral("z:/a"), AbstractContact::Ptr(a)}, {QStringLiteral("z:/b"), fakeContact({})}});
        const AbstractContact::Ptr merged = person.mergedContact();

        a->setProperty(s_key, QStringLiteral("new"));
        // The update passes a different object named "other". The person must keep the one it
        // holds, so the name read afterwards is "new", through the same merged contact as before.
        QCOMPARE(person.updateContact(QStringLiteral("z:/a"), fakeContact({{s_key, QStringLiteral("other")}})), 0);

        QCOMPARE(person.mergedContact(), merged);
        QCOMPARE(person.contact(QStringLiteral("z:/a")).data(), a);
        QCOMPARE(merged->propertyValue(s_key), QVariant(QStringLiteral("new")));
    }

    void copiesAreIndependent()
    {
        const MetaContact original(QStringLiteral("z:/a"), fakeContact({}));
        // The copy starts with the same member, then grows to two. The original must keep its
        // single contact and its own merged contact.
        MetaContact copy = original;
        QCOMPARE(copy.insertContact(QStringLiteral("z:/b"), fakeContact({})), 1);

        QCOMPARE(original.contactUris(), QStringList{QStringLiteral("z:/a")});
        QCOMPARE(copy.contactUris(), (QStringList{QStringLiteral("z:/a"), QStringLiteral("z:/b")}));
        QVERIFY(original.mergedContact() != copy.mergedContact());
    }
};

QTEST_GUILESS_MAIN(MetaContactTest)
#include "tst_metacontact.moc"
