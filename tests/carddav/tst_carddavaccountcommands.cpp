// SPDX-License-Identifier: LGPL-2.1-or-later
// amicor-people's account commands run as a user runs them, against a radicale server
// started here: one script of commands, each row one call with its input and what it
// must print. The rows run in order on one data folder.

#include "radicaleserver.h"

#include <carddavaccount.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// Drives the amicor-people program as a separate process against a live radicale server, with a
// table of command lines as the script. initTestCase() fills the server with two address books and
// writes the input files, script_data() lists the calls with what each must print, and script()
// runs one row. Accounts, caches and the server's state carry over from row to row, so a row may
// depend on what the rows before it added, deleted or stopped. Rows therefore can't be reordered
// or run singly without checking what they build on.
class TestCardDavAccountCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void script_data();
    void script();

private:
    // Shared by the rows: once a row stops it, it stays down until a later row restarts it on the
    // same port and storage, so its URL and the account's id stay valid.
    RadicaleServer m_server;
    // Given to each call as --data-dir, so that one run of the tool finds the accounts and cached
    // contacts the previous run left.
    QTemporaryDir m_data;
    QTemporaryDir m_input; // the cards given to add, outside the data folder
    // The id the tool is expected to print, worked out here from the same URL and user name rather
    // than read from its output.
    QString m_accountId;
};

