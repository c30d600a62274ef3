// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fakedatasource.h"

#include <QtTest/QTest>

using namespace Amicor;

namespace
{
// Tells its maker when it is deleted, to see the last handle delete it.
class TrackedContact : public FakeContact
{
public:
    // The destructor writes through this pointer, so the flag must outlive the contact.
    explicit TrackedContact(bool *deleted)
        : m_deleted(deleted)
    {
    }
    ~TrackedContact() override { *m_deleted = true; }

private:
    bool *m_deleted;
};
}

// Pins down what callers of AbstractContact rely on: the spelling of the property keys, the test
// for list keys, the difference between a missing and an empty value, and the lifetime of a
// contact behind its handles. Each slot builds its own contacts, so the order in which they run
// doesn't matter.
class AbstractContactTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The expected keys are written out as literals: a comparison that used the constants on both
    // sides would still pass after one of them was renamed.
    void keyValues()
    {
        QCOMPARE(AbstractContact::NameProperty, QStringLiteral("name"));
        QCOMPARE(AbstractContact::EmailProperty, QStringLiteral("email"));
        QCOMPARE(AbstractContact::PhoneNumberProperty, QStringLiteral("phoneNumber"));
        QCOMPARE(AbstractContact::AllPhoneNumbersProperty, QStringLiteral("all-phoneNumber"));
        QCOMPARE(AbstractContact::AllEmailsProperty, QStringLiteral("all-email"));
        QCOMPARE(AbstractContact::PictureProperty, QStringLiteral("picture"));
        QCOMPARE(AbstractContact::GroupsProperty, QStringLiteral("all-groups"));
        QCOMPARE(AbstractContact::PresenceProperty, QStringLiteral("presence"));
        QCOMPARE(AbstractContact::VCardProperty, QStringLiteral("vcard"));
    }

    // A list key starts with exactly "all-", in lower case and with the dash. "all-custom" counts
    // although no constant names it, while "ALL-email", "x-all-email" and "allemail" each break
    // one part of that rule.
    void listKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("isList");
        QTest::newRow("groups key carries the prefix") << AbstractContact::GroupsProperty << true;
        QTest::newRow("all e-mails") << AbstractContact::AllEmailsProperty << true;
        QTest::newRow("all phone numbers") << AbstractContact::AllPhoneNumbersProperty << true;
        QTest::newRow("custom all- key") << QStringLiteral("all-custom") << true;
        QTest::newRow("prefix in capitals") << QStringLiteral("ALL-email") << false;
        QTest::newRow("prefix not at the start") << QStringLiteral("x-all-email") << false;
        QTest::newRow("prefix without dash") << QStringLiteral("allemail") << false;
        QTest::newRow("scalar key") << AbstractContact::NameProperty << false;
        QTest::newRow("empty key") << QString() << false;
    }
    void listKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, isList);
        QCOMPARE(AbstractContact::isListKey(key), isList);
    }

    void unknownKeyIsInvalid()
    {
        // The stored value is a null QString. A QVariant holding one is still valid because it has
        // a type, so validity tells an absent key from an empty value.
        const AbstractContact::Ptr contact = fakeContact({{QStringLiteral("name"), QString()}});
        QVERIFY(!contact->propertyValue(QStringLiteral("no-such-key")).isValid());
        // An empty but present value stays valid.
        QVERIFY(contact->propertyValue(QStringLiteral("name")).isValid());
    }

    void lastHandleDeletesThroughDerivedDestructor()
    {
        bool deleted = false;
        {
            // The handle is typed on the base class, so the flag is set only if deletion reaches
            // the derived destructor. With two handles, resetting the first leaves the contact
            // alive; the end of this scope drops the second and deletes it.
            AbstractContact::Ptr first(new TrackedContact(&deleted));
            AbstractContact::Ptr second = first;
            first.reset();
            QVERIFY(!deleted);
        }
        QVERIFY(deleted);

        // A contact never given to a handle has a count of 0 and belongs to whoever made it, hence
        // the plain delete here.
        bool neverHandled = false;
        auto *loose = new TrackedContact(&neverHandled);
        QCOMPARE(loose->ref.loadRelaxed(), 0);
        delete loose;
        QVERIFY(neverHandled);
    }

    void metaTypeNames()
    {
        const AbstractContact::Ptr contact = fakeContact({});
        const QVariant one = QVariant::fromValue(contact);
        const QVariant list = QVariant::fromValue(AbstractContact::List{contact});
        // Qt 6 names a type by its canonical spelling; the public names are registered aliases.
        QCOMPARE(QMetaType::fromName("Amicor::AbstractContact::Ptr"), one.metaType());
        QCOMPARE(QMetaType::fromName("Amicor::AbstractContact::List"), list.metaType());
        // Handles compare by the object they point to, so the trip through QVariant must return
        // the same contact, not an equal copy.
        QCOMPARE(one.value<AbstractContact::Ptr>(), contact);
        QCOMPARE(list.value<AbstractContact::List>().constFirst(), contact);
    }
};

QTEST_GUILESS_MAIN(AbstractContactTest)
#include "tst_abstractcontact.moc"
