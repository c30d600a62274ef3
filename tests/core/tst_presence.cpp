// SPDX-License-Identifier: LGPL-2.1-or-later
#include "datahome.h"

#include <global.h>
#include <personmanager.h>

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Amicor;

// Checks how presence strings map to icons and sort ranks, that the placeholder avatar is compiled
// in as a resource, and that the free merge functions act on the default PersonManager. Qt Test
// runs initTestCase first, so an unusable data directory stops the run before the store is opened.
// The member directory outlives all the test slots, and the store test relies on it starting
// empty.
class PresenceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dataHome.isValid());
    }

    // Qt Test pairs this table with presenceStrings by the _data suffix and runs that slot once
    // per row.
    void presenceStrings_data()
    {
        QTest::addColumn<QString>("presence");
        QTest::addColumn<QString>("iconName");
        QTest::addColumn<int>("rank");

        QTest::newRow("available") << "available" << "user-online" << 0;
        QTest::newRow("busy") << "busy" << "user-busy" << 1;
        QTest::newRow("dnd shares busy's icon and rank") << "dnd" << "user-busy" << 1;
        QTest::newRow("hidden") << "hidden" << "user-invisible" << 2;
        QTest::newRow("away") << "away" << "user-away" << 3;
        QTest::newRow("xa") << "xa" << "user-away-extended" << 4;
        QTest::newRow("unknown ranks before offline") << "unknown" << "user-offline" << 5;
        QTest::newRow("offline") << "offline" << "user-offline" << 6;
        // Unrecognised strings share the offline icon but get rank 7, one past the 6 of a real
        // "offline", so the two cases stay distinguishable.
        QTest::newRow("empty string") << "" << "user-offline" << 7;
        QTest::newRow("comparison is case-sensitive") << "AVAILABLE" << "user-offline" << 7;
        QTest::newRow("capitalised") << "Away" << "user-offline" << 7;
        // The digit 1 replaces the letter l, so a match on length or first letters alone would
        // fail here.
        QTest::newRow("same length as a known one") << "avai1able" << "user-offline" << 7;
        QTest::newRow("prefix of a known one") << "x" << "user-offline" << 7;
    }

    void presenceStrings()
    {
        QFETCH(QString, presence);
        QFETCH(QString, iconName);
        QFETCH(int, rank);

        QCOMPARE(iconNameForPresenceString(presence), iconName);
        QCOMPARE(presenceSortPriority(presence), rank);
    }

    void dummyAvatarIsBuiltIn()
    {
        // No persons model was made: loading the library registered the resource.
        const QImage avatar(QStringLiteral(":/org.vantor.amicor/pixmaps/dummy_avatar.png"));
        // Must pass first, since the pixel reads below need a loaded image.
        QVERIFY(!avatar.isNull());
        QCOMPARE(avatar.size(), QSize(300, 300));
        QCOMPARE(avatar.format(), QImage::Format_Indexed8);

        // Light grey all around, white in the middle of the head and at the bottom of the shoulders.
        const QRgb background = avatar.pixel(0, 0);
        QCOMPARE(avatar.pixel(299, 0), background);
        QCOMPARE(avatar.pixel(0, 299), background);
        QCOMPARE(avatar.pixel(299, 299), background);
        QVERIFY(qGray(background) > 180 && qGray(background) < 250);
        // qGray weights red, green and blue, so equality with red alone is a cheap check for a
        // neutral colour.
        QCOMPARE(qGray(background), qRed(background));
        QCOMPARE(avatar.pixel(150, 110), qRgb(255, 255, 255));
        QCOMPARE(avatar.pixel(150, 290), qRgb(255, 255, 255));

        const QPixmap pixmap(QStringLiteral(":/org.vantor.amicor/pixmaps/dummy_avatar.png"));
        QCOMPARE(pixmap.size(), QSize(300, 300));
    }

    void freeMergeFunctionsUseTheDefaultStore()
    {
        PersonManager *store = PersonManager::instance();
        QSignalSpy added(store, &PersonManager::contactAddedToPerson);
        QSignalSpy removed(store, &PersonManager::contactRemovedFromPerson);

        QVERIFY(QFileInfo::exists(m_dataHome.filePath(QStringLiteral("amicor/persondb"))));

        // A single contact gives nothing to merge: the result is an empty string, no signal fires
        // and no person is stored.
        QCOMPARE(mergeContacts({QStringLiteral("fake:/alone")}), QString());
        QCOMPARE(added.count(), 0);
        QVERIFY(store->allPersons().isEmpty());

        // The literal 1 holds only while this is the first person created in a fresh store.
        QCOMPARE(mergeContacts({QStringLiteral("fake:/a"), QStringLiteral("fake:/b")}), QStringLiteral("amicor://1"));
        QCOMPARE(added.count(), 2);
        QCOMPARE(store->personUriForContact(QStringLiteral("fake:/b")), QStringLiteral("amicor://1"));

        QVERIFY(unmergeContact(QStringLiteral("fake:/a")));
        QCOMPARE(removed.count(), 1);
        // Removing one of two contacts leaves the person in place with the other.
        QCOMPARE(store->contactsForPersonUri(QStringLiteral("amicor://1")), QStringList{QStringLiteral("fake:/b")});
    }

private:
    // In place before anything asks QStandardPaths: the free merge functions use the default file.
    DataHome m_dataHome;
};

// Supplies the GUI application object that QPixmap needs.
QTEST_MAIN(PresenceTest)
#include "tst_presence.moc"
