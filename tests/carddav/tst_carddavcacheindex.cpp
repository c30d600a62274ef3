// SPDX-License-Identifier: LGPL-2.1-or-later
// The CardDAV source's index of its cached cards, against a real server (radicale, started
// here on the loopback address): a start from the index shows what a start from the cards
// shows; an index that is missing, damaged, of another version or folder, or that can't be
// written is rebuilt or done without; a record holds only for the very file it was taken
// of; what the summary lacks comes from the cache; a sync's change reaches both the
// contacts held and the next start.

#include "radicaleserver.h"
#include "syncaccounts.h"

#include <carddavaccounts.h>
#include <carddavcache_p.h>

#include <abstractcontact.h>
#include <allcontactsmonitor.h>
#include <basepersonsdatasource.h>
#include <personpluginmanager.h>

#include <vcardindex.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtTest/QTest>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include "testimages.h"

using namespace Amicor;

namespace
{
const QString bookPath = QStringLiteral("/alice/indexed/");
constexpr int plainCards = 12;
const QString richCard = QStringLiteral("rich");

QString hrefOf(const QString &uid)
{
    return bookPath + uid + QLatin1String(".vcf");
}

QString uidOf(int i)
{
    return QStringLiteral("card-%1").arg(i);
}

QByteArray plainCard(int i, const QString &family = QStringLiteral("Indexed"))
{
    QByteArray card = makeCard(uidOf(i), QStringLiteral("Person%1").arg(i), family, QStringLiteral("person%1@example.org").arg(i));
    const QByteArray number = "TEL;TYPE=CELL:+49 30 1234 " + QByteArray::number(i) + "\r\nEND:VCARD";
    return card.replace("END:VCARD", number);
}

// A card with what the summary does not hold: a photo, an address, a note.
QByteArray photoCard()
{
    const QByteArray png = plainPng(5, 3, Qt::darkCyan);
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + richCard.toUtf8()
        + "\r\nFN:Rich Card\r\nN:Card;Rich;;;\r\nEMAIL:rich@example.org\r\n"
          "ADR;TYPE=HOME:;;Hauptstrasse 1;Potsdam;;14467;Germany\r\nNOTE:kept in the cache\r\nPHOTO;ENCODING=b;TYPE=PNG:"
        + png.toBase64() + "\r\nEND:VCARD\r\n";
}

// What a contact answers, key by key: a start from the index must show the same.
QString valuesOf(const AbstractContact::Ptr &contact)
{
    QStringList values;
    for (const QString &key : {AbstractContact::NameProperty, AbstractContact::EmailProperty, AbstractContact::AllEmailsProperty,
                               AbstractContact::PhoneNumberProperty, AbstractContact::AllPhoneNumbersProperty}) {
        const QVariant value = contact->propertyValue(key);
        values.append(key + QLatin1Char('=') + (value.isValid() ? value.toStringList().join(QLatin1Char(',')) : QStringLiteral("<none>")));
    }
    const QImage picture = contact->propertyValue(AbstractContact::PictureProperty).value<QImage>();
    values.append(QStringLiteral("picture=%1x%2").arg(picture.width()).arg(picture.height()));
    values.append(QString::fromUtf8(contact->propertyValue(AbstractContact::VCardProperty).toByteArray()));
    return values.join(QLatin1Char('\n'));
}

QMap<QString, QString> valuesOf(const QSharedPointer<AllContactsMonitor> &monitor)
{
    QMap<QString, QString> values;
    const QMap<QString, AbstractContact::Ptr> contacts = monitor->contacts();
    for (auto it = contacts.cbegin(); it != contacts.cend(); ++it)
        values.insert(it.key(), valuesOf(it.value()));
    return values;
}

QSharedPointer<AllContactsMonitor> startMonitor()
{
    return PersonPluginManager::dataSource(QStringLiteral("carddav"))->allContactsMonitor();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

[[nodiscard]] bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

std::optional<VCardIndex> openIndex()
{
    return VCardIndex::open(CardDavCache::summaryIndexPath(), CardDavCache::rootFolder());
}

VCardFileStamp stampOf(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? VCardFileStamp::of(status) : VCardFileStamp();
}
} // namespace

class TestCardDavCacheIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startFromTheIndexShowsTheCards_data();
    void startFromTheIndexShowsTheCards();
    void recordHoldsOnlyForItsFile_data();
    void recordHoldsOnlyForItsFile();
    void beyondTheSummaryFromTheCache();
    void syncedChangeReachesHoldersAndTheIndex();

private:
    QString uriOf(const QString &href) const { return m_account.contactUriPrefix() + href; }
    QString cacheFileOf(const QString &href) const { return m_cache->cardPath(href); }

