// SPDX-License-Identifier: LGPL-2.1-or-later
// Persons merged from vCard contacts of which the first lacks e-mail address, photo and
// phone number: the person shows what its other contact has, in the persons model,
// through PersonData, and to the proxy's required properties.

#include "datahome.h"

#include <global.h>
#include <personactions.h>
#include <persondata.h>
#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>
#include <personssortfilterproxymodel.h>

#include <abstractcontact.h>
#include <basepersonsdatasource.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "testfiles.h"
#include "testimages.h"

using namespace Amicor;

namespace
{
// Wraps the given lines into a version 3.0 card. Each line passed in must bring its own CRLF,
// because END:VCARD is appended directly after the last one.
QByteArray card(const QByteArray &properties)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + properties + "END:VCARD\r\n";
}

// One plain colour on a small image that is not square. The tests convert what they get back to
// this same ARGB32 format before they compare it with this image.
QImage photo()
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    return image;
}

// The picture is embedded as base64 text in the card itself. PNG loses nothing, so the pixels read
// back can be compared exactly.
QByteArray photoLine()
{
    return "PHOTO;ENCODING=b;TYPE=PNG:" + pngBytes(photo()).toBase64() + "\r\n";
}
} // namespace

// Works on five cards in a temporary data folder. initTestCase() writes them, has the vCard
// plug-in load them and merges the two Picard cards; the tests afterwards read this shared state
// and change nothing in it, so they do not depend on each other's order.
class MergedVCardPersonsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void personData_data();
    void personData();
    void model();
    void requiredProperties_data();
    void requiredProperties();
    void extensionIsDialled();

private:
    DataHome m_data;
    QSharedPointer<AllContactsMonitor> m_monitor;
    QString m_person;
};

// The order of the steps matters: the files must be on disk before the plug-in's monitor is asked
// for, and the contacts must be loaded before two of them are merged.
void MergedVCardPersonsTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    const QString folder = m_data.filePath(QStringLiteral("amicorvcard/"));
    // The bare card sorts first, so it is the person's first member.
    QVERIFY(writeFile(folder + QLatin1String("a-picard.vcf"), card("FN:Jean-Luc Picard\r\n")));
    // The same name as the first card, plus everything that one lacks, so any address, number or
    // photo shown for the person must come from here.
    QVERIFY(writeFile(folder + QLatin1String("b-picard.vcf"),
                      card("FN:Jean-Luc Picard\r\nEMAIL:picard@enterprise.example\r\nTEL:+1 555 1701\r\n" + photoLine())));
    QVERIFY(writeFile(folder + QLatin1String("c-phone.vcf"), card("FN:Only A Phone\r\nTEL:+1 555 0100\r\n")));
    QVERIFY(writeFile(folder + QLatin1String("d-bare.vcf"), card("FN:Nothing Else\r\n")));
    // Written out in full because card() makes version 3.0 cards, while this one needs the 4.0
    // form of a number as a tel: URI with an ext parameter.
    QVERIFY(writeFile(folder + QLatin1String("e-extension.vcf"),
                      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Front Desk\r\nTEL;VALUE=uri:tel:+1-555-0100;ext=12\r\nEND:VCARD\r\n"));

    BasePersonsDataSource *source = PersonPluginManager::dataSource(QStringLiteral("vcard"));
    QVERIFY2(source, "the vCard plug-in was not found");
    m_monitor = source->allContactsMonitor();
    // Checked right after the monitor is fetched, without waiting for a signal: the cards have to
    // be loaded by then.
    QCOMPARE(m_monitor->contacts().size(), 5);
    // A contact's URI is "vcard:/" followed by the path of its file. The bare card is named first
    // here as well.
    m_person = PersonManager::instance()->mergeContacts(
        {QLatin1String("vcard:/") + folder + QLatin1String("a-picard.vcf"),
         QLatin1String("vcard:/") + folder + QLatin1String("b-picard.vcf")});
    // The merge must hand back the URI of a person, not that of one of the contacts; the later
    // tests look the person up by it.
    QVERIFY(isPersonUri(m_person));
}

void MergedVCardPersonsTest::personData_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("email") << "email" << QVariant(QStringLiteral("picard@enterprise.example"));
    QTest::newRow("phoneNumber") << "phoneNumber" << QVariant(QStringLiteral("+1 555 1701"));
    QTest::newRow("name") << "name" << QVariant(QStringLiteral("Jean-Luc Picard"));
    // The card without an address adds no empty entry, so the joined list has one element, not
    // two.
    QTest::newRow("all-email joins the lists") << "all-email" << QVariant(QVariantList{QStringLiteral("picard@enterprise.example")});
}

