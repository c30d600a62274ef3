// SPDX-License-Identifier: LGPL-2.1-or-later
#include "accountcommands.h"

#include "addressbook.h"
#include "commandsupport.h"
#include "output.h"
#include "peopletool.h"

#include <carddavaccounts.h>
#include <carddavdiscoveryjob.h>
#include <carddaveditjob.h>
#include <carddavsyncjob.h>

#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

using namespace Amicor;

namespace
{
// The columns of an account row, in the order in which writeAccount() gives its five cells.
const QStringList s_accountHeaders{QStringLiteral("ACCOUNT"), QStringLiteral("USER"), QStringLiteral("SERVER"), QStringLiteral("DEFAULT BOOK"),
                                   QStringLiteral("ADDRESS BOOKS")};

// Runs \a job to its end.
void wait(VxJob *job)
{
    QEventLoop loop;
    QObject::connect(job, &VxJob::finished, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
}

/*
    One line of standard input: on a terminal asked for with \a prompt and without echo,
    otherwise read as it comes (a pipe or a file). Empty at the end of the input.
*/
QString readPassword(const QString &prompt)
{
    // Decides on the prompt and the echo alone; the reading below is the same for a terminal, a
    // pipe and a file.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        // The prompt goes to standard error, which keeps it out of the records on standard output.
        std::fprintf(stderr, "%s", qPrintable(Output::escaped(prompt)));
        std::fflush(stderr);
        // Kept unchanged to restore the terminal after the line is read; the echo is switched off
        // in a copy.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards what was typed before the prompt, so stray keys don't become
        // part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    // Stops right after one newline and leaves the rest in the stream, so that the next call gets
    // the next account's line. c is an int because EOF has to differ from every byte.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line.append(char(c));
    if (terminal) {
        // The Enter that ended the line wasn't echoed, so a newline is written after the settings
        // are restored.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputc('\n', stderr);
    }
    // A file with CRLF line ends would otherwise add a carriage return to the password.
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

QString describe(const CardDavAccount &account)
{
    return QStringLiteral("%1 at %2").arg(account.userName(), account.serverUrl().toString());
}

// Without a secret store or a password command the password comes from the input, one line per account.
void askForPassword(const CardDavAccount &account)
{
    // Each of the three means that no line is taken from the input, so a script that pipes
    // passwords in must supply lines for the remaining accounts alone, in their order.
    if (CardDavAccounts::isSecretStoreAvailable() || !account.passwordCommand().isEmpty() || CardDavAccounts::hasPassword(account.id()))
        return;
    const QString password = readPassword(QStringLiteral("Password for %1: ").arg(describe(account)));
    // An empty line stores nothing, and the caller goes on with the account all the same.
    if (!password.isEmpty())
        CardDavAccounts::setPassword(account.id(), password);
}

QStringList addressBooksOf(const CardDavAccount &account)
{
    QStringList books;
    const QList<QUrl> urls = account.addressBooks();
    for (const QUrl &book : urls)
        books.append(book.toString());
    return books;
}

// One account as a record of the "accounts" listing.
void writeAccount(PeopleTool &tool, const CardDavAccount &account)
{
    // Worked out before the call because the JSON object and the table row both use them.
    const QStringList books = addressBooksOf(account);
    const QString defaultBook = account.defaultAddressBook().toString();
    // Two forms of one account: the first function builds the JSON object, the second the table
    // row. Both capture locals by reference, so they may be called only while this function runs.
    tool.out().record(
        [&] {
            // A missing default book is null here and an empty cell in the table. The books are an
            // array here and one cell, separated by blanks, there.
            return QJsonObject{{QStringLiteral("id"), account.id()}, {QStringLiteral("server"), account.serverUrl().toString()},
                               {QStringLiteral("user"), account.userName()}, {QStringLiteral("addressBooks"), QJsonArray::fromStringList(books)},
                               {QStringLiteral("defaultAddressBook"), defaultBook.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(defaultBook)}};
        },
        [&] { return QStringList{account.id(), account.userName(), account.serverUrl().toString(), defaultBook, books.join(QLatin1Char(' '))}; });
}

/*
    Syncs \a accounts at once and waits for all of them; appends the ids of the accounts
    synced in full to \a synced. With \a rediscover, books that came on the server come
    with it. The failures, one line each.
*/
QStringList syncAll(const QList<CardDavAccount> &accounts, QStringList *synced, bool rediscover = true)
{
    QEventLoop loop;
    // Jobs started and not yet finished; the one that brings it to 0 ends the loop.
    int running = 0;
    // One entry per account in the order given, so that failures are reported in that order
    // whichever job ends first.
    QList<std::pair<QString, QStringList>> results; // account id, its failures
    results.reserve(accounts.size());
    for (const CardDavAccount &account : accounts) {
        auto *job = new CardDavSyncJob(account.id());
        job->setRediscovery(rediscover);
        // The handler keeps the index by value, since the variable is gone by the time a later
        // result arrives.
        const qsizetype slot = results.size();
        results.append({account.id(), {}});
        QObject::connect(job, &VxJob::result, &loop, [&results, slot, job] { results[slot].second = job->failures(); });
        QObject::connect(job, &VxJob::finished, &loop, [&] {
            if (--running == 0)
                loop.quit();
        });
        // Counted before start(): a job that finishes within it then goes from 1 to 0. Counted
        // afterwards it would reach -1 first, and the end would be missed.
        ++running;
        job->start();
    }
    // A job may finish within start(); a quit before exec() would be lost.
    if (running > 0)
        loop.exec();
    QStringList failures;
    // An account with a single failed book adds to the failures and is left out of synced, even if
    // its other books came through.
    for (const auto &[id, failed] : std::as_const(results)) {
        failures += failed;
        if (failed.isEmpty())
            synced->append(id);
    }
    return failures;
}

// syncAll() with each failure written; the exit code.
int sync(const QList<CardDavAccount> &accounts, QStringList *synced)
{
    const QStringList failures = syncAll(accounts, synced);
    for (const QString &failure : failures)
        PeopleTool::fail(failure);
    return failures.isEmpty() ? PeopleTool::Success : PeopleTool::Failure;
}

// Each name is used twice, in the option table of accountCommands() and where addAccount() asks
// for the value; the constants keep the two in step.
const QString s_caFile = QStringLiteral("ca-file");
const QString s_trustFingerprint = QStringLiteral("trust-fingerprint");
const QString s_passwordCommand = QStringLiteral("password-command");

// Checks the options, gets the password, lets the server find the books, and writes the account
// only when all of that has succeeded. An error up to that point leaves the accounts file as it
// was. The first sync comes last and sets the exit code.
int addAccount(PeopleTool &tool, const Invocation &call)
{
    // A bare host name means https: fromUserInput() alone would make it http.
    const QString given = call.arguments.at(0);
    const QUrl url = QUrl::fromUserInput(given.contains(QLatin1String("://")) ? given : QLatin1String("https://") + given);
    const QString user = call.arguments.at(1);
    CardDavAccount wanted(url, user);
    if (call.isSet(s_caFile)) {
        const QFileInfo file(call.value(s_caFile));
        if (!file.isFile() || !file.isReadable())
            return PeopleTool::fail(QStringLiteral("cannot read the CA file \"%1\"").arg(file.filePath()));
        // Stored as an absolute path, because later runs may start in another directory.
        wanted.setCaFile(file.absoluteFilePath());
    }
    if (call.isSet(s_trustFingerprint)) {
        // Brought to one form, lower case without colons, for the checks, the question and the
        // stored value: "AB:CD" becomes "abcd".
        QString fingerprint = call.value(s_trustFingerprint).trimmed().toLower();
        fingerprint.remove(QLatin1Char(':'));
        // fromHex() skips characters that aren't hex digits, so the way back shows them: 62 digits
        // and "zz" have the right length, but return as 62 digits and differ.
        if (fingerprint.size() != 64 || QByteArray::fromHex(fingerprint.toLatin1()).toHex() != fingerprint.toLatin1())
            return PeopleTool::fail(QStringLiteral("\"%1\" is no SHA-256 fingerprint (64 hex digits, colons allowed)").arg(call.value(s_trustFingerprint)));
        // The user vouches for this one certificate instead of an authority: asked, never assumed from a script's habit.
        if (!PeopleTool::confirm(QStringLiteral("Trust the certificate of %1 with the SHA-256 fingerprint %2, which no authority vouches for?")
                                     .arg(url.host(), fingerprint),
                                 call.isSet(CommandOption::yes)))
            return PeopleTool::fail(QStringLiteral("the certificate was not trusted; nothing added"));
        wanted.setTrustedFingerprint(fingerprint);
    }
    // Stays empty when a password command is given, and that is how the end of this function tells
    // the two cases apart.
    QString password;
    if (call.isSet(s_passwordCommand)) {
        // Split as a shell would split words, but run without one: nothing in it is interpreted.
        const QStringList command = QProcess::splitCommand(call.value(s_passwordCommand));
        // A value of nothing but blanks splits into no words, which leaves no program to run.
        if (command.isEmpty())
            return PeopleTool::fail(QStringLiteral("the password command is empty"));
        wanted.setPasswordCommand(command);
    } else {
        // Read before the discovery, which logs in with it. An empty line or the end of the input
        // stops here, before the server is contacted.
        password = readPassword(QStringLiteral("Password for %1 at %2: ").arg(user, url.toString()));
        if (password.isEmpty())
            return PeopleTool::fail(QStringLiteral("no password given on standard input"));
    }

    auto *discovery = new CardDavDiscoveryJob(wanted, password);
    CardDavAccount account;
    QString error;
    // Copies what the steps below need while the job is still there, so that nothing touches the
    // job after wait() returns.
    QObject::connect(discovery, &VxJob::result, [&] {
        account = discovery->account();
        error = discovery->errorString();
    });
    wait(discovery);
    // Validity of the account decides, not an error code; the job's message is used only for the
    // failure.
    if (!account.isValid())
        return PeopleTool::fail(QStringLiteral("cannot add the account: %1").arg(error));
    const QList<QUrl> books = account.addressBooks();
    // An address book belongs to one account at a time. One clash refuses the whole account, and
    // since this runs before the accounts file is written, there is nothing to undo.
    for (const QUrl &book : books) {
        const QString other = CardDavAccounts::accountOfAddressBook(book, account.id());
        if (!other.isEmpty())
            return PeopleTool::fail(QStringLiteral("the address book %1 is synced by the account %2 already; nothing added")
                                        .arg(book.toString(), other));
    }
    if (!CardDavAccounts::addAccount(account))
        return PeopleTool::fail(QStringLiteral("cannot write the accounts file \"%1\"").arg(CardDavAccounts::settingsPath()));
    if (password.isEmpty()) {
        tool.out().beginList(QStringLiteral("accounts"), s_accountHeaders);
        // Listed before the sync, so the user sees the new account and its books even when the
        // first sync fails.
        writeAccount(tool, account);
        QStringList synced;
        return sync({account}, &synced); // the password command gives the password again
    }
    // Has to come before the sync below, which needs the password. It comes after the account is
    // written, so a failed write leaves no password stored for it.
    CardDavAccounts::setPassword(account.id(), password, CardDavAccounts::RememberInSecretStore);
    if (!CardDavAccounts::isSecretStoreAvailable())
        Output::status(QStringLiteral("amicor-people: no secret store is running: the password is not kept, "
                                      "and \"account sync\" asks for it again"));
    tool.out().beginList(QStringLiteral("accounts"), s_accountHeaders);
    writeAccount(tool, account);
    QStringList synced;
    return sync({account}, &synced);
}

int listAccounts(PeopleTool &tool, const Invocation &)
{
    // The list is begun before the accounts are counted, so no accounts gives an empty list with a
    // hint as a status message, and still counts as success.
    tool.out().beginList(QStringLiteral("accounts"), s_accountHeaders);
    const QList<CardDavAccount> accounts = CardDavAccounts::accounts();
    if (accounts.isEmpty())
        Output::status(QStringLiteral("No CardDAV accounts; add one with \"amicor-people account add URL USER\"."));
    for (const CardDavAccount &account : accounts)
        writeAccount(tool, account);
    return PeopleTool::Success;
}

int removeAccount(PeopleTool &tool, const Invocation &call)
{
    const QString id = call.arguments.at(0);
    // Looked up before the question, so that an unknown id is reported at once and the question
    // can name the user and the server.
    const CardDavAccount account = CardDavAccounts::account(id);
    if (!account.isValid())
        return PeopleTool::fail(QStringLiteral("no account \"%1\" (see \"amicor-people account list\")").arg(id));
    if (!PeopleTool::confirm(QStringLiteral("Remove the account %1 (%2) and its cached contacts? The cards on the server stay.").arg(id, describe(account)),
                             call.isSet(CommandOption::yes))) {
        Output::status(QStringLiteral("Nothing removed."));
        // Declining ends with the failure code, which lets a script tell it from a removal.
        return PeopleTool::Failure;
    }
    QString why;
    if (!CardDavAccounts::removeAccount(id, &why))
        return PeopleTool::fail(QStringLiteral("the account \"%1\" could not be removed: %2").arg(id, why));
    tool.out().beginList(QStringLiteral("removed"), {QStringLiteral("REMOVED")});
    tool.out().record([&] { return QJsonValue(id); }, [&] { return QStringList{id}; });
    return PeopleTool::Success;
}

int setDefaultBook(PeopleTool &tool, const Invocation &call)
{
    QString error;
    const AddressBook book = AddressBook::named(call.arguments.at(0), &error);
    if (!book.isValid())
        return PeopleTool::fail(error);
    // The vCard folder is a valid book, so it passes the check above and needs its own refusal: it
    // has no account that could hold the setting.
    if (book.kind() != AddressBook::Kind::CardDav)
        return PeopleTool::fail(QStringLiteral("the default book is one of a CardDAV account's; without an account new contacts go to the vCard folder"));
    // A copy: the new default takes effect once addAccount() has written the account back under
    // its id.
    CardDavAccount account = CardDavAccounts::account(book.accountId());
    account.setDefaultAddressBook(book.url());
    if (!CardDavAccounts::addAccount(account))
        return PeopleTool::fail(QStringLiteral("cannot write the accounts file \"%1\"").arg(CardDavAccounts::settingsPath()));
    // New contacts follow the first account. With accounts A and B, a default set for B is stored,
    // but forNewContacts() still gives A's book, and the user is told so.
    const AddressBook used = AddressBook::forNewContacts();
    if (used.accountId() != account.id())
        Output::status(QStringLiteral("amicor-people: new contacts go to the default book of the first account, %1 (%2)")
                           .arg(used.accountId(), used.name()));
    tool.out().beginList(QStringLiteral("accounts"), s_accountHeaders);
    writeAccount(tool, account);
    return PeopleTool::Success;
}

int syncAccounts(PeopleTool &tool, const Invocation &)
{
    const QList<CardDavAccount> accounts = CardDavAccounts::accounts();
    // All passwords are collected before any sync starts, so that prompts don't mix with the
    // failures and the accounts can then sync at the same time.
    for (const CardDavAccount &account : accounts)
        askForPassword(account);
    QStringList synced;
    const int code = sync(accounts, &synced);
    tool.out().beginList(QStringLiteral("synced"), {QStringLiteral("SYNCED")});
    // Lists the accounts synced in full; the others have been reported as failures by sync(),
    // whose exit code is returned even when this list has entries.
    for (const QString &id : std::as_const(synced))
        tool.out().record([&] { return QJsonValue(id); }, [&] { return QStringList{id}; });
    return code;
}
} // namespace

const QString CardDavCommands::book = QStringLiteral("book");

bool CardDavCommands::isCardDavUri(const QString &uri)
{
    return uri.startsWith(QLatin1String("carddav://"));
}

QString CardDavCommands::accountOf(const QString &uri)
{
    return uri.section(QLatin1Char('/'), 2, 2);
}

// Takes a job that hasn't been started, since the password must be in place and the handler
// connected before it runs.
CardDavCommands::Outcome CardDavCommands::run(CardDavEditJob *job, const QString &accountId)
{
    const CardDavAccount account = CardDavAccounts::account(accountId);
    // An unknown account is not asked about; the job runs all the same, and the outcome carries
    // what it reports.
    if (account.isValid())
        askForPassword(account);
    Outcome outcome;
    // Writing to the local outcome by reference is sound because wait() keeps this function alive
    // until the job has ended. The URIs are copied in either case, the failure text only on an
    // error.
    QObject::connect(job, &VxJob::result, [&outcome, job] {
        outcome.error = job->error();
        if (job->error())
            outcome.failure = job->errorString();
        outcome.uri = job->uri();
        outcome.copyUri = job->copyUri();
    });
    wait(job);
    return outcome;
}

// Syncs one account without looking for new books, and returns the failures for the caller to
// report instead of writing them. An empty list means success.
QStringList CardDavCommands::sync(const QString &accountId)
{
    const CardDavAccount account = CardDavAccounts::account(accountId);
    if (!account.isValid())
        return {QStringLiteral("no account \"%1\"").arg(accountId)};
    askForPassword(account);
    QStringList synced;
    return syncAll({account}, &synced, false);
}

// Connects the command names with the functions above. These read their arguments by position
// without checking how many came, so the counts in a row must cover what its function reads.
CommandFamily accountCommands()
{
    CommandFamily family;
    family.options = {
        {s_caFile, QStringLiteral("With account add: trust the certificate authorities in <file> (PEM) for this account too."), QStringLiteral("file")},
        {s_trustFingerprint, QStringLiteral("With account add: trust the server certificate with this SHA-256 fingerprint (asks)."), QStringLiteral("sha256")},
        {s_passwordCommand, QStringLiteral("With account add: run <command> (no shell; words split at blanks, double quotes keep them together) for the password."), QStringLiteral("command")},
        {CardDavCommands::book, QStringLiteral("With add, new and add-email: put the new cards into <book> (as sources lists it, \"vcard\", or a CardDAV book's URL or path)."), QStringLiteral("book")},
    };
    // A row names the options its command accepts; "book" appears in none of them, because it
    // belongs to add, new and add-email.
    family.commands = {
        {QStringLiteral("account add"), QStringLiteral("URL USER"),
         QStringLiteral("add a CardDAV account, its address books found from URL; password on stdin or by --password-command"), 2, 2,
         {s_caFile, s_trustFingerprint, s_passwordCommand, CommandOption::yes}, addAccount},
        {QStringLiteral("account list"), QString(), QStringLiteral("the CardDAV accounts: id, user, server, default book, address books"), 0, 0, {}, listAccounts},
        {QStringLiteral("account remove"), QStringLiteral("ID"), QStringLiteral("remove an account with its cached contacts (asks)"), 1, 1, {CommandOption::yes}, removeAccount},
        {QStringLiteral("account sync"), QString(), QStringLiteral("sync every account now; one line per failure"), 0, 0, {}, syncAccounts},
        {QStringLiteral("account default"), QStringLiteral("BOOK"), QStringLiteral("make BOOK its account's default: where add, new and add-email put new cards"), 1, 1, {}, setDefaultBook},
    };
    return family;
}
