// SPDX-License-Identifier: LGPL-2.1-or-later
// A merge and an apart mark stay with the card they were made on while other programs
// rewrite a file of many cards: exports reordered, cards put in front, others dropped,
// this one edited or renamed, the file replaced by a rename. Seen through the persons
// model, as applications see it: the merged row changes members, no contact shows twice.

#include "cardfiles.h"
#include "datahome.h"

#include <apartstore.h>
#include <abstracteditablecontact.h>
#include <contactcard.h>
#include <basepersonsdatasource.h>
#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QtCore/QStandardPaths>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>

#include <cstdio>

using Amicor::AbstractContact;
using Amicor::PersonsModel;
namespace PersonPluginManager = Amicor::PersonPluginManager;

namespace
{
// Each property line has to bring its own CRLF, since END:VCARD is appended directly behind the
// last one.
QByteArray card(const QByteArray &properties)
{
    return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + properties + "END:VCARD\r\n";
}

// UTF-8 bytes are spelled as escapes. A hex escape runs on for as long as hex digits follow, so
// \xbc ends properly only because the next letter is an l.
const QByteArray anna = card("N:M\xc3\xbcller;Anna\r\nFN:Anna M\xc3\xbcller\r\nTEL:030 1234567\r\n");
const QByteArray kai = card("FN:Kai Wolf\r\nTEL:0171 5550123\r\n");
const QByteArray aaron = card("FN:Aaron Neu\r\n");
} // namespace

// The model and the monitor are set up once and shared by all test rows. Each row therefore works
// on files of its own and undoes its merge at the end.
class VCardIdentityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mergeFollowsCard_data();
    void mergeFollowsCard();
    void editKeepsTheCardAsWritten();

private:
    QString path(const QString &relative) const { return m_data.vcardFolder() + QLatin1Char('/') + relative; }
    // The URI of a file without a key. Further cards of the same file have a '#' and a key behind
    // it, which urisNamed() relies on.
    QString uri(const QString &relative) const { return QLatin1String("vcard:/") + path(relative); }
    //! The URIs of the contacts of \a file named \a name.
    QStringList urisNamed(const QString &file, const QString &name) const;
    //! Every contact URI the model shows, once per row that shows it.
    QStringList shownContacts() const;

    DataHome m_data;
    QSharedPointer<Amicor::AllContactsMonitor> m_monitor;
    // Created in initTestCase(), once the data home is checked and the person database named. The
    // test object owns it as its parent.
    PersonsModel *m_model = nullptr;
};

void VCardIdentityTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), m_data.path());
    // Later calls of instance() name no database, so this one has to come before them and before
    // the model.
    PersonManager::instance(m_data.filePath(QStringLiteral("persondb")));
    QVERIFY(QDir().mkpath(m_data.vcardFolder()));
    m_model = new PersonsModel(this);
    // Checks the model's consistency on its changes through all the tests and reports a breach as
    // a test failure.
    new QAbstractItemModelTester(m_model, QAbstractItemModelTester::FailureReportingMode::QtTest, this);
    m_monitor = PersonPluginManager::dataSource(QStringLiteral("vcard"))->allContactsMonitor();
    QVERIFY(m_monitor);
}

// The map is sorted by URI, so the result is too: a file's plain URI comes ahead of those with a
// '#'.
QStringList VCardIdentityTest::urisNamed(const QString &file, const QString &name) const
{
    QStringList uris;
    const QMap<QString, AbstractContact::Ptr> contacts = m_monitor->contacts();
    const QString fileUri = uri(file);
    for (auto it = contacts.cbegin(); it != contacts.cend(); ++it) {
        // Comparing with the '#' included keeps out a file whose name merely begins with this
        // one's.
        const bool inFile = it.key() == fileUri || it.key().startsWith(fileUri + QLatin1Char('#'));
        if (inFile && it.value()->propertyValue(AbstractContact::NameProperty).toString() == name)
            uris.append(it.key());
    }
    return uris;
}

QStringList VCardIdentityTest::shownContacts() const
{
    // Contacts are matched by address, so this works only while the monitor and the model hand out
    // the same objects. The local map keeps those objects alive during the lookup.
    QHash<const AbstractContact *, QString> uriOf;
    const QMap<QString, AbstractContact::Ptr> contacts = m_monitor->contacts();
    for (auto it = contacts.cbegin(); it != contacts.cend(); ++it)
        uriOf.insert(it.value().data(), it.key());
    QStringList uris;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex person = m_model->index(row, 0);
        const auto members = person.data(PersonsModel::ContactsVCardRole).value<AbstractContact::List>();
        // A contact the monitor doesn't hold gets the placeholder. Two of them would count as a
        // duplicate in mergeFollowsCard().
        for (const AbstractContact::Ptr &contact : members)
            uris.append(uriOf.value(contact.data(), QStringLiteral("(not of the vCard folder)")));
    }
    return uris;
}

