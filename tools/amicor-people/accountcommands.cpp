// SPDX-License-Identifier: LGPL-2.1-or-later
#include "accountcommands.h"

#include <carddavaccounts.h>
#include <carddavdiscoveryjob.h>
#include <carddavsyncjob.h>

#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

using namespace Amicor;

namespace
{
// Implements the "account" commands as a table of functions looked up by name:
// AccountCommands::run() checks the argument count, drops the command's name and calls the
// function, whose return value becomes the exit code. Results go to stdout, while prompts,
// warnings and failures go to stderr, so that piped output stays parseable. Work done by jobs is
// made synchronous by wait(), and the code reads a job's outcome in a handler of its result
// signal. Adding an account runs in a fixed order: password, discovery, storing the account,
// storing the password, first sync.
enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

// One stream shared by all callers and built on first use. It buffers, so text that does not end
// with Qt::endl needs Qt::flush to be seen.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Returns Failure so that a command can report and leave in one statement; sync() ignores the
// value because it has several lines to print.
int fail(const QString &message)
{
    err() << "amicor-people: " << message << Qt::endl;
    return Failure;
}

// Runs \a job to its end.
void wait(VxJob *job)
{
    // The job has to finish from within this loop: a quit() that arrives before exec() has no
    // effect, and the loop would then not end.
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
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        err() << prompt << Qt::flush;
        // Only the ECHO bit is cleared in a copy, so line editing still works while typing, and
        // the untouched settings are put back afterwards. TCSAFLUSH also drops input typed before
        // the prompt.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    // The int keeps EOF distinct from the byte 0xFF. Reading stops after one newline, so the next
    // call continues with the next line, which syncAll() relies on.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line.append(char(c));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's Enter was not echoed, so the cursor is still on the prompt's line.
        err() << Qt::endl;
    }
    // Input with Windows line ends leaves "abc\r" here; the carriage return would otherwise become
    // part of the password.
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

QString describe(const CardDavAccount &account)
{
    // Both values go into one arg() call, so a percent sequence in the user name is not mistaken
    // for the second placeholder.
    return QStringLiteral("%1 at %2").arg(account.userName(), account.serverUrl().toString());
}

// Syncs \a accountId (every account when empty); prints one line per failure.
int sync(const QString &accountId)
{
    auto *job = new CardDavSyncJob(accountId);
    QStringList failures;
    // The handler writes to a local by reference, which is valid because wait() keeps this frame
    // alive while the job runs.
    QObject::connect(job, &VxJob::result, [&] { failures = job->failures(); });
    wait(job);
    for (const QString &failure : std::as_const(failures))
        fail(failure);
    // One failure is enough for a failing exit code, even when other accounts were synced.
    return failures.isEmpty() ? Success : Failure;
}

// Expects exactly two arguments, which run() has checked. Nothing is stored until discovery has
// yielded a valid account. The exit code is that of the first sync, so a failure there leaves the
// account in place.
int add(const QStringList &args, bool json)
{
    // A bare host name means https: fromUserInput() alone would make it http.
    const QString given = args.at(0);
    // A scheme that was given is kept, http included. A host with a port, such as "host:8443", has
    // no "://" and gets https.
    const QUrl url = QUrl::fromUserInput(given.contains(QLatin1String("://")) ? given : QLatin1String("https://") + given);
    const QString user = args.at(1);
    const QString password = readPassword(QStringLiteral("Password for %1 at %2: ").arg(user, url.toString()));
    if (password.isEmpty())
        return fail(QStringLiteral("no password given on standard input"));

    auto *discovery = new CardDavDiscoveryJob(url, user, password);
    CardDavAccount account;
    QString error;
    QObject::connect(discovery, &VxJob::result, [&] {
        account = discovery->account();
        error = discovery->errorString();
    });
    wait(discovery);
    if (!account.isValid())
        return fail(QStringLiteral("cannot add the account: %1").arg(error));
    // The account is written first, so a failed write returns before any password is stored for
    // it.
    if (!CardDavAccounts::addAccount(account))
        return fail(QStringLiteral("cannot write the accounts file \"%1\"").arg(CardDavAccounts::settingsPath()));
    CardDavAccounts::setPassword(account.id(), password, CardDavAccounts::RememberInSecretStore);
    if (!CardDavAccounts::isSecretStoreAvailable())
        err() << "amicor-people: no secret store is running: the password is not kept, "
                               "and \"account sync\" asks for it again"
                            << Qt::endl;

    // The text line is flushed before the sync below. The JSON has no flush of its own and
    // normally comes out when this stream is destroyed, after the sync.
    QTextStream out(stdout);
    if (json) {
        QJsonArray books;
        const QList<QUrl> urls = account.addressBooks();
        for (const QUrl &book : urls)
            books.append(book.toString());
        out << QJsonDocument(QJsonObject{{QStringLiteral("id"), account.id()}, {QStringLiteral("addressBooks"), books}}).toJson();
    } else {
        out << account.id() << '\t' << describe(account) << '\t' << account.addressBooks().size() << " address books" << Qt::endl;
    }
    return sync(account.id());
}

int list(const QStringList &, bool json)
{
    // Without accounts the text form prints nothing and the JSON form prints an empty array; both
    // count as success.
    const QList<CardDavAccount> accounts = CardDavAccounts::accounts();
    QTextStream out(stdout);
    QJsonArray array;
    for (const CardDavAccount &account : accounts) {
        QStringList books;
        const QList<QUrl> urls = account.addressBooks();
        for (const QUrl &book : urls)
            books.append(book.toString());
        if (json)
            array.append(QJsonObject{{QStringLiteral("id"), account.id()},
                                     {QStringLiteral("server"), account.serverUrl().toString()},
                                     {QStringLiteral("user"), account.userName()},
                                     {QStringLiteral("addressBooks"), QJsonArray::fromStringList(books)}});
        else
            out << account.id() << '\t' << account.userName() << '\t' << account.serverUrl().toString() << '\t'
                << books.join(QLatin1Char(' ')) << Qt::endl;
    }
    if (json)
        out << QJsonDocument(array).toJson();
    return Success;
}

int remove(const QStringList &args, bool)
{
    if (!CardDavAccounts::removeAccount(args.at(0)))
        return fail(QStringLiteral("no account \"%1\" (see \"account list\")").arg(args.at(0)));
    QTextStream out(stdout);
    out << args.at(0) << Qt::endl;
    return Success;
}

int syncAll(const QStringList &, bool)
{
    // Without a secret store the passwords come from the input, one line per account.
    if (!CardDavAccounts::isSecretStoreAvailable()) {
        const QList<CardDavAccount> accounts = CardDavAccounts::accounts();
        for (const CardDavAccount &account : accounts) {
            // Lines are matched to accounts by their order. An empty line sets no password for
            // that account but still uses up its turn, and the account is synced with the others.
            const QString password = readPassword(QStringLiteral("Password for %1: ").arg(describe(account)));
            if (!password.isEmpty())
                CardDavAccounts::setPassword(account.id(), password);
        }
    }
    return sync(QString());
}

// The argument count is exact and leaves out the command's name. The usage text serves two
// purposes: help() prints it whole, and run() cuts it at the first double space, so the synopsis
// must use single spaces and be followed by at least two.
struct AccountCommand {
    const char *name;
    int arguments;
    const char *usage;
    int (*run)(const QStringList &args, bool json);
};

// Both help() and run() read this table, so a new command needs only a row here. The functions may
// index their arguments up to the count given in their row.
const AccountCommand commands[] = {
    {"add", 2, "account add URL USER  add a CardDAV account, its address books found from URL; password on stdin", add},
    {"list", 0, "account list          the CardDAV accounts: id, user, server, address books", list},
    {"remove", 1, "account remove ID     remove an account with its cached contacts", remove},
    {"sync", 0, "account sync          sync every account now; one line per failure", syncAll},
};
}