    RadicaleServer m_server;
    CardDavAccount m_account;
    std::unique_ptr<CardDavCache> m_cache;
    //! Every contact's values as the sync made them from the cards it fetched.
    QMap<QString, QString> m_synced;
};

void TestCardDavCacheIndex::initTestCase()
{
    if (const QString missing = RadicaleServer::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(clearDataFolders());
    QVERIFY(m_server.start());
    QList<QByteArray> cards;
    for (int i = 0; i < plainCards; ++i)
        cards.append(plainCard(i));
    cards.append(photoCard());
    QVERIFY(m_server.addCards(bookPath, cards));

    m_account = CardDavAccount(m_server.url(), QString::fromLatin1(RadicaleServer::userName));
    m_account.setAddressBooks({m_server.url(bookPath)});
    QVERIFY(CardDavAccounts::addAccount(m_account));
    CardDavAccounts::setPassword(m_account.id(), QString::fromLatin1(RadicaleServer::password));
    m_cache = std::make_unique<CardDavCache>(m_account.id(), m_server.url(bookPath).toString(QUrl::FullyEncoded));

    QSharedPointer<AllContactsMonitor> monitor = startMonitor();
    QCOMPARE(syncAccounts(), QStringList());
    m_synced = valuesOf(monitor);
    QCOMPARE(m_synced.size(), plainCards + 1);
    QVERIFY(m_synced.value(uriOf(hrefOf(richCard))).contains(QLatin1String("picture=5x3")));
    // Written at the end of the sync: a record for every card.
    const std::optional<VCardIndex> index = openIndex();
    QVERIFY(index);
    QCOMPARE(index->size(), qsizetype(plainCards + 1));
}

void TestCardDavCacheIndex::startFromTheIndexShowsTheCards_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("intact") << QString();
    QTest::newRow("missing") << "remove";
    QTest::newRow("a byte changed") << "flip";
    QTest::newRow("cut short") << "truncate";
    QTest::newRow("of another version") << "version";
    QTest::newRow("of another data folder") << "folder";
    QTest::newRow("not an index") << "garbage";
    QTest::newRow("can't be written") << "unwritable";
}

void TestCardDavCacheIndex::startFromTheIndexShowsTheCards()
{
    QFETCH(QString, damage);
    const QString path = CardDavCache::summaryIndexPath();
    startMonitor().reset(); // the index is up to date before it is damaged
    QByteArray bytes = readAll(path);
    QVERIFY(!bytes.isEmpty());
    if (damage == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    } else if (damage == QLatin1String("flip")) {
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x20);
    } else if (damage == QLatin1String("truncate")) {
        bytes.truncate(bytes.size() / 2);
    } else if (damage == QLatin1String("version")) {
        bytes[4] = char(bytes.at(4) + 1); // the number after the magic
    } else if (damage == QLatin1String("folder")) {
        const std::optional<VCardIndex::Files> files = VCardIndex::read(path, CardDavCache::rootFolder());
        QVERIFY(files);
        VCardIndex::Files moved;
        for (auto it = files->cbegin(); it != files->cend(); ++it)
            moved.insert(QLatin1String("/elsewhere") + it.key(), it.value());
        QVERIFY(VCardIndex::write(path, QStringLiteral("/elsewhere") + CardDavCache::rootFolder(), moved));
        bytes = readAll(path);
    } else if (damage == QLatin1String("garbage")) {
        bytes = QByteArray(bytes.size(), 'x');
    } else if (damage == QLatin1String("unwritable")) {
        // A folder where the index goes: it can be neither read nor replaced.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
    }
    if (QFileInfo(path).isFile())
        QVERIFY(writeAll(path, bytes));

    QSharedPointer<AllContactsMonitor> monitor = startMonitor();
    QVERIFY(monitor->isInitialFetchComplete());
    QCOMPARE(valuesOf(monitor), m_synced);
    monitor.reset();

    if (damage == QLatin1String("unwritable")) {
        QVERIFY(QDir(path).removeRecursively());
        startMonitor().reset();
    }
    // Rebuilt: a record for every card again.
    const std::optional<VCardIndex> index = openIndex();
    QVERIFY(index);
    QCOMPARE(index->size(), qsizetype(plainCards + 1));
    QCOMPARE(valuesOf(startMonitor()), m_synced);
}