void VCardIdentityTest::mergeFollowsCard_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("target"); // the card merged, by name
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("becomes"); // its name afterwards; empty: it is gone
    QTest::addColumn<bool>("byRename");

    // Same name, but another number and a new photo: the card can't be recognised by its whole
    // text.
    const QByteArray anna2 = card("N:M\xc3\xbcller;Anna\r\nFN:Anna M\xc3\xbcller\r\nTEL:030 7654321\r\n"
                                  "PHOTO;ENCODING=BASE64;TYPE=PNG:iVBORw0KGgo=\r\n");
    const QByteArray andi = card("FN:Andi Wolf\r\n");
    const QByteArray andiWork = card("FN:Andi Wolf (Arbeit)\r\n");
    const QByteArray annaUid = card("UID:anna-1\r\nN:M\xc3\xbcller;Anna\r\nFN:Anna M\xc3\xbcller\r\nTEL:030 1234567\r\n");
    const QString annaName = QStringLiteral("Anna M\u00fcller");

    // Anna moves from first to second place and Aaron takes the first, so following the place
    // would hand the merge to Aaron.
    QTest::newRow("insert first") << anna + kai << annaName << aaron + anna + kai << annaName << false;
    QTest::newRow("reorder") << anna + kai + aaron << annaName << kai + aaron + anna << annaName << false;
    // Here the target starts as the second card and ends as the only one, yet has to keep its
    // earlier URI.
    QTest::newRow("remove another") << kai + anna << annaName << anna << annaName << false;
    // Kai moves up into the first place and must not inherit Anna's URI with it.
    QTest::newRow("remove this one") << anna + kai << annaName << kai << QString() << false;
    QTest::newRow("edit this one") << anna + kai << annaName << kai + anna2 << annaName << false;
    // Aaron is new and stands where Andi stood, while Andi comes back last under a longer name.
    // Neither place nor exact name leads to the right card.
    QTest::newRow("rename without UID") << andi + kai << QStringLiteral("Andi Wolf") << aaron + kai + andiWork
                                        << QStringLiteral("Andi Wolf (Arbeit)") << false;
    // Nothing tells the two Annas apart, so it is enough that either of them keeps the URI.
    QTest::newRow("identical cards") << anna + anna + kai << annaName << kai + anna + anna << annaName << false;
    QTest::newRow("UID added later") << anna + kai << annaName << kai + annaUid << annaName << false;
    // The same contents as in "insert first", but they arrive as a new file moved over the old
    // one.
    QTest::newRow("replaced by rename") << anna + kai << annaName << aaron + anna + kai << annaName << true;
}