void MergedVCardPersonsTest::personData()
{
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    const PersonData person(m_person);
    // Makes sure the person really has both cards behind it; otherwise the values below could come
    // from a single contact.
    QCOMPARE(person.contactUris().size(), 2);
    QCOMPARE(person.contactCustomProperty(key), expected);
    QCOMPARE(person.email(), QStringLiteral("picard@enterprise.example"));
    // A pixmap may be stored in another format than the image it was made from, so it is converted
    // back before comparing.
    QCOMPARE(person.photo().toImage().convertToFormat(QImage::Format_ARGB32), photo());
}

void MergedVCardPersonsTest::model()
{
    PersonsModel model;
    // Five cards, two of them merged into one person, leave four top-level rows.
    QCOMPARE(model.rowCount(), 4);
    const QModelIndex person = model.indexForPersonUri(m_person);
    QVERIFY(person.isValid());
    QCOMPARE(person.data(PersonsModel::PhotoRole).value<QPixmap>().toImage().convertToFormat(QImage::Format_ARGB32),
             photo());
    QCOMPARE(person.data(PersonsModel::PhoneNumberRole).toString(), QStringLiteral("+1 555 1701"));
    // The contact the model hands out for a person answers for the whole person: its address comes
    // from the second card.
    const auto merged = person.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    QVERIFY(merged);
    QCOMPARE(merged->propertyValue(AbstractContact::EmailProperty).toString(), QStringLiteral("picard@enterprise.example"));
}

void MergedVCardPersonsTest::requiredProperties_data()
{
    QTest::addColumn<QStringList>("required");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("email: only the merged person has one")
        << QStringList{"email"} << QStringList{"Jean-Luc Picard"};
    // One of the listed properties is enough. Front Desk and Only A Phone have no address but pass
    // because of their numbers.
    QTest::newRow("email or phone") << QStringList{"email", "phoneNumber"}
                                    << QStringList{"Front Desk", "Jean-Luc Picard", "Only A Phone"};
    QTest::newRow("picture") << QStringList{"picture"} << QStringList{"Jean-Luc Picard"};
    // An empty list filters nothing, so even the card with just a name is shown.
    QTest::newRow("nothing required")
        << QStringList{} << QStringList{"Front Desk", "Jean-Luc Picard", "Nothing Else", "Only A Phone"};
}

void MergedVCardPersonsTest::requiredProperties()
{
    QFETCH(QStringList, required);
    QFETCH(QStringList, shown);
    PersonsModel model;
    PersonsSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setRequiredProperties(required);
    // Gives the rows a fixed order, by name; the expected lists are written in that order.
    proxy.sort(0);
    QStringList names;
    for (int row = 0; row < proxy.rowCount(); ++row)
        names.append(proxy.index(row, 0).data().toString());
    QCOMPARE(names, shown);
}

void MergedVCardPersonsTest::extensionIsDialled()
{
    // The extension of a vCard 4.0 tel: URI is part of the number shown and dialled.
    const QString uri = QLatin1String("vcard:/") + m_data.filePath(QStringLiteral("amicorvcard/e-extension.vcf"));
    // The URI of a single, unmerged contact works here just as a person's does.
    const PersonData person(uri);
    // The tel: scheme is dropped from the number, while the extension after the semicolon stays.
    QCOMPARE(person.contactCustomProperty(QStringLiteral("phoneNumber")).toString(), QStringLiteral("+1-555-0100;ext=12"));
    QObject parent;
    const QList<QAction *> actions = actionsForPerson(uri, &parent);
    // The card has a number and no address, so one action is all that is offered.
    QCOMPARE(actions.size(), 1);
    // The action carries the URL to open, and the extension must survive in it as well.
    QCOMPARE(actions.first()->data().toUrl().toString(), QStringLiteral("tel:+1-555-0100;ext=12"));
}

// The photos are QPixmap objects, which need a GUI application to exist.
QTEST_MAIN(MergedVCardPersonsTest)

#include "tst_mergedvcardpersons.moc"