void TestCardDavCacheIndex::recordHoldsOnlyForItsFile_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("change"); // what happens to the cache file behind the index's back
    QTest::addColumn<bool>("racy");      // the record was taken within a moment of the file's change
    QTest::addColumn<bool>("sameText");  // the record's text hash is the file's
    QTest::addColumn<bool>("recordHolds");

    QTest::newRow("file as recorded") << 0 << QString() << false << true << true;
    QTest::newRow("racy record, the same text") << 1 << QString() << true << true << true;
    QTest::newRow("racy record, another text") << 2 << QString() << true << false << false;
    QTest::newRow("edited: same size, time set back") << 3 << "edit" << false << true << false;
    QTest::newRow("replaced by rename") << 4 << "rename" << false << true << false;
    QTest::newRow("removed") << 5 << "remove" << false << true << false;
}

void TestCardDavCacheIndex::recordHoldsOnlyForItsFile()
{
    QFETCH(int, card);
    QFETCH(QString, change);
    QFETCH(bool, racy);
    QFETCH(bool, sameText);
    QFETCH(bool, recordHolds);
    const QString href = hrefOf(uidOf(card));
    const QString uri = uriOf(href);
    const QString file = cacheFileOf(href);
    const QByteArray text = readAll(file);
    QVERIFY(!text.isEmpty());

    // A record that says what the card does not: where it is shown, it was trusted.
    startMonitor().reset();
    std::optional<VCardIndex::Files> files = VCardIndex::read(CardDavCache::summaryIndexPath(), CardDavCache::rootFolder());
    QVERIFY(files && files->contains(file));
    VCardIndex::File &record = (*files)[file];
    record.stamp = stampOf(file);
    record.stamp.racy = racy;
    record.cards.first().textHash = qHash(QByteArrayView(text)) + (sameText ? 0 : 1);
    record.cards.first().summary.name = QStringLiteral("Only In The Index");
    QVERIFY(VCardIndex::write(CardDavCache::summaryIndexPath(), CardDavCache::rootFolder(), *files));

    // The card as the server has it, changed behind the cache's back.
    QByteArray changed = text;
    changed.replace("FN:Person", "FN:Persona"); // one more letter...
    changed.replace("@example.org", "@example.or"); // ...and one less: the same size
    QCOMPARE(changed.size(), text.size());
    if (change == QLatin1String("edit")) {
        const VCardFileStamp before = stampOf(file);
        QVERIFY(writeAll(file, changed));
        // The modification time as it was: only the change time (and the text) tell.
        const timespec times[2] = {{0, UTIME_OMIT}, {before.modifiedNs / 1'000'000'000, before.modifiedNs % 1'000'000'000}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    } else if (change == QLatin1String("rename")) {
        QVERIFY(writeAll(file + QLatin1String(".new"), changed));
        QCOMPARE(std::rename(QFile::encodeName(file + QLatin1String(".new")).constData(), QFile::encodeName(file).constData()), 0);
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(file));
    }

    QSharedPointer<AllContactsMonitor> monitor = startMonitor();
    const AbstractContact::Ptr contact = monitor->contacts().value(uri);
    const QString shown = contact ? contact->propertyValue(AbstractContact::NameProperty).toString() : QString();
    const QString truth = change.isEmpty() ? QStringLiteral("Person%1 Indexed").arg(card)
                                           : change == QLatin1String("remove") ? QString() : QStringLiteral("Persona%1 Indexed").arg(card);
    QCOMPARE(shown, recordHolds ? QStringLiteral("Only In The Index") : truth);
    QCOMPARE(monitor->contacts().size(), qsizetype(plainCards + 1 - (change == QLatin1String("remove"))));
    monitor.reset();
    if (recordHolds)
        return;

    // The record is the file's now: the next start shows what the card says.
    const std::optional<VCardIndex> index = openIndex();
    QVERIFY(index);
    const std::optional<VCardIndex::File> now = index->find(file);
    QCOMPARE(now.has_value(), !truth.isEmpty());
    if (now)
        QCOMPARE(now->cards.first().summary.name, truth);
    const AbstractContact::Ptr again = startMonitor()->contacts().value(uri);
    QCOMPARE(again ? again->propertyValue(AbstractContact::NameProperty).toString() : QString(), truth);
}