// Merges the target with a card of a second file, marks it apart from a third, rewrites the
// target's file and checks that both decisions still hold.
void VCardIdentityTest::mergeFollowsCard()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, target);
    QFETCH(QByteArray, after);
    QFETCH(QString, becomes);
    QFETCH(bool, byRename);

    // Each row has files of its own in the one folder of the process.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    // "insert first" gives insert-first.vcf, insert-first-web.vcf and insert-first-other.vcf. The
    // last two don't begin with the first name in full, so the prefix check near the end skips
    // them.
    const QString file = tag + QLatin1String(".vcf");
    const QString web = tag + QLatin1String("-web.vcf");
    const QString other = tag + QLatin1String("-other.vcf");
    QVERIFY(CardFiles::write(path(web), card("UID:web-" + tag.toUtf8() + "\r\nFN:" + target.toUtf8() + "\r\nEMAIL:a@example.de\r\n")));
    QVERIFY(CardFiles::write(path(other), card("FN:Zoe Other\r\n")));
    QVERIFY(CardFiles::write(path(file), before));
    // The monitor notices new files only after a while, so URIs are asked for once the cards show
    // up.
    QTRY_VERIFY(!urisNamed(file, target).isEmpty());
    QTRY_VERIFY(!urisNamed(other, QStringLiteral("Zoe Other")).isEmpty());
    const QString targetUri = urisNamed(file, target).constFirst();

    const QString person = PersonManager::instance()->mergeContacts({targetUri, uri(web)});
    QVERIFY(!person.isEmpty());
    QVERIFY(Amicor::ApartStore::instance()->markApart(targetUri, {uri(other)}));
    QTRY_COMPARE(m_model->rowCount(m_model->indexForPersonUri(person)), 2);
    // The merged row itself stays through the rewrite: only its members may change.
    const QPersistentModelIndex row = m_model->indexForPersonUri(person);

    if (byRename) {
        const QString aside = path(QLatin1Char('.') + file + QLatin1String(".new"));
        QVERIFY(CardFiles::write(aside, after));
        // std::rename replaces an existing target in one step, where QFile::rename would refuse.
        QCOMPARE(std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path(file)).constData()), 0);
    } else {
        QVERIFY(CardFiles::write(path(file), after));
    }

    if (becomes.isEmpty()) {
        QTRY_VERIFY(!m_monitor->contacts().contains(targetUri));
        QTRY_COMPARE(m_model->rowCount(m_model->indexForPersonUri(person)), 1);
    } else {
        // The URI the user's decisions are stored under names the same human being.
        QTRY_VERIFY(urisNamed(file, becomes).contains(targetUri));
        // Checked ahead of the count, because rowCount() of an invalid index counts the top rows
        // instead of the members.
        QTRY_VERIFY(m_model->indexForPersonUri(person).isValid());
        QTRY_COMPARE(m_model->rowCount(m_model->indexForPersonUri(person)), 2);
    }
    QVERIFY(row.isValid());
    QCOMPARE(row.data(PersonsModel::PersonUriRole).toString(), person);
    // The stored merge keeps both URIs even when the card is gone and the row shows one member.
    QCOMPARE(PersonManager::instance()->contactsForPersonUri(person).size(), 2);
    QVERIFY(Amicor::ApartStore::instance()->isApart(targetUri, uri(other)));

    // No other card took the merged card's place, and none shows twice.
    const QStringList shown = shownContacts();
    QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()).size(), shown.size());
    const QStringList now = m_monitor->contacts().keys();
    const QStringList merged = PersonManager::instance()->contactsForPersonUri(person);
    for (const QString &contact : now) {
        if (contact != targetUri && contact.startsWith(uri(file)))
            QVERIFY2(!merged.contains(contact), qPrintable(contact));
    }
    // Only the merge is undone. The files and the apart mark stay, under names no other row uses.
    QVERIFY2(PersonManager::instance()->unmergeContact(person), "clean up for the next row");
}

void VCardIdentityTest::editKeepsTheCardAsWritten()
{
    // A phone's export: quoted-printable text and lines no editor shows, beside other cards.
    const QByteArray kept = card("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg\r\n"
                                 "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg M=C3=BCller\r\n"
                                 "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Jogi;1;;;;;;;;;;;;;\r\n"
                                 "TEL;CELL:0170 5550001\r\n");
    // The card stands between two others, so a write that disturbs either neighbour shows up.
    QVERIFY(CardFiles::write(path(QStringLiteral("export.vcf")), aaron + kept + kai));
    QTRY_COMPARE(urisNamed(QStringLiteral("export.vcf"), QStringLiteral("Jörg Müller")).size(), 1);
    const QString uri = urisNamed(QStringLiteral("export.vcf"), QStringLiteral("Jörg Müller")).constFirst();
    const AbstractContact::Ptr contact = m_monitor->contacts().value(uri);
    QCOMPARE(contact->propertyValue(AbstractContact::VCardTextProperty).toByteArray(), kept);

    Amicor::ContactCard edited = Amicor::ContactCard::fromContact(contact);
    // Without an edit the text has to come back byte for byte. Any later difference is then due to
    // the note alone.
    QCOMPARE(edited.toVCard(), kept);
    edited.setNote(QStringLiteral("ruft abends an"));
    auto *editable = dynamic_cast<Amicor::AbstractEditableContact *>(contact.data());
    QVERIFY(editable);
    QVERIFY(editable->setPropertyValue(AbstractContact::VCardProperty, edited.toVCard()));

    // Only the note is new; the card's other lines and the other cards stay as written.
    QByteArray expected = kept;
    // The note is expected as the last line before END:VCARD, with all other bytes unmoved.
    expected.insert(expected.indexOf("END:VCARD"), "NOTE:ruft abends an\r\n");
    QFile file(path(QStringLiteral("export.vcf")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read without waiting: the file has to be complete when setPropertyValue() returns.
    QCOMPARE(file.readAll(), aaron + expected + kai);
    // The monitor may follow later, so this waits, and the contact must still be found under its
    // old URI.
    QTRY_COMPARE(m_monitor->contacts().value(uri)->propertyValue(AbstractContact::VCardTextProperty).toByteArray(), expected);
}

QTEST_MAIN(VCardIdentityTest)

#include "tst_vcardidentity.moc"