void TestCardDavAccountCommands::initTestCase()
{
    // A skip in initTestCase() makes Qt Test leave out the script too, so without radicale no row
    // runs.
    if (const QString missing = RadicaleServer::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(m_server.start());
    // A second, empty book beside contacts: it gives the default book somewhere to point other
    // than contacts, and makes a failing sync report two lines.
    QVERIFY(m_server.makeAddressBook(QStringLiteral("/alice/other/")));
    QVERIFY(m_server.addCards(QStringLiteral("/alice/contacts/"),
                              {makeCard(QStringLiteral("ada"), QStringLiteral("Ada"), QStringLiteral("Lovelace"), QStringLiteral("ada@example.org")),
                               makeCard(QStringLiteral("alan"), QStringLiteral("Alan"), QStringLiteral("Turing"))}));
    m_accountId = Amicor::CardDavAccount(m_server.url(), QString::fromLatin1(RadicaleServer::userName)).id();
    // Both files are written out when their QFile objects go at the end of this function, which is
    // before the first row hands their paths to the tool.
    QFile card(m_input.filePath(QStringLiteral("grace.vcf")));
    QVERIFY(card.open(QIODevice::WriteOnly));
    card.write(makeCard(QStringLiteral("grace"), QStringLiteral("Grace"), QStringLiteral("Hopper")));
    QFile secret(m_input.filePath(QStringLiteral("secret")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write(QByteArray(RadicaleServer::password) + '\n');
}

// Patterns are searched for, not matched whole: "^" and "$" tie them to the start and end of the
// entire output, and one without them may match anywhere. Placeholders in braces are filled in by
// script(), in arguments and patterns alike.
void TestCardDavAccountCommands::script_data()
{
    QTest::addColumn<QString>("server"); // "stop", "restart" or empty: done before the command
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a pattern the standard output must match
    QTest::addColumn<QString>("err"); // a pattern standard error must match; empty: nothing on it

    const QByteArray right = QByteArray(RadicaleServer::password) + '\n';
    const QString url = QStringLiteral("{url}");
    const QString user = QString::fromLatin1(RadicaleServer::userName);
    const QString noStore = QStringLiteral("no secret store is running");
    // Empty input means the tool meets the end of its standard input at once.
    QTest::newRow("add without a password") << QString() << QStringList{"account", "add", url, user} << QByteArray()
                                            << 1 << "^$" << "no password given";
    QTest::newRow("add with a wrong password") << QString() << QStringList{"account", "add", url, user} << QByteArray("nope\n")
                                               << 1 << "^$" << "cannot add the account: .*401";
    // Succeeds and still writes to standard error: with no secret store the password is not kept,
    // which is why later rows that talk to the server pass it on standard input again.
    QTest::newRow("add: discovery and first sync") << QString() << QStringList{"account", "add", url, user} << right << 0
                                                   << "^{id}\talice\t[^\n]*/alice/contacts/[^\n]*\n$" << noStore;
    // No default was chosen yet, so the fourth field may be either book; the last field must
    // include contacts.
    QTest::newRow("account list") << QString() << QStringList{"account", "list"} << QByteArray() << 0
                                  << "^{id}\talice\t[^\t]*\t[^\t]*/alice/[a-z]+/\t[^\n]*/alice/contacts/[^\n]*\n$" << QString();
    QTest::newRow("account list in JSON") << QString() << QStringList{"--json", "account", "list"} << QByteArray() << 0
                                          << "\"accounts\": \\[\\s*\\{\\s*\"addressBooks\": \\[[^\\]]*\"[^\"]*/alice/contacts/\"[^\\]]*\\],\\s*"
                                             "\"defaultAddressBook\": \"[^\"]*/alice/[a-z]+/\",\\s*\"id\": \"{id}\","
                                          << QString();
    // The default book: where add, new and add-email put new cards without --book.
    QTest::newRow("default book") << QString() << QStringList{"account", "default", "/alice/other/"} << QByteArray() << 0
                                  << "^{id}\talice\t[^\t]*\t[^\t]*/alice/other/\t" << QString();
    QTest::newRow("default book no account syncs") << QString() << QStringList{"account", "default", "/alice/nope/"} << QByteArray() << 1
                                                   << "^$" << "no CardDAV account syncs the address book \"/alice/nope/\"";
    QTest::newRow("default book in the vCard folder") << QString() << QStringList{"account", "default", "vcard"} << QByteArray() << 1
                                                      << "^$" << "the default book is one of a CardDAV account's";
    // The card's UID is "grace", but the new name must consist of hex digits and dashes, so a file
    // called grace.vcf would fail the pattern.
    QTest::newRow("add goes to the default book") << QString() << QStringList{"add", "{card}"} << right << 0
                                                  << "^carddav://{id}/alice/other/[-0-9a-f]+\\.vcf\n$" << QString();
    QTest::newRow("new goes to the default book") << QString() << QStringList{"new", "--name", "Nadia Haddad"} << right << 0
                                                  << "^carddav://{id}/alice/other/[-0-9a-f]+\\.vcf\n$" << QString();
    // Empty input here: a card that goes to the local folder needs no password, unlike the two
    // rows above.
    QTest::newRow("new into the vCard folder") << QString() << QStringList{"new", "--book", "vcard", "--name", "Nadia Haddad"} << QByteArray() << 0
                                               << "^vcard:/[^\n]*/amicorvcard/own/[^\n]+\n$" << QString();
    QTest::newRow("add to the vCard folder by name") << QString() << QStringList{"add", "--book", "vcard", "{card}"} << QByteArray() << 0
                                                     << "^vcard:/[^\n]*/amicorvcard/own/[^\n]+\n$" << QString();
    QTest::newRow("list shows the server's contacts") << QString() << QStringList{"list"} << QByteArray() << 0
                                                      << "carddav://{id}/alice/contacts/ada.vcf\tAda Lovelace\tada@example.org\t1" << QString();
    QTest::newRow("list offline, from the cache") << "stop" << QStringList{"list"} << QByteArray() << 0
                                                  << "Alan Turing" << QString();
    // The server is still down from the row before. The account syncs two books, so exactly two
    // failure lines are expected; fill() leaves the "{2}" alone, as it is none of its
    // placeholders.
    QTest::newRow("sync with the server gone") << QString() << QStringList{"account", "sync"} << right << 1
                                               << "^$" << "^(amicor-people: alice at [^\n]*: the server can't be reached at [^\n]*\n){2}$";
    QTest::newRow("sync with a wrong password") << "restart" << QStringList{"account", "sync"} << QByteArray("nope\n") << 1
                                                << "^$" << "^(amicor-people: alice at [^\n]*\\(401\\)[^\n]*\n){2}$";
    QTest::newRow("sync") << QString() << QStringList{"account", "sync"} << right << 0 << "^{id}\n$" << QString();
    // Appending the path directly relies on the server's root URL ending in a slash.
    QTest::newRow("the same book again") << QString() << QStringList{"account", "add", url + "alice/contacts/", user} << right << 1
                                         << "^$" << "the address book .*/alice/contacts/ is synced by the account {id} already";
    // Writing to the server: the tool waits for its answer and says what it was.
    QTest::newRow("add to a book") << QString() << QStringList{"add", "--book", "/alice/contacts/", "{card}"} << right << 0
                                   << "^carddav://{id}/alice/contacts/[-0-9a-f]+\\.vcf\n$" << QString();
    QTest::newRow("add to a book no account syncs") << QString() << QStringList{"add", "--book", "/alice/nope/", "{card}"} << right << 1
                                                    << "^$" << "no CardDAV account syncs the address book \"/alice/nope/\"";
    // This attempt and the next must fail and leave Alan's card in place, or the delete that
    // follows them would have nothing to remove.
    QTest::newRow("delete with the server gone") << "stop" << QStringList{"delete", "--yes", "carddav://{id}/alice/contacts/alan.vcf"}
                                                 << right << 1 << "^$" << "\"carddav://{id}/alice/contacts/alan.vcf\" was not deleted: .*can't be reached";
    QTest::newRow("delete without a password") << "restart" << QStringList{"delete", "--yes", "carddav://{id}/alice/contacts/alan.vcf"}
                                               << QByteArray() << 1 << "^$" << "was not deleted: needs a password \\(" + noStore;
    QTest::newRow("delete") << QString() << QStringList{"delete", "--yes", "carddav://{id}/alice/contacts/alan.vcf"} << right << 0
                            << "^carddav://{id}/alice/contacts/alan.vcf\n$" << QString();
    // The lookahead rejects the output if Alan appears anywhere in it; [\s\S] is used because a
    // dot does not match line breaks. Grace is there from the add rows above.
    QTest::newRow("list after the delete") << QString() << QStringList{"list"} << QByteArray() << 0
                                           << "^(?![\\s\\S]*Alan Turing)[\\s\\S]*Grace Hopper" << QString();
    QTest::newRow("remove an unknown account") << QString() << QStringList{"account", "remove", "nope"} << QByteArray() << 1
                                               << "^$" << "no account \"nope\"";
    // Exit code 2 stands for a call with the wrong arguments, as opposed to 1 for a command that
    // was understood but failed.
    QTest::newRow("wrong arguments") << QString() << QStringList{"account", "add", url} << QByteArray() << 2
                                     << "^$" << "wrong arguments for \"account add\" \\(account add URL USER\\)";
    // Removing asks, as every command that deletes much: off a terminal it needs --yes.
    QTest::newRow("remove without --yes off a terminal") << QString() << QStringList{"account", "remove", "{id}"} << QByteArray() << 1
                                                         << "^$" << "this asks first \\(\"Remove the account {id} \\(alice at [^)]*\\) and its cached contacts\\?"
                                                                    "[^\n]*give --yes to go ahead\nNothing removed.\n$";
    QTest::newRow("remove") << QString() << QStringList{"account", "remove", "--yes", "{id}"} << QByteArray() << 0 << "^{id}\n$" << QString();
    // An empty list is no error: exit code 0, nothing on standard output, and the hint on standard
    // error.
    QTest::newRow("list after the removal") << QString() << QStringList{"account", "list"} << QByteArray() << 0
                                            << "^$" << "^No CardDAV accounts; add one with \"amicor-people account add URL USER\".\n$";
    // Without a secret store: the password from a command of the user's, run without a shell.
    QTest::newRow("add with a failing password command") << QString() << QStringList{"account", "add", "--password-command", "false", url, user}
                                                         << QByteArray() << 1 << "^$" << "the password command \"false\" failed";
    // The quotes keep a path with spaces one argument. Standard error must be empty this time:
    // with a password command, the missing secret store is not mentioned.
    QTest::newRow("add with a password command") << QString()
                                                  << QStringList{"account", "add", "--password-command", "cat \"{secret}\"", url, user}
                                                  << QByteArray() << 0 << "^{id}\talice\t" << QString();
    // Neither input nor option supplies the password, so this passes only if the account remembers
    // its command.
    QTest::newRow("sync with the password command") << QString() << QStringList{"account", "sync"} << QByteArray() << 0 << "^{id}\n$" << QString();
    QTest::newRow("remove again") << QString() << QStringList{"account", "remove", "--yes", "{id}"} << QByteArray() << 0 << "^{id}\n$" << QString();
}

// Runs one row: brings the server into the wanted state, fills in the placeholders, runs the tool
// to its end, then checks exit code, standard output and standard error in that order. The first
// failed check ends the row, but the rows after it still run.
void TestCardDavAccountCommands::script()
{
    QFETCH(QString, server);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    if (server == QLatin1String("stop"))
        m_server.stop();
    else if (server == QLatin1String("restart"))
        QVERIFY(m_server.restart());

    // Takes its text by value because replace() changes the string in place; the row's own
    // patterns stay as they were.
    const auto fill = [this](QString text) {
        return text.replace(QLatin1String("{url}"), m_server.url().toString())
            .replace(QLatin1String("{id}"), m_accountId)
            .replace(QLatin1String("{card}"), m_input.filePath(QStringLiteral("grace.vcf")))
            .replace(QLatin1String("{secret}"), m_input.filePath(QStringLiteral("secret")));
    };
    for (QString &arg : args)
        arg = fill(arg);
    QProcess tool;
    // The program to test is named by the environment variable AMICOR_PEOPLE; if it is unset,
    // nothing starts and the next check fails.
    tool.start(qEnvironmentVariable("AMICOR_PEOPLE"), QStringList{QStringLiteral("--data-dir"), m_data.path()} + args);
    QVERIFY(tool.waitForStarted());
    tool.write(input);
    // Marks the end of the input once the password is written. Without it, a tool still reading
    // would wait until the time limit below, as in the rows with empty input.
    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished(30000));
    const QString stdOut = QString::fromUtf8(tool.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(tool.exitCode() == exitCode, qPrintable(stdErr));
    QVERIFY2(QRegularExpression(fill(out)).match(stdOut).hasMatch(), qPrintable(stdOut));
    // Handled apart because an empty pattern matches any text, and would let unexpected messages
    // through.
    if (err.isEmpty())
        QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
    else
        QVERIFY2(QRegularExpression(fill(err)).match(stdErr).hasMatch(), qPrintable(stdErr));

    // The password is never written down.
    QFile accounts(m_data.path() + QLatin1String("/amicorcarddav/accounts.conf"));
    // Checked after each row that got this far. The file need not exist yet, as before the first
    // successful add, and then there is nothing to look at.
    if (accounts.open(QIODevice::ReadOnly))
        QVERIFY(!accounts.readAll().contains(RadicaleServer::password));
}

QTEST_GUILESS_MAIN(TestCardDavAccountCommands)
#include "tst_carddavaccountcommands.moc"
