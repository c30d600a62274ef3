// SPDX-License-Identifier: LGPL-2.1-or-later
// PersonData over the real vCard plug-in and a vCard folder of the test's own.

#include "datahome.h"

#include <global.h>
#include <persondata.h>
#include <personmanager.h>
#include <personpluginmanager.h>

#include <abstractcontact.h>
#include <basepersonsdatasource.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Amicor;

namespace
{
// Builds three small vCard files, loads them through the plug-in, merges the two Ada cards into
// one person and checks what PersonData reports for a merged person, a loose contact and an
// unknown URI. initTestCase() has to come first: it fills the folder before the source is asked
// for its monitor and keeps the contact and person URIs that the later tests compare with. Folder,
// monitor and URIs are shared by the tests, and looseContactIsEditable() turns Carl's card into
// Carla's for the rest of the run.
QByteArray card(const QByteArray &fullName, const QList<QByteArray> &emails)
{
    // The full name goes whole into the family part of N and the other four parts stay empty, so
    // "Carl" gives "N:Carl;;;;".
    QByteArray text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + fullName + "\r\nN:" + fullName + ";;;;\r\n";
    for (const QByteArray &email : emails)
        text += "EMAIL:" + email + "\r\n";
    return text + "END:VCARD\r\n";
}
} // namespace

class PersonDataVCardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Before anything reads the standard paths: the vCard folder and the merge
        // store both live in the data location.
        QVERIFY(m_dataHome.isValid());
        const QString folder = m_dataHome.filePath(QStringLiteral("amicorvcard"));
        // Opening a QFile for writing creates the file but no missing folder, so the folder is
        // made first.
        QVERIFY(QDir().mkpath(folder));
        writeCard(folder + QStringLiteral("/ada-home.vcf"), card("Ada Lovelace", {"ada@home.example"}));
        // The work card repeats the home address, so that mergedPerson() can check that an address
        // found on both cards is reported once.
        writeCard(folder + QStringLiteral("/ada-work.vcf"), card("Ada Lovelace", {"ada@work.example", "ada@home.example"}));
        writeCard(folder + QStringLiteral("/carl.vcf"), card("Carl", {"carl@example.org"}));

        BasePersonsDataSource *source = PersonPluginManager::dataSource(QStringLiteral("vcard"));
        QVERIFY2(source, "the vCard plug-in was not found");
        // Holding the monitor keeps the folder loaded and watched for the whole test.
        m_monitor = source->allContactsMonitor();
        const QStringList uris = m_monitor->contacts().keys();
        QCOMPARE(uris.size(), 3);
        for (const QString &uri : uris) {
            QVERIFY(uri.startsWith(QLatin1String("vcard:/")));
            // The three cards are told apart by file name alone; the last branch can only be Carl
            // because the count was checked just before.
            if (uri.endsWith(QLatin1String("/ada-home.vcf")))
                m_adaHome = uri;
            else if (uri.endsWith(QLatin1String("/ada-work.vcf")))
                m_adaWork = uri;
            else
                m_carl = uri;
        }

        m_personUri = PersonManager::instance()->mergeContacts({m_adaHome, m_adaWork});
        QVERIFY(isPersonUri(m_personUri));
        // The merge has to reach the disk inside the test's own data folder; this also shows that
        // the changed data location was in force when the store was opened.
        QVERIFY(QFile::exists(m_dataHome.filePath(QStringLiteral("amicor/persondb"))));
    }

    void mergedPerson_data()
    {
        // Qt Test calls this after initTestCase(), so the two URIs are already filled in.
        QTest::addColumn<QString>("id");
        QTest::newRow("by person URI") << m_personUri;
        QTest::newRow("by the URI of one of its contacts") << m_adaWork;
    }
    void mergedPerson()
    {
        QFETCH(QString, id);
        const PersonData person(id);
        QVERIFY(person.isValid());
        QCOMPARE(person.personUri(), m_personUri);
        QCOMPARE(person.contactUris(), (QStringList{m_adaHome, m_adaWork}));
        QCOMPARE(person.name(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(person.allEmails(), (QStringList{"ada@home.example", "ada@work.example"}));
        QVERIFY(!person.isEditable());
        // Neither card has a photo, so this is the size of a fallback image.
        QCOMPARE(person.photo().size(), QSize(300, 300));
        QCOMPARE(person.presenceIconName(), QStringLiteral("user-offline"));
    }

    void looseContactIsEditable()
    {
        PersonData person(m_carl);
        QVERIFY(person.isValid());
        QCOMPARE(person.personUri(), m_carl);
        QCOMPARE(person.contactUris(), QStringList{m_carl});
        QVERIFY(person.isEditable());
        QCOMPARE(person.name(), QStringLiteral("Carl"));
        QCOMPARE(person.email(), QStringLiteral("carl@example.org"));
        // The vCard contact takes only whole cards.
        QVERIFY(!person.setContactCustomProperty(AbstractContact::NameProperty, QStringLiteral("Carla")));

        // The spy has to exist before the property is set, or a signal sent during the call would
        // be missed.
        QSignalSpy changed(&person, &PersonData::dataChanged);
        QVERIFY(person.setContactCustomProperty(AbstractContact::VCardProperty, card("Carla", {"carla@example.org"})));
        // A true result does not yet mean that the person shows the new card. The macro keeps the
        // event loop running and compares again until the name fits or 10 s are over.
        QTRY_COMPARE_WITH_TIMEOUT(person.name(), QStringLiteral("Carla"), 10000);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(person.email(), QStringLiteral("carla@example.org"));
        QCOMPARE(person.personUri(), m_carl);
    }

    void unknownScheme()
    {
        // Has to be announced before the person is made; the test also fails if the warning does
        // not come.
        QTest::ignoreMessage(QtWarningMsg,
                             R"(error: creating PersonData for unknown contact "unknown:/x" "unknown:/x")");
        const PersonData person(QStringLiteral("unknown:/x"));
        QVERIFY(!person.isValid());
        QVERIFY(person.contactUris().isEmpty());
        QCOMPARE(person.name(), QString());
    }

private:
    // Returns nothing because QVERIFY and QCOMPARE leave the function with a plain return.
    static void writeCard(const QString &path, const QByteArray &data)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data), data.size());
    }

    // Declared first and therefore destroyed last, after the monitor on the folder has been
    // released.
    DataHome m_dataHome;
    QSharedPointer<AllContactsMonitor> m_monitor;
    QString m_adaHome;
    QString m_adaWork;
    QString m_carl;
    QString m_personUri;
};

QTEST_MAIN(PersonDataVCardTest)
#include "tst_persondata_vcard.moc"