namespace AccountCommands
{
QString help()
{
    QString text;
    for (const AccountCommand &command : commands)
        text += QLatin1String("  ") + QLatin1String(command.usage) + QLatin1Char('\n');
    return text;
}

int run(const QStringList &args, bool json)
{
    // The commands print every failure themselves, one line each; the library's warnings
    // would say the same again.
    QLoggingCategory::setFilterRules(QStringLiteral("vt.people.carddav.warning=false"));
    // value() gives an empty name for an empty list, which matches no row and ends in the "needs a
    // command" message.
    const QString name = args.value(0);
    for (const AccountCommand &command : commands) {
        if (name != QLatin1String(command.name))
            continue;
        // For "add URL USER" the list has three entries, and 3 - 1 equals the 2 in the table.
        if (args.size() - 1 != command.arguments) {
            err() << "amicor-people: usage: " << QLatin1String(command.usage).left(QLatin1String(command.usage).indexOf(QLatin1String("  ")))
                                << Qt::endl;
            return UsageError;
        }
        return command.run(args.mid(1), json);
    }
    if (name.isEmpty())
        err() << "amicor-people: account needs a command:\n" << help() << Qt::flush;
    else
        err() << "amicor-people: unknown account command \"" << name << "\"; the commands are:\n" << help() << Qt::flush;
    return UsageError;
}
}

CommandFamily accountCommands()
{
    CommandFamily family;
    // The row covers all the account commands at once, so the argument count of each one is
    // checked later, in AccountCommands::run().
    family.commands.append({QStringLiteral("account"), QStringLiteral("add URL USER | list | remove ID | sync"),
                            QStringLiteral("CardDAV accounts (the password is read from standard input)"), 1, Command::AnyNumber,
                            {}, [](PeopleTool &, const Invocation &call) {
                                return AccountCommands::run(call.arguments, call.isSet(QStringLiteral("json")));
                            }});
    return family;
}
