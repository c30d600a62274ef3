// SPDX-License-Identifier: LGPL-2.1-or-later
// amicor-people writing to CardDAV books as a user runs it, against a radicale server
// started here: cards moved and copied between the vCard folder and two books with their
// bytes and merges, writes the server refuses, and edits in a scripted $EDITOR that reach
// the server, meet a change made there, or find it gone. The functions run in order on
// one data folder and account.

#include "radicaleserver.h"

#include <carddavaccount.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace
{
// The exit code stays -1 when the tool can't be started, runs out of time or crashes, so a check
// for 0 or 1 also proves that the tool ended by itself.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // Output that isn't a JSON object gives an empty object. Lookups chained on it then yield
    // empty values instead of failing, so callers must check what they got, such as a size.
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

// A card as phones write them: lines this system doesn't interpret, which a move must keep.
QByteArray richCard(const QString &uid, const QString &name, const QString &email)
{
    // The family name is everything after the first space and the given name what precedes it:
    // "Ada Lovelace" becomes "N:Lovelace;Ada;;;". The lines end in CRLF, which propertiesOf()
    // splits on.
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid.toUtf8() + "\r\nFN:" + name.toUtf8() + "\r\nN:" + name.section(u' ', 1).toUtf8()
        + ';' + name.section(u' ', 0, 0).toUtf8() + ";;;\r\nEMAIL;TYPE=HOME:" + email.toUtf8()
        + "\r\nitem1.X-ABLabel:_$!<Friend>!$_\r\nX-PHONE-APP-ID:7f3a\r\nEND:VCARD\r\n";
}
// The properties of \a card, each line with its name in upper case, sorted: a server may
// write a card it took in its own order and case, and still hold every line of it.
QStringList propertiesOf(const QByteArray &card)
{
    // Splitting at CRLF makes each physical line one entry.
    QStringList lines = QString::fromUtf8(card).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (QString &line : lines) {
        // Everything before the first colon goes to upper case, group and parameters included,
        // while the value keeps its case: "item1.X-ABLabel:_$!<Friend>!$_" becomes
        // "ITEM1.X-ABLABEL:_$!<Friend>!$_".
        const qsizetype colon = line.indexOf(u':');
        line = line.left(colon).toUpper() + line.mid(colon);
    }
    // Sorting hides a different order but keeps repeated lines, so a property lost or written
    // twice still makes two cards differ.
    lines.sort();
    return lines;
}
} // namespace

// Qt Test runs the slots in the order they are declared, and each builds on what the earlier ones
// left: the account, the merged person, the place of the moved card and the books still on the
// server. A slot moved or run by itself finds another state.
class TestCardDavToolWrites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void moveFromTheFolderKeepsBytesAndMerge();
    void moveBetweenBooks();
    void moveBackToTheFolder();
    void copyJoinsThePersonAndTakesAFreshUidWhereNeeded();
    void refusedWriteKeepsTheSource_data();
    void refusedWriteKeepsTheSource();
    void moveAsksOnATerminalOnly();
    void editReachesTheServer();
    void editMeetingAServerChangeIsReported();
    void editWithTheServerGoneIsReported();

private:
    Run run(const QStringList &args, const QByteArray &input = {}) const;
    // A name may hold a subfolder, as "work/anna.vcf" does; writeFile() creates it.
    QString cardFile(const QString &name) const { return m_data.path() + QLatin1String("/amicorvcard/") + name; }
    QByteArray fileText(const QString &path) const;
    bool writeFile(const QString &path, const QByteArray &text) const;
    // The single line of a listing that moved or copied one card: its new URI.
    static QString movedTo(const Run &result);
    // The href on the server of a carddav:// contact URI.
    static QString hrefOf(const QString &uri) { return QLatin1Char('/') + uri.section(u'/', 3); }
    // The contact URIs of the person \a term names.
    QStringList contactsOf(const QString &term) const;
    void setEditor(const QByteArray &body);

    RadicaleServer m_server;
    QTemporaryDir m_data;
    QTemporaryDir m_scratch; // the password file, the editor, the files kept of failed edits
    QString m_id;
    // Printed by the merge in initTestCase(). The moves look the person up by it afterwards, so it
    // has to stay valid while the person's cards change their URIs.
    QString m_personUri;
    QString m_annaWork; // where Anna's work card is now
    // The card's text as first written to the folder; each of the three moves is compared with it.
    QString m_annaBytes;
};