void TestCardDavCacheIndex::beyondTheSummaryFromTheCache()
{
    const QString href = hrefOf(richCard);
    QSharedPointer<AllContactsMonitor> monitor = startMonitor();
    const AbstractContact::Ptr contact = monitor->contacts().value(uriOf(href));
    QVERIFY(contact);
    const QByteArray cached = readAll(cacheFileOf(href));
    QVERIFY(cached.contains("ADR;TYPE=HOME"));
    // The editor's text is the cached card, byte for byte.
    QCOMPARE(contact->propertyValue(AbstractContact::VCardTextProperty).toByteArray(), cached);
    // Asked for again, the photo is read from the cache each time.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(contact->propertyValue(AbstractContact::PictureProperty).value<QImage>().size(), QSize(5, 3));
    const QByteArray rewritten = contact->propertyValue(AbstractContact::VCardProperty).toByteArray();
    QVERIFY2(rewritten.contains("Potsdam") && rewritten.contains("kept in the cache"), rewritten.constData());
    // A card without a photo answers none, and its list keys as the summary holds them.
    const AbstractContact::Ptr plain = monitor->contacts().value(uriOf(hrefOf(uidOf(7))));
    QVERIFY(plain);
    QVERIFY(!plain->propertyValue(AbstractContact::PictureProperty).isValid());
    QCOMPARE(plain->propertyValue(AbstractContact::AllPhoneNumbersProperty).toStringList(), QStringList{QStringLiteral("+49 30 1234 7")});
}

void TestCardDavCacheIndex::syncedChangeReachesHoldersAndTheIndex()
{
    QSharedPointer<AllContactsMonitor> monitor = startMonitor();
    const QString changedHref = hrefOf(uidOf(9));
    const QString removedHref = hrefOf(uidOf(10));
    const AbstractContact::Ptr held = monitor->contacts().value(uriOf(changedHref));
    QVERIFY(held);
    QByteArray card = makeCard(uidOf(9), QStringLiteral("Changed"), QStringLiteral("On Server"), QStringLiteral("new@example.org"));
    QVERIFY(m_server.putCard(changedHref, card.replace("END:VCARD", "TEL:+1 555 0199\r\nEND:VCARD")));
    QCOMPARE(m_server.request("DELETE", removedHref), 200);
    QCOMPARE(syncAccounts(), QStringList());

    // The contact made from a summary is the new card now.
    const QString expected = valuesOf(held);
    QVERIFY2(expected.contains(QLatin1String("name=Changed On Server")) && expected.contains(QLatin1String("email=new@example.org"))
                 && expected.contains(QLatin1String("phoneNumber=+1 555 0199")),
             qPrintable(expected));
    QVERIFY(!monitor->contacts().contains(uriOf(removedHref)));
    const QMap<QString, QString> synced = valuesOf(monitor);
    monitor.reset();

    // Written at the end of the sync: the next start shows the same, and no removed card.
    const std::optional<VCardIndex> index = openIndex();
    QVERIFY(index);
    QCOMPARE(index->size(), qsizetype(synced.size()));
    QCOMPARE(valuesOf(startMonitor()), synced);
}

QTEST_GUILESS_MAIN(TestCardDavCacheIndex)
#include "tst_carddavcacheindex.moc"