// Runs the program named by AMICOR_PEOPLE to its end on this test's own data folder. On failure
// the result is returned as it stands at that point, with an exit code of -1 and no output.
Run TestCardDavToolWrites::run(const QStringList &args, const QByteArray &input) const
{
    QProcess tool;
    // Taken afresh for each run, so a VISUAL that setEditor() has just put into this process
    // reaches the tool and the editor it starts.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Temporary files the tool leaves behind, such as the user's version after a failed edit, land
    // in the scratch folder and go with it.
    environment.insert(QStringLiteral("TMPDIR"), m_scratch.path());
    tool.setProcessEnvironment(environment);
    tool.start(qEnvironmentVariable("AMICOR_PEOPLE"), QStringList{QStringLiteral("--data-dir"), m_data.path()} + args);
    Run result;
    if (!tool.waitForStarted())
        return result;
    tool.write(input);
    // The tool sees the end of its input instead of waiting for more. Its standard input is a pipe
    // and not a terminal, which moveAsksOnATerminalOnly() depends on.
    tool.closeWriteChannel();
    if (!tool.waitForFinished(60000)) {
        // The second wait lets the killed process end before the QProcess is destroyed.
        tool.kill();
        tool.waitForFinished();
        return result;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    result.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    result.out = tool.readAllStandardOutput();
    result.err = tool.readAllStandardError();
    return result;
}

QByteArray TestCardDavToolWrites::fileText(const QString &path) const
{
    // A file that can't be opened reads as empty, the same as an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TestCardDavToolWrites::writeFile(const QString &path, const QByteArray &text) const
{
    // The parent folders have to exist first, because opening a QFile for writing doesn't create
    // them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QString TestCardDavToolWrites::movedTo(const Run &result)
{
    // Each line is the old URI, a tab and the new URI, and the second field is taken. More than
    // one line, or a line without a tab, gives an empty string, which the callers' prefix or
    // content checks then reject.
    const QList<QByteArray> lines = result.out.trimmed().split('\n');
    return lines.size() == 1 ? QString::fromUtf8(lines.constFirst().split('\t').value(1)) : QString();
}

QStringList TestCardDavToolWrites::contactsOf(const QString &term) const
{
    // Asks the tool itself, in a new process, so the answer comes from what is stored and not from
    // any state of this test. If the person isn't found in the output, the list is empty.
    const QJsonArray contacts = run({QStringLiteral("--json"), QStringLiteral("show"), term}).json().value(QLatin1String("person")).toObject().value(QLatin1String("contacts")).toArray();
    QStringList uris;
    for (const QJsonValue &contact : contacts)
        uris.append(contact.toObject().value(QLatin1String("uri")).toString());
    // The sorted order lets a test write down the expected list: "carddav:" URIs come before
    // "vcard:" ones.
    uris.sort();
    return uris;
}

void TestCardDavToolWrites::setEditor(const QByteArray &body)
{
    const QString script = m_scratch.filePath(QStringLiteral("editor.sh"));
    QVERIFY(writeFile(script, "#!/bin/sh\n" + body + "\n"));
    // The script is started as a program, so it needs the execute permission, which a newly
    // written file lacks.
    QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("VISUAL", script.toLocal8Bit());
}

void TestCardDavToolWrites::initTestCase()
{
    // A skip in initTestCase() skips all the test functions, so none of them has to check for the
    // server program.
    if (const QString missing = RadicaleServer::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(m_server.start());
    // The edit tests later address this card as /alice/contacts/ada.vcf.
    QVERIFY(m_server.addCards(QStringLiteral("/alice/contacts/"), {richCard(QStringLiteral("ada"), QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.org"))}));
    // An empty second book: moveBetweenBooks() moves a card into it, and
    // refusedWriteKeepsTheSource() finally deletes it.
    QVERIFY(m_server.makeAddressBook(QStringLiteral("/alice/other/")));
    // Computed from the URL and the user name alone. It has to equal the id the tool gives the
    // account added below, or no URI built from it would match.
    m_id = Amicor::CardDavAccount(m_server.url(), QString::fromLatin1(RadicaleServer::userName)).id();
    const QString secret = m_scratch.filePath(QStringLiteral("secret"));
    QVERIFY(writeFile(secret, QByteArray(RadicaleServer::password) + '\n'));

    // Anna's two cards, one person; and a loose one.
    QVERIFY(writeFile(cardFile(QStringLiteral("anna-home.vcf")), richCard(QStringLiteral("anna-home"), QStringLiteral("Anna Berg"), QStringLiteral("anna@home.example"))));
    m_annaBytes = QString::fromUtf8(richCard(QStringLiteral("anna-work"), QStringLiteral("Anna Berg"), QStringLiteral("anna@work.example")));
    m_annaWork = QStringLiteral("vcard:/") + cardFile(QStringLiteral("work/anna.vcf"));
    QVERIFY(writeFile(cardFile(QStringLiteral("work/anna.vcf")), m_annaBytes.toUtf8()));
    QVERIFY(writeFile(cardFile(QStringLiteral("lone.vcf")), richCard(QStringLiteral("lone"), QStringLiteral("Lena Einzel"), QStringLiteral("lena@example.org"))));

    // The tool gets a command that prints the password, not the password itself. The path is
    // quoted because the command is one string.
    const Run added = run({QStringLiteral("account"), QStringLiteral("add"), QStringLiteral("--password-command"),
                           QStringLiteral("cat \"%1\"").arg(secret), m_server.url().toString(), QString::fromLatin1(RadicaleServer::userName)});
    QVERIFY2(added.exitCode == 0, added.err.constData());
    // This merge is what the moves must carry along: both cards belong to one person from here on.
    const Run merged = run({QStringLiteral("merge"), cardFile(QStringLiteral("anna-home.vcf")), cardFile(QStringLiteral("work/anna.vcf"))});
    QVERIFY2(merged.exitCode == 0, merged.err.constData());
    m_personUri = QString::fromUtf8(merged.out.trimmed());
    QVERIFY(m_personUri.startsWith(QLatin1String("amicor://")));
}

void TestCardDavToolWrites::moveFromTheFolderKeepsBytesAndMerge()
{
    // The target is given as the book's path on the server. Without --yes the move would be
    // refused, as there is no terminal to ask on.
    const Run moved = run({QStringLiteral("move"), QStringLiteral("--yes"), cardFile(QStringLiteral("work/anna.vcf")), QStringLiteral("--to"), QStringLiteral("/alice/contacts/")});
    QVERIFY2(moved.exitCode == 0, moved.err.constData());
    const QString to = movedTo(moved);
    QVERIFY2(to.startsWith(QStringLiteral("carddav://%1/alice/contacts/").arg(m_id)), moved.out.constData());
    QVERIFY2(moved.out.startsWith(QByteArray(m_annaWork.toUtf8() + "\t")), moved.out.constData());
    QVERIFY(!QFile::exists(cardFile(QStringLiteral("work/anna.vcf"))));
    QCOMPARE(propertiesOf(m_server.getCard(hrefOf(to))), propertiesOf(m_annaBytes.toUtf8()));
    // The person is whole: the card it merged moved with its merge.
    QCOMPARE(contactsOf(m_personUri), (QStringList{to, QStringLiteral("vcard:/") + cardFile(QStringLiteral("anna-home.vcf"))}));
    // The next test starts from the card's new place.
    m_annaWork = to;
}

void TestCardDavToolWrites::moveBetweenBooks()
{
    // The book named as `sources` lists it.
    const Run moved = run({QStringLiteral("move"), QStringLiteral("--yes"), m_annaWork, QStringLiteral("--to"), QStringLiteral("carddav://%1/alice/other").arg(m_id)});
    QVERIFY2(moved.exitCode == 0, moved.err.constData());
    const QString to = movedTo(moved);
    QVERIFY2(to.startsWith(QStringLiteral("carddav://%1/alice/other/").arg(m_id)), moved.out.constData());
    int status = 0;
    // m_annaWork still holds the old URI here, so the 404 shows that the card has left the first
    // book and was not just copied.
    m_server.getCard(hrefOf(m_annaWork), &status);
    QCOMPARE(status, 404);
    QCOMPARE(propertiesOf(m_server.getCard(hrefOf(to))), propertiesOf(m_annaBytes.toUtf8()));
    QCOMPARE(contactsOf(m_personUri).size(), 2);
    QVERIFY(contactsOf(m_personUri).contains(to));
    m_annaWork = to;
}

void TestCardDavToolWrites::moveBackToTheFolder()
{
    const Run moved = run({QStringLiteral("move"), QStringLiteral("--yes"), m_annaWork, QStringLiteral("--to"), QStringLiteral("vcard")});
    QVERIFY2(moved.exitCode == 0, moved.err.constData());
    const QString to = movedTo(moved);
    // A card's file path follows the seven characters of "vcard:/", so mid(7) below gives the
    // absolute path of the new file.
    QVERIFY2(to.startsWith(QStringLiteral("vcard:/") + cardFile(QStringLiteral("own/"))), moved.out.constData());
    int status = 0;
    m_server.getCard(hrefOf(m_annaWork), &status);
    QCOMPARE(status, 404);
    // Byte for byte the card that left the folder two moves ago.
    QCOMPARE(QString::fromUtf8(fileText(to.mid(7))), m_annaBytes);
    QVERIFY(contactsOf(m_personUri).contains(to));
    m_annaWork = to;
}

void TestCardDavToolWrites::copyJoinsThePersonAndTakesAFreshUidWhereNeeded()
{
    const QString lone = cardFile(QStringLiteral("lone.vcf"));
    // Read before the first copy, as the reference for the copies and for the source, which must
    // stay untouched.
    const QByteArray bytes = fileText(lone);
    const Run first = run({QStringLiteral("copy"), lone, QStringLiteral("--to"), QStringLiteral("/alice/contacts/")});
    QVERIFY2(first.exitCode == 0, first.err.constData());
    const QString copy = movedTo(first);
    QCOMPARE(propertiesOf(m_server.getCard(hrefOf(copy))), propertiesOf(bytes));
    QCOMPARE(fileText(lone), bytes);
    // The book holds that UID now: a second copy gets one of its own, and nothing else changes.
    const Run second = run({QStringLiteral("--json"), QStringLiteral("copy"), lone, QStringLiteral("--to"), QStringLiteral("/alice/contacts/")});
    QVERIFY2(second.exitCode == 0, second.err.constData());
    const QJsonArray copied = second.json().value(QLatin1String("copied")).toArray();
    QCOMPARE(copied.size(), 1);
    QCOMPARE(copied.at(0).toObject().keys(), (QStringList{QStringLiteral("from"), QStringLiteral("to")}));
    QCOMPARE(copied.at(0).toObject().value(QLatin1String("from")).toString(), QStringLiteral("vcard:/") + lone);
    const QByteArray again = m_server.getCard(hrefOf(copied.at(0).toObject().value(QLatin1String("to")).toString()));
    // The line end is part of the search, so a fresh UID that merely begins with "lone" would not
    // count as the old one.
    QVERIFY(!again.contains("UID:lone\r\n"));
    QVERIFY(again.contains("UID:"));
    // The fresh UID is put back to "lone" up to the line end; after that every other property must
    // equal the source's.
    QCOMPARE(propertiesOf(QString::fromUtf8(again).replace(QRegularExpression(QStringLiteral("UID:[^\r]*")), QStringLiteral("UID:lone")).toUtf8()),
             propertiesOf(bytes));
    // Three cards of one human being: one person.
    QCOMPARE(contactsOf(QStringLiteral("Lena Einzel")).size(), 3);
}

void TestCardDavToolWrites::refusedWriteKeepsTheSource_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    // This row has to come first: it restarts the server afterwards, while the next row deletes
    // the book for good.
    QTest::newRow("server stopped") << "stop" << "can't be reached";
    QTest::newRow("book deleted on the server") << "delete book" << "was not moved to";
}

void TestCardDavToolWrites::refusedWriteKeepsTheSource()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    const QString anna = cardFile(QStringLiteral("anna-home.vcf"));
    const QByteArray bytes = fileText(anna);
    if (fault == QLatin1String("stop"))
        m_server.stop();
    else
        QVERIFY(QList<int>({200, 204}).contains(m_server.request("DELETE", QStringLiteral("/alice/other/"))));
    const Run moved = run({QStringLiteral("move"), QStringLiteral("--yes"), anna, QStringLiteral("--to"), QStringLiteral("/alice/other/")});
    // Restarted before any check, because a failing check leaves the function at once and the
    // later tests would find no server.
    if (fault == QLatin1String("stop"))
        QVERIFY(m_server.restart());
    QCOMPARE(moved.exitCode, 1);
    QVERIFY2(moved.err.contains(error.toUtf8()), moved.err.constData());
    // Nothing may be listed as moved when the write failed.
    QVERIFY2(moved.out.isEmpty(), moved.out.constData());
    QCOMPARE(fileText(anna), bytes);
    QVERIFY(contactsOf(m_personUri).contains(QStringLiteral("vcard:/") + anna));
}

void TestCardDavToolWrites::moveAsksOnATerminalOnly()
{
    // Off a terminal nobody can answer: nothing moves without --yes.
    const Run moved = run({QStringLiteral("move"), cardFile(QStringLiteral("lone.vcf")), QStringLiteral("--to"), QStringLiteral("/alice/contacts/")});
    QCOMPARE(moved.exitCode, 1);
    // The refusal quotes the question that a terminal would have shown, with the name of the
    // card's person.
    QVERIFY2(moved.err.contains("this asks first (\"Move the card of \"Lena Einzel\""), moved.err.constData());
    QVERIFY(QFile::exists(cardFile(QStringLiteral("lone.vcf"))));
}

void TestCardDavToolWrites::editReachesTheServer()
{
    const QString ada = QStringLiteral("carddav://%1/alice/contacts/ada.vcf").arg(m_id);
    // The tool passes the file to edit as the first argument. Only its "Name: " line is replaced,
    // and the new name must arrive on the server as FN.
    setEditor("sed -i 's/^Name: .*/Name: Ada King/' \"$1\"");
    const Run edited = run({QStringLiteral("edit"), ada});
    QVERIFY2(edited.exitCode == 0, edited.err.constData());
    QCOMPARE(edited.out.trimmed(), ada.toUtf8());
    const QByteArray card = m_server.getCard(QStringLiteral("/alice/contacts/ada.vcf"));
    QVERIFY2(card.contains("FN:Ada King\r\n"), card.constData());
    // Every line the template doesn't show stays.
    QVERIFY(propertiesOf(card).contains(QStringLiteral("ITEM1.X-ABLABEL:_$!<Friend>!$_")));
    QVERIFY(propertiesOf(card).contains(QStringLiteral("X-PHONE-APP-ID:7f3a")));
}

void TestCardDavToolWrites::editMeetingAServerChangeIsReported()
{
    // While the user edits the name, another client changes it on the server.
    const QString theirs = m_scratch.filePath(QStringLiteral("theirs.vcf"));
    // It has the same UID and email address but another name, so both sides change the same
    // property and the two edits can't simply be joined.
    QVERIFY(writeFile(theirs, richCard(QStringLiteral("ada"), QStringLiteral("Ada Byron"), QStringLiteral("ada@example.org"))));
    // The Python code stands in single quotes for the shell, and the URL and the file follow as
    // its arguments. The request has no If-Match header, so it replaces the card whatever its
    // version. The two-argument arg() fills both places at once, so a percent sign in the URL is
    // not taken for a placeholder.
    const QString put = QStringLiteral(
        "python3 -c 'import base64, sys, urllib.request; urllib.request.urlopen(urllib.request.Request(sys.argv[1], "
        "data=open(sys.argv[2], \"rb\").read(), method=\"PUT\", headers={\"Content-Type\": \"text/vcard\", "
        "\"Authorization\": \"Basic \" + base64.b64encode(b\"alice:wonderland\").decode()}))' %1 %2")
        .arg(m_server.url(QStringLiteral("/alice/contacts/ada.vcf")).toString(), theirs);
    // Both commands run before the editor exits: the tool has already handed out the old version,
    // and the server's card is newer by the time the edit is written.
    setEditor("sed -i 's/^Name: .*/Name: Ada Countess/' \"$1\"\n" + put.toUtf8());
    const Run edited = run({QStringLiteral("edit"), QStringLiteral("carddav://%1/alice/contacts/ada.vcf").arg(m_id)});
    QCOMPARE(edited.exitCode, 1);
    QVERIFY2(edited.err.contains("was changed on the server too"), edited.err.constData());
    QVERIFY(edited.out.isEmpty());
    // The server's version stays, and the user's is kept beside it as a card of its own.
    QVERIFY(m_server.getCard(QStringLiteral("/alice/contacts/ada.vcf")).contains("FN:Ada Byron\r\n"));
    // The message ends with the copy's URI in parentheses; the pattern allows for the newline
    // after it.
    const QRegularExpressionMatch copy = QRegularExpression(QStringLiteral("\\((carddav://[^)]+)\\)\\s*$")).match(QString::fromUtf8(edited.err));
    QVERIFY2(copy.hasMatch(), edited.err.constData());
    QVERIFY(m_server.getCard(hrefOf(copy.captured(1))).contains("FN:Ada Countess\r\n"));
}

void TestCardDavToolWrites::editWithTheServerGoneIsReported()
{
    setEditor("sed -i 's/^Name: .*/Name: Ada Offline/' \"$1\"");
    // Stopped before the tool starts, so the edit has to open without the server, and only the
    // write can fail.
    m_server.stop();
    const Run edited = run({QStringLiteral("edit"), QStringLiteral("carddav://%1/alice/contacts/ada.vcf").arg(m_id)});
    // Needed by the last check too, which asks the server for the card.
    QVERIFY(m_server.restart());
    QCOMPARE(edited.exitCode, 1);
    QVERIFY2(edited.err.contains("was not written"), edited.err.constData());
    // The edit is not lost with the process.
    const QRegularExpressionMatch kept = QRegularExpression(QStringLiteral("your version is in \"([^\"]+)\"")).match(QString::fromUtf8(edited.err));
    QVERIFY2(kept.hasMatch(), edited.err.constData());
    // The file kept holds a card with its FN line, not the "Name: " template the editor was given.
    QVERIFY(fileText(kept.captured(1)).contains("FN:Ada Offline"));
    QVERIFY(!m_server.getCard(QStringLiteral("/alice/contacts/ada.vcf")).contains("Ada Offline"));
}

QTEST_GUILESS_MAIN(TestCardDavToolWrites)
#include "tst_carddavtoolwrites.moc"
