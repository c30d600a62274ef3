// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs amicor-people as a user would, on a copy of the demo address book.

#include <global.h>
#include <vcardconverter.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>

#include "terminalrun.h"

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Outcome of one run of the tool, filled by run() or runOnTerminal(). exitCode stays -1 when the
// tool timed out, crashed or could not be started, so comparing it with 0, 1 or 2 also rules those
// out. After a run on a terminal err stays empty, because a pseudo-terminal carries both output
// streams and everything lands in out.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    //! The listing \a key of the JSON document printed.
    QJsonArray json(const char *key) const { return object().value(QLatin1String(key)).toArray(); }
    // Parses out again on each call. Output that is no JSON object gives an empty object, so a
    // missing key reads as an empty array or string instead of failing here; tests compare sizes
    // or values to notice it.
    QJsonObject object() const { return QJsonDocument::fromJson(out).object(); }
    // Splitting empty output would give one empty element, so it is handled apart and a run that
    // printed nothing has 0 lines, not 1. Trimming drops the final newline, but also a tab that
    // ends the last line: tests for which trailing empty fields matter split out themselves.
    QList<QByteArray> lines() const { return out.trimmed().isEmpty() ? QList<QByteArray>() : out.trimmed().split('\n'); }
};

// Path relative to the card folder. uriOf() makes the contact URI of it, and run() puts that URI
// wherever an argument holds "@ana-work".
const QByteArray s_anaWork = "work/ana-mueller.vcf";

// Runs the tool on a pseudo-terminal \a columns wide, typing \a answer; what the terminal showed.
Run runOnTerminal(const QStringList &args, const QByteArray &answer = {}, int columns = 100)
{
    // Only out and exitCode are filled. A caller looking for an error message has to search out,
    // where the terminal shows it among the rest.
    Run result;
    result.exitCode = runToolOnTerminal(args, answer, columns, &result.out);
    return result;
}

/*
    The JSON shape as the documentation's tables give it: objects by name, each key with
    its type, and the key and type of each command's document.
*/
class JsonShape
{
public:
    // Reads the tables line by line, remembering the last "### " heading. A row whose first two
    // cells are both in backquotes describes a key of a command's document and goes to documents;
    // a row with one such cell describes a key of the object named by the heading and goes to
    // objects.
    explicit JsonShape(const QString &file)
    {
        QFile doc(file);
        // A file that can't be opened leaves both maps empty. The tests then fail at their
        // documents.contains() or objects.contains() check, so a wrong path is not taken for a
        // match.
        if (!doc.open(QIODevice::ReadOnly))
            return;
        QString section;
        // Capture 1 is the first backquoted cell, capture 2 the optional second one, capture 3 the
        // type in letters and spaces. For example "| `list` | `persons` | person list |" gives
        // "list", "persons" and "person list", while "| `name` | string |" gives "name", nothing
        // and "string". Header and separator rows have no backquotes in their first cell and so
        // don't match.
        static const QRegularExpression row(QStringLiteral("^\\| `([^`]+)` \\| (?:`([^`]+)` \\| )?([a-zA-Z ]+?) \\|"));
        const QStringList lines = QString::fromUtf8(doc.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            // The text after the four characters "### " becomes the object's name. A "## " heading
            // ends that object, so that one-cell rows of the next chapter are not added to the
            // last object of the chapter before.
            if (line.startsWith(QLatin1String("### ")))
                section = line.mid(4);
            else if (line.startsWith(QLatin1String("## ")))
                section.clear();
            const QRegularExpressionMatch match = row.match(line);
            if (!match.hasMatch())
                continue;
            // Whether capture 2 is there decides the map, also inside an object's section.
            // One-cell rows outside such a section are dropped. A key given twice keeps the type
            // of its later row.
            if (!match.captured(2).isEmpty())
                documents[match.captured(1)].insert(match.captured(2), match.captured(3));
            else if (!section.isEmpty())
                objects[section].insert(match.captured(1), match.captured(3));
        }
    }

    //! Why \a value is not of \a type; empty when it is.
    QString check(const QJsonValue &value, QString type, const QString &path) const
    {
        // The suffix is taken off first, so that "string list or null" accepts null and otherwise
        // goes on as "string list". It has 8 characters, which is the count chopped; type is
        // passed by value because it is shortened here.
        if (type.endsWith(QLatin1String(" or null"))) {
            if (value.isNull())
                return {};
            type.chop(8);
        }
        // Each " list" (5 characters) is one level of array: the elements are checked against what
        // is left of the type, so "number list" checks every element as "number". An empty array
        // passes for any element type. The index goes into the path, as in
        // "list.persons[2].emails[0] is no string", and the first mismatch ends the check.
        if (type.endsWith(QLatin1String(" list"))) {
            if (!value.isArray())
                return path + QStringLiteral(" is no list");
            const QJsonArray array = value.toArray();
            for (qsizetype i = 0; i < array.size(); ++i) {
                const QString error = check(array.at(i), type.chopped(5), path + QStringLiteral("[%1]").arg(i));
                if (!error.isEmpty())
                    return error;
            }
            return {};
        }
        if (type == QLatin1String("string"))
            return value.isString() ? QString() : path + QStringLiteral(" is no string");
        if (type == QLatin1String("number"))
            return value.isDouble() ? QString() : path + QStringLiteral(" is no number");
        if (type == QLatin1String("bool"))
            return value.isBool() ? QString() : path + QStringLiteral(" is no bool");
        // Whatever is no basic type has to be the name of a documented object. An unknown name is
        // reported as a mismatch, so a type misspelt in the documentation fails the test and isn't
        // skipped.
        if (!objects.contains(type))
            return QStringLiteral("the documentation has no type \"%1\"").arg(type);
        // check() and checkKeys() call each other, one level of nesting per round; the depth is
        // bounded by that of the JSON value, not by the documentation, so a type that refers to
        // itself is no problem.
        return checkKeys(value, objects.value(type), path);
    }

    //! Why \a value does not hold exactly \a keys of their types.
    QString checkKeys(const QJsonValue &value, const QMap<QString, QString> &keys, const QString &path) const
    {
        if (!value.isObject())
            return path + QStringLiteral(" is no object");
        const QJsonObject object = value.toObject();
        // Both containers return their keys sorted, so comparing the two lists compares the sets:
        // an undocumented key fails just as a missing one does. This has to come before the values
        // are checked, since the loop below goes through the documented keys only.
        if (QStringList(object.keys()) != QStringList(keys.keys()))
            return QStringLiteral("%1 has the keys %2, documented are %3").arg(path, object.keys().join(QLatin1Char(',')), keys.keys().join(QLatin1Char(',')));
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            const QString error = check(object.value(it.key()), it.value(), path + QLatin1Char('.') + it.key());
            if (!error.isEmpty())
                return error;
        }
        return {};
    }

    // Object name to its keys, each with its type as written in the documentation. Events of the
    // watch command are looked up here too, by the name of the event.
    QMap<QString, QMap<QString, QString>> objects;
    // Command, options included (such as "show --vcard"), to the keys of its document. The shape
    // tests insert "version" themselves before they compare, as it has to be in every document.
    QMap<QString, QMap<QString, QString>> documents;
};


// "amicor-people watch" on a data folder, stopped when it goes out of scope.
struct Watch {
    // Starts the tool and returns without waiting for it. A test has to wait for the "Watching"
    // line before it changes a card, so that the change comes after the watch was set up and is
    // printed as an event. The options go before the command name.
    explicit Watch(const QString &dataFolder, const QStringList &options = {})
    {
        process.setProgram(qEnvironmentVariable("AMICOR_PEOPLE"));
        process.setArguments(QStringList{QStringLiteral("--data-dir"), dataFolder} + options + QStringList{QStringLiteral("watch")});
        // The "Watching" status line comes on standard error, the events on standard output.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
    }
    ~Watch()
    {
        // Asks the tool to stop and gives it 10 s before killing it, so that a failed check in the
        // middle of a test leaves no watcher running on a folder that is about to be deleted.
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
    }

    //! Reads what it prints until \a text shows, for at most 20 s; false if it did not.
    bool waitForLine(const QByteArray &text)
    {
        // Output is collected in slices of at most 200 ms, and the whole of it is searched each
        // time, so a text split over two reads is found. What was read earlier counts as well: a
        // text that has shown before returns true at once, and waiting for the same text twice
        // does not wait for a second event.
        QElapsedTimer timer;
        timer.start();
        while (!seen.contains(text) && timer.elapsed() < 20000) {
            process.waitForReadyRead(200);
            seen += process.readAllStandardOutput();
        }
        return seen.contains(text);
    }

    QProcess process;
    // Everything read so far, never cleared. Tests search it for events printed before the one
    // they waited for and show it when a wait fails.
    QByteArray seen;
};
}

// Each test function, and each row of a data-driven one, works on its own copy of the demo cards,
// made by init(), and so can merge, edit and delete freely. The helpers start the tool as a
// separate process; what one run leaves for the next goes through the files of the data folder.
// The tool, the demo cards and the documentation are found through environment variables.
class AmicorPeopleTest : public QObject
{
    Q_OBJECT

private:
    // The data folder given to the tool. init() replaces it, which deletes the folder before; it
    // is null until the first init(). The _data functions run before init(), so they must not call
    // cards() or uriOf() and use placeholders in their rows.
    QScopedPointer<QTemporaryDir> m_data;

    QString cards() const { return m_data->path() + QStringLiteral("/amicorvcard"); }

    // Runs the tool on the test's data folder with pipes for all three streams, so it finds no
    // terminal to ask on. An argument "@ana-work" is replaced by the contact URI, since rows and
    // lists of arguments may be written down before the folder is known.
    Run run(const QStringList &args, const QByteArray &input = {}) const
    {
        QProcess process;
        process.setProgram(qEnvironmentVariable("AMICOR_PEOPLE"));
        QStringList resolved = args;
        resolved.replaceInStrings(QStringLiteral("@ana-work"), uriOf(s_anaWork));
        process.setArguments(QStringList{QStringLiteral("--data-dir"), m_data->path()} + resolved);
        // Card paths in arguments are relative to the card folder, as a user there writes them.
        process.setWorkingDirectory(cards());
        process.start();
        // A null input, the default, writes nothing, while the channel is closed in either case. A
        // command that reads standard input thus meets its end and doesn't wait until the timeout.
        if (!input.isNull())
            process.write(input);
        process.closeWriteChannel();
        Run result;
        // After 60 s the process is killed and waited for, so that it is gone before the QProcess
        // is destroyed. The result goes back untouched: exit code -1 and no output.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        // QProcess gives no valid exit code for a crashed process, so a crash is turned into -1,
        // which no test expects.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // As run(), but on a pseudo-terminal, where questions are asked and answer is typed. The
    // working directory stays that of the test program, and "@ana-work" is not replaced.
    Run terminal(const QStringList &args, const QByteArray &answer = {}, int columns = 100) const
    {
        return runOnTerminal(QStringList{QStringLiteral("--data-dir"), m_data->path()} + args, answer, columns);
    }

    // Writes a card at a path relative to the card folder, making the folders on the way and
    // replacing an earlier card of that name. The file is closed when this returns, so the next
    // run reads it whole. A check that fails in here ends this helper alone: the test is marked as
    // failed but goes on.
    void writeCard(const QString &relativeFile, const QByteArray &card) const
    {
        const QString file = cards() + QLatin1Char('/') + relativeFile;
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(card);
    }

    // The second tab-separated field of each line of "list", in the order printed. A line with
    // fewer fields gives an empty name, so the count still matches the number of lines.
    QStringList namesListed(const QStringList &args = {}) const
    {
        QStringList names;
        for (const QByteArray &line : run(QStringList{QStringLiteral("list")} + args).lines())
            names.append(QString::fromUtf8(line.split('\t').value(1)));
        return names;
    }

    QString uriOf(const QByteArray &relativeFile) const
    {
        return QStringLiteral("vcard:/") + cards() + QLatin1Char('/') + QString::fromUtf8(relativeFile);
    }

    //! A vCard 3.0 card of \a properties, each ending in CRLF.
    void writeCardOf(const QString &relativeFile, const QByteArray &properties) const
    {
        writeCard(relativeFile, "BEGIN:VCARD\r\nVERSION:3.0\r\n" + properties + "END:VCARD\r\n");
    }

    // The first person of that name, or an empty object, so isEmpty() tells that there is none.
    // contacts narrows it to persons of that many cards, which tells a merged person from loose
    // cards of the same name; -1 takes any number.
    QJsonObject personNamed(const QJsonArray &persons, const QString &name, int contacts = -1) const
    {
        for (const QJsonValue &value : persons) {
            const QJsonObject person = value.toObject();
            if (person.value(QLatin1String("name")).toString() == name
                && (contacts < 0 || person.value(QLatin1String("contacts")).toArray().size() == contacts))
                return person;
        }
        return {};
    }

private Q_SLOTS:
    // QtTest calls this before every test function and every data row. The demo cards are copied
    // with their folders, because folder names are part of the URIs that tests compare and because
    // each folder is an address book of its own.
    void init()
    {
        m_data.reset(new QTemporaryDir);
        QVERIFY(m_data->isValid());
        const QString source = qEnvironmentVariable("AMICOR_DEMO_CARDS");
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = cards() + QLatin1Char('/') + QDir(source).relativeFilePath(file);
            QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
            QVERIFY(QFile::copy(file, target));
        }
    }

    // The demo address book has 15 cards, and with nothing merged each is a person. The counts in
    // the other tests start from this 15: cards written by a test add to it, and each pair merged
    // takes one away.
    void listInBothForms()
    {
        const Run text = run({QStringLiteral("list")});
        QCOMPARE(text.exitCode, 0);
        QCOMPARE(text.lines().size(), 15);
        QVERIFY(text.out.contains("Zoë Kovač\tzoe@example.hr\t1"));

        const Run json = run({QStringLiteral("--json"), QStringLiteral("list")});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray persons = json.json("persons");
        QCOMPARE(persons.size(), 15);
        const QJsonObject sofia = personNamed(persons, QStringLiteral("Sofía García"));
        QCOMPARE(sofia.value(QLatin1String("email")).toString(), QStringLiteral("sofia.garcia@example.com"));
        QCOMPARE(sofia.value(QLatin1String("emails")).toArray().size(), 2);
        QCOMPARE(sofia.value(QLatin1String("photoSize")).toArray(), (QJsonArray{48, 48}));
        QCOMPARE(sofia.value(QLatin1String("phoneNumbers")).toArray(), QJsonArray{QStringLiteral("+34 600 123 456")});
        // No photo is null, not the placeholder's size.
        QVERIFY(personNamed(persons, QStringLiteral("Lars Nilsson")).value(QLatin1String("photoSize")).isNull());
        // vCard 4.0 tel: URIs give the number.
        QCOMPARE(personNamed(persons, QStringLiteral("Zoë Kovač")).value(QLatin1String("phoneNumbers")).toArray(),
                 QJsonArray{QStringLiteral("+385-91-555-0199")});
    }

    void contactsInBothForms()
    {
        const Run json = run({QStringLiteral("contacts"), QStringLiteral("--json")});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray contacts = json.json("contacts");
        QCOMPARE(contacts.size(), 15);
        bool foundAna = false;
        for (const QJsonValue &value : contacts) {
            const QJsonObject contact = value.toObject();
            QVERIFY(QFile::exists(contact.value(QLatin1String("file")).toString()));
            QCOMPARE(contact.value(QLatin1String("uri")).toString(), QStringLiteral("vcard:/") + contact.value(QLatin1String("file")).toString());
            if (contact.value(QLatin1String("uri")).toString() == uriOf(s_anaWork)) {
                foundAna = true;
                QCOMPARE(contact.value(QLatin1String("name")).toString(), QStringLiteral("Ana Müller"));
                QCOMPARE(contact.value(QLatin1String("personUri")).toString(), uriOf(s_anaWork));
            }
        }
        // Without this the checks inside the loop would pass unnoticed if the card were missing
        // from the listing.
        QVERIFY(foundAna);
        const Run text = run({QStringLiteral("contacts")});
        QCOMPARE(text.exitCode, 0);
        QCOMPARE(text.lines().size(), 15);
    }

    // Follows the demo duplicates through a whole round: four pairs are found by name, merged,
    // found no more, and one of them is taken apart again.
    void mergeDuplicatesThenUnmerge()
    {
        const Run found = run({QStringLiteral("--json"), QStringLiteral("duplicates")});
        QCOMPARE(found.exitCode, 0);
        // One group per human being, each member with its reasons.
        const QJsonArray groups = found.json("groups");
        QCOMPARE(groups.size(), 4);
        for (const QJsonValue &group : groups) {
            const QJsonArray members = group.toObject().value(QLatin1String("members")).toArray();
            QCOMPARE(members.size(), 2);
            for (const QJsonValue &member : members)
                QCOMPARE(member.toObject().value(QLatin1String("reasons")).toArray(), QJsonArray{QStringLiteral("Name")});
        }

        const Run merged = run({QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--yes")});
        QCOMPARE(merged.exitCode, 0);
        // The merge prints one line for each person it made, four here.
        QCOMPARE(merged.lines().size(), 4);

        // Four pairs became four persons, so 15 - 4 = 11. The search for a person of two contacts
        // then makes sure that it is the merged one and that it has the addresses of both cards.
        const QJsonArray persons = run({QStringLiteral("list"), QStringLiteral("--json")}).json("persons");
        QCOMPARE(persons.size(), 11);
        const QJsonObject ana = personNamed(persons, QStringLiteral("Ana Müller"), 2);
        QVERIFY(Amicor::isPersonUri(ana.value(QLatin1String("personUri")).toString()));
        QCOMPARE(ana.value(QLatin1String("emails")).toArray().size(), 2);
        QCOMPARE(run({QStringLiteral("duplicates"), QStringLiteral("--json")}).json("groups").size(), 0);

        const QString anaUri = ana.value(QLatin1String("personUri")).toString();
        const Run shown = run({QStringLiteral("show"), anaUri});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY(shown.out.contains("ana@example.org"));
        QVERIFY(shown.out.contains(uriOf(s_anaWork).toUtf8()));

        // Undoing one pair gives back one person: 11 + 1 = 12. The other three merges stay.
        QCOMPARE(run({QStringLiteral("unmerge"), anaUri}).exitCode, 0);
        QCOMPARE(run({QStringLiteral("list"), QStringLiteral("--json")}).json("persons").size(), 12);
    }

    // Merging two cards named by URI takes the count from 15 to 14, and taking one of them out
    // brings it back to 15. The person made by the merge keeps its URI with the single contact
    // that is left, so a URI noted earlier still works.
    void mergeByUriAndUnmergeOneContact()
    {
        const QString lars = uriOf("home/lars.vcf");
        const QString yuki = uriOf("home/yuki.vcf");
        const Run merged = run({QStringLiteral("merge"), lars, yuki});
        QCOMPARE(merged.exitCode, 0);
        const QString person = QString::fromUtf8(merged.out.trimmed());
        QVERIFY(Amicor::isPersonUri(person));
        const QJsonArray persons = run({QStringLiteral("list"), QStringLiteral("--json")}).json("persons");
        QCOMPARE(persons.size(), 14);

        QCOMPARE(run({QStringLiteral("unmerge"), yuki}).exitCode, 0);
        QCOMPARE(run({QStringLiteral("list"), QStringLiteral("--json")}).json("persons").size(), 15);
        const Run shown = run({QStringLiteral("--json"), QStringLiteral("show"), person});
        QCOMPARE(shown.exitCode, 0);
        const QJsonArray contacts = shown.object().value(QLatin1String("person")).toObject().value(QLatin1String("contacts")).toArray();
        QCOMPARE(contacts.size(), 1);
        QCOMPARE(contacts.first().toObject().value(QLatin1String("uri")).toString(), lars);
    }

    // Adds three cards that the name rule alone doesn't join with anything, then looks for
    // duplicates with all four rules. The first is like the two demo cards of its name and has a
    // phone number, the second shares an address in another case, the third must stay out.
    void duplicatesByRules()
    {
        writeCardOf(QStringLiteral("home/ana-desk.vcf"), "FN:müller, ana\r\nTEL:0049 30 1234567\r\n");
        writeCardOf(QStringLiteral("home/sg.vcf"), "FN:S. G.\r\nEMAIL:sofia@EXAMPLE.ES\r\n");
        // A role address and a landline shared under another name: evidence for nobody.
        writeCardOf(QStringLiteral("home/helpdesk.vcf"), "FN:Helpdesk Müller\r\nEMAIL:info@example.com\r\nTEL:030 1234567\r\n");

        // Without --rules the new cards make no difference: the same four groups as in the
        // untouched address book.
        const Run parts = run({QStringLiteral("--json"), QStringLiteral("duplicates")});
        QCOMPARE(parts.exitCode, 0);
        QCOMPARE(parts.json("groups").size(), 4);

        // The region is what makes the national 030 1234567 and the international 0049 30 1234567
        // comparable: in DE both stand for +49 30 1234567.
        const Run found = run({QStringLiteral("--json"), QStringLiteral("duplicates"), QStringLiteral("--rules"),
                               QStringLiteral("name,email,phone,fuzzy-name"), QStringLiteral("--region"), QStringLiteral("DE")});
        QCOMPARE(found.exitCode, 0);
        // Each member's group and reasons, by its person URI.
        QHash<QString, std::pair<int, QJsonArray>> members;
        const QJsonArray groups = found.json("groups");
        // Notes for each person the index of its group, so that the test can ask whether two cards
        // ended up in one group without relying on the order in which the groups are printed.
        for (qsizetype i = 0; i < groups.size(); ++i) {
            for (const QJsonValue &value : groups.at(i).toObject().value(QLatin1String("members")).toArray()) {
                const QJsonObject member = value.toObject();
                members.insert(member.value(QLatin1String("person")).toObject().value(QLatin1String("personUri")).toString(),
                               {int(i), member.value(QLatin1String("reasons")).toArray()});
            }
        }
        // Seven matching pairs: the three Anas make one group, the other pairs one each.
        QCOMPARE(groups.size(), 5);
        // One group of three and four groups of two: 3 + 4 * 2 = 11 persons. The hash is keyed by
        // person, so someone listed in two groups would count once and make the sum wrong.
        QCOMPARE(members.size(), 11);
        const auto desk = members.value(uriOf("home/ana-desk.vcf"));
        QCOMPARE(desk.first, members.value(uriOf(s_anaWork)).first);
        QCOMPARE(desk.second, (QJsonArray{QStringLiteral("Similar name"), QStringLiteral("Phone")}));
        const auto sg = members.value(uriOf("home/sg.vcf"));
        QCOMPARE(sg.first, members.value(uriOf("work/sofia-garcia.vcf")).first);
        QCOMPARE(sg.second, QJsonArray{QStringLiteral("E-mail")});
        // The help desk card shares its landline with a card written above, yet it must be in no
        // group: the rules want more than a shared number under a different name.
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            QVERIFY2(!it.key().contains(QLatin1String("helpdesk")), qPrintable(it.key()));

        // With the e-mail rule alone one group is left, printed as two lines. Only the ends of the
        // lines are compared: name, address as the card spells it, and the reason.
        const Run text = run({QStringLiteral("duplicates"), QStringLiteral("--rules"), QStringLiteral("email")});
        QCOMPARE(text.exitCode, 0);
        const QList<QByteArray> lines = text.lines();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).endsWith("\tS. G.\tsofia@EXAMPLE.ES\tE-mail"), lines.at(0).constData());
        QVERIFY2(lines.at(1).endsWith("\tSofía García\tsofia.garcia@example.com\tE-mail"), lines.at(1).constData());
    }

    // Marks two cards as different people and takes the mark back, then does the same through
    // unmerge --apart. Every step is a process of its own, so each count shows what was stored and
    // not what a running tool remembered.
    void apartSurvivesRestartsAndUnmerges()
    {
        const auto groupsFound = [this] { return run({QStringLiteral("--json"), QStringLiteral("duplicates")}).json("groups").size(); };
        const QString ana = uriOf("home/ana.vcf");
        const QString anaWork = uriOf(s_anaWork);
        const Run marked = run({QStringLiteral("--json"), QStringLiteral("apart"), ana, anaWork});
        QCOMPARE(marked.exitCode, 0);
        QCOMPARE(marked.json("marked"), (QJsonArray{QJsonObject{{QStringLiteral("contactUri"), ana}, {QStringLiteral("otherContactUri"), anaWork}}}));
        // The marked pair is no longer offered as duplicates: 4 - 1 = 3 groups.
        QCOMPARE(groupsFound(), 3);

        // The two cards are named in the opposite order here. A mark has no direction, so this
        // still removes it, and the fourth group is back.
        const Run unmarked = run({QStringLiteral("unapart"), anaWork, ana});
        QCOMPARE(unmarked.exitCode, 0);
        QCOMPARE(unmarked.lines().size(), 1);
        QCOMPARE(groupsFound(), 4);

        // Out of a merged person, and remembered as someone else: merging all duplicates leaves it out.
        const QString priya = uriOf("home/priya.vcf");
        const QString priyaWork = uriOf("work/priya-raman.vcf");
        const QString person = QString::fromUtf8(run({QStringLiteral("merge"), priya, priyaWork}).out.trimmed());
        QVERIFY(person.startsWith(QLatin1String("amicor://")));
        // Takes one card out of the merged person and marks it apart from the cards that stay. The
        // answer names the person it left and, in apartFrom, the card it is now kept from.
        const Run out = run({QStringLiteral("--json"), QStringLiteral("unmerge"), priya, QStringLiteral("--apart")});
        QCOMPARE(out.exitCode, 0);
        QCOMPARE(out.json("unmerged").size(), 1);
        const QJsonObject left = out.json("unmerged").first().toObject();
        QCOMPARE(left.value(QLatin1String("contactUri")).toString(), priya);
        QCOMPARE(left.value(QLatin1String("personUri")).toString(), person);
        QCOMPARE(left.value(QLatin1String("apartFrom")).toArray(), QJsonArray{priyaWork});
        QCOMPARE(groupsFound(), 3);
        // A later merge of all duplicates must leave this pair alone. The check that another pair
        // did become a person of two shows that the merge ran at all, without which the first
        // check would prove nothing.
        QCOMPARE(run({QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--yes")}).exitCode, 0);
        const QJsonArray persons = run({QStringLiteral("list"), QStringLiteral("--json")}).json("persons");
        QVERIFY(personNamed(persons, QStringLiteral("Priya Raman"), 2).isEmpty());
        QVERIFY(!personNamed(persons, QStringLiteral("Mark Jones"), 2).isEmpty());
    }

    // An explicit merge of contacts marked apart asks (or needs --force) and names the marks it clears.
    void mergingContactsMarkedApartAsks()
    {
        // Three ways to the same merge: off a terminal it is refused and the message names
        // --force; on a terminal it asks, and "n" declines; with --force it goes through and tells
        // which mark it cleared. The count stays at 15 after the first two and is 14 only after
        // the last.
        QCOMPARE(run({QStringLiteral("apart"), QStringLiteral("./home/lars.vcf"), QStringLiteral("./home/yuki.vcf")}).exitCode, 0);
        const QStringList merge{QStringLiteral("merge"), QStringLiteral("./home/lars.vcf"), QStringLiteral("./home/yuki.vcf")};
        const Run refused = run(merge);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains("marked as different people") && refused.err.contains("Lars Nilsson") && refused.err.contains("--force"),
                 refused.err.constData());
        const Run declined = terminal(merge, "n\n");
        QCOMPARE(declined.exitCode, 1);
        QVERIFY2(declined.out.contains("clearing 1 mark? [y/N]"), declined.out.constData());
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), 15);
        const Run forced = run(merge + QStringList{QStringLiteral("--force")});
        QCOMPARE(forced.exitCode, 0);
        QVERIFY2(forced.err.contains("Cleared the mark that \"Lars Nilsson\""), forced.err.constData());
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), 14);
    }

    // The new card matches both cards of a pair that is marked apart. Merging the whole group
    // would put the marked two into one person, so the group as a whole is left out and the
    // message on standard error says so.
    void mergingByRulesKeepsPersonsMarkedApart()
    {
        // Similar to both Anas, who are marked apart: the rules join all three into one group.
        writeCardOf(QStringLiteral("home/ana-desk.vcf"), "FN:müller, ana\r\nTEL:0049 30 1234567\r\n");
        QCOMPARE(run({QStringLiteral("apart"), QStringLiteral("./home/ana.vcf"), QStringLiteral("@ana-work")}).exitCode, 0);
        const QStringList rules{QStringLiteral("--rules"), QStringLiteral("name,phone,fuzzy-name"), QStringLiteral("--region"), QStringLiteral("DE")};
        const Run merged = run(QStringList{QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--yes")} + rules);
        QCOMPARE(merged.exitCode, 0);
        QVERIFY2(merged.err.contains("are marked apart"), merged.err.constData());
        // Three of the four demo pairs are merged; the group with the mark is not.
        QCOMPARE(merged.lines().size(), 3);
        const QJsonArray persons = run({QStringLiteral("--json"), QStringLiteral("list")}).json("persons");
        // 15 demo cards and the new one make 16, less one for each of the three merges. A person
        // of that name with a single contact shows that the marked cards stayed loose, and the
        // other pair shows that the rest was merged.
        QCOMPARE(persons.size(), 16 - 3);
        QVERIFY(!personNamed(persons, QStringLiteral("Ana Müller"), 1).isEmpty());
        QVERIFY(!personNamed(persons, QStringLiteral("Priya Raman"), 2).isEmpty());
    }

    // A caller-ID lookup gets the international form; the card holds the national one, or the reverse.
    void numbersFoundInAnyForm_data()
    {
        // Each row gives the arguments after "phone" and the numbers expected back. The answer
        // shows a number as the card writes it, not as it was asked for: +49 30 1000000 finds, and
        // prints, 030 1000000.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArrayList>("expected"); // the numbers listed, in order
        const QString region = QStringLiteral("--region");
        QTest::newRow("international finds national") << QStringList{region, QStringLiteral("DE"), QStringLiteral("+49 30 1000000")}
                                                       << QByteArrayList{"030 1000000"};
        QTest::newRow("national finds international") << QStringList{region, QStringLiteral("de"), QStringLiteral("040 3000000")}
                                                      << QByteArrayList{"+49 40 3000000"};
        QTest::newRow("00 prefix and punctuation") << QStringList{region, QStringLiteral("DE"), QStringLiteral("0049 (40) 300-0000")}
                                                   << QByteArrayList{"+49 40 3000000"};
        // No region is given, so the national form can't be completed to an international one; the
        // row expects the digits asked for to be found within the digits of the card.
        QTest::newRow("digits only without a region") << QStringList{QStringLiteral("1000000")} << QByteArrayList{"030 1000000"};
        QTest::newRow("a name lists every number") << QStringList{QStringLiteral("Callie")} << QByteArrayList{"030 1000000", "+1 555 0100"};
        // Two cards hold this number, one as +49 30 2000000 and one as 030 2000000. With the
        // region they are the same number, and only one line is expected.
        QTest::newRow("one number on two cards, listed once") << QStringList{region, QStringLiteral("DE"), QStringLiteral("+49 30 2000000")}
                                                             << QByteArrayList{"030 2000000"};
    }
    void numbersFoundInAnyForm()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArrayList, expected);
        writeCardOf(QStringLiteral("callie.vcf"), "FN:Callie Caller\r\nTEL;TYPE=HOME:030 1000000\r\nTEL;TYPE=CELL:+1 555 0100\r\n");
        writeCardOf(QStringLiteral("dora.vcf"), "FN:Dora Dialer\r\nTEL:+49 30 2000000\r\n");
        writeCardOf(QStringLiteral("dora-work.vcf"), "FN:Dora D.\r\nTEL:030 2000000\r\n");
        // The second number of this card is asked for by no row: a search by number must list the
        // matching one alone, while a search by name lists all numbers of the person.
        writeCardOf(QStringLiteral("erik.vcf"), "FN:Erik Int\r\nTEL:+49 40 3000000\r\nTEL:+49 40 3999999\r\n");
        const Run found = run(QStringList{QStringLiteral("phone")} + args);
        QCOMPARE(found.exitCode, 0);
        QByteArrayList numbers;
        for (const QByteArray &line : found.lines().mid(1)) // after the status line
            numbers.append(line.split('\t').constFirst());
        QCOMPARE(numbers, expected);
    }

    // Adds one card twice, from a file and from standard input, and deletes the first again. Both
    // end up in the book as separate files, as adding does not look for an equal card: 15 + 2 =
    // 17, and 16 after the deletion.
    void addThenListAndDelete()
    {
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Nadia Haddad\r\nN:Haddad;Nadia;;;\r\nEMAIL:nadia@example.com\r\nEND:VCARD\r\n";
        const QString file = m_data->path() + QStringLiteral("/nadia.vcf");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(card);
        out.close();

        const Run added = run({QStringLiteral("add"), file});
        QCOMPARE(added.exitCode, 0);
        const QString uri = QString::fromUtf8(added.out.trimmed());
        // Added cards go to the folder "own" of the card folder. The URI printed is what the later
        // delete is given, so it has to address the new card exactly.
        QVERIFY2(uri.startsWith(QStringLiteral("vcard:/") + cards() + QStringLiteral("/own/")), qPrintable(uri));
        QVERIFY(run({QStringLiteral("list")}).out.contains("Nadia Haddad"));

        const Run fromStdin = run({QStringLiteral("add"), QStringLiteral("-")}, card);
        QCOMPARE(fromStdin.exitCode, 0);
        QVERIFY(fromStdin.out.trimmed() != added.out.trimmed());
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), 17);

        const Run deleted = run({QStringLiteral("delete"), QStringLiteral("--yes"), uri});
        QCOMPARE(deleted.exitCode, 0);
        // mid(7) takes off "vcard:/" and leaves the absolute path. The file held this one card, so
        // deleting the card removes the file.
        QVERIFY(!QFile::exists(uri.mid(7)));
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), 16);
    }

    // A shell script as $EDITOR: \a body edits the file "$1"; reset when the test ends.
    QString scriptedEditor(const QByteArray &body) const
    {
        // Writes the script into the test's data folder and names it in VISUAL, which the tool
        // inherits from this process. Calling it again replaces the script at the same path, so
        // one test can go through several editors. VISUAL is not reset here: each test that uses
        // this holds a guard that unsets it, or later tests would be given a script whose folder
        // is gone.
        const QString script = m_data->path() + QStringLiteral("/editor.sh");
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body + "\n") < 0)
            return QString();
        // The file has to be closed before the tool starts it: only then is the text surely
        // written out, and Linux refuses to execute a file that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("VISUAL", script.toLocal8Bit());
        return script;
    }

    // The bytes of a card file as they are on disk. A file that can't be read gives an empty
    // array, which no comparison in these tests takes for a card.
    QByteArray cardText(const QString &relativeFile) const
    {
        QFile file(cards() + QLatin1Char('/') + relativeFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Goes through the sources of a new contact: options, a file with the editor's form, a vCard
    // on standard input, and the editor itself. The label in brackets after a value gives its type
    // and is not part of the value, as the phone number read back shows.
    void newContactsFromOptionsFilesAndTheEditor()
    {
        const auto unsetEditor = qScopeGuard([] { qunsetenv("VISUAL"); });
        const Run made = run({QStringLiteral("new"), QStringLiteral("--name"), QStringLiteral("Nadia Haddad"), QStringLiteral("--email"),
                              QStringLiteral("nadia@example.org [work]"), QStringLiteral("--email"), QStringLiteral("n.haddad@example.com"),
                              QStringLiteral("--phone"), QStringLiteral("+49 30 1000000 [cell]"), QStringLiteral("--birthday"), QStringLiteral("1985-12-31")});
        QCOMPARE(made.exitCode, 0);
        const QJsonObject nadia = run({QStringLiteral("--json"), QStringLiteral("show"), QStringLiteral("Nadia")}).object().value(QLatin1String("person")).toObject();
        QCOMPARE(nadia.value(QLatin1String("emails")).toArray().size(), 2);
        QCOMPARE(nadia.value(QLatin1String("phoneNumbers")).toArray().first().toString(), QStringLiteral("+49 30 1000000"));

        // --from takes a card or the editor's form; what doesn't parse adds nothing.
        const QString form = m_data->path() + QStringLiteral("/form.yaml");
        QFile file(form);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Name: Omar Haddad\nOrganization: ACME\nEmails:\n  - omar@example.org\nNote: |\n  first line\n  second line\n");
        file.close();
        QCOMPARE(run({QStringLiteral("new"), QStringLiteral("--from"), form}).exitCode, 0);
        QCOMPARE(run({QStringLiteral("new"), QStringLiteral("--from"), QStringLiteral("-")}, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Vera Card\r\nEND:VCARD\r\n").exitCode, 0);
        // A form that doesn't parse is a failed command, exit code 1, with the line and the
        // offending value in the message. A bad value given as an option is wrong use of the
        // command line and gives 2, below.
        const Run broken = run({QStringLiteral("new"), QStringLiteral("--from"), QStringLiteral("-")}, "Name: X\nBirthday: yesterday\n");
        QCOMPARE(broken.exitCode, 1);
        QVERIFY2(broken.err.contains("line 2: \"yesterday\" is no date"), broken.err.constData());
        QCOMPARE(run({QStringLiteral("new"), QStringLiteral("--name"), QStringLiteral("X"), QStringLiteral("--email"), QStringLiteral("no address")}).exitCode, 2);
        // 15 demo cards and the three that were accepted make 18; the two refused ones must have
        // left nothing behind.
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), 18);
        const QJsonObject omar = run({QStringLiteral("--json"), QStringLiteral("show"), QStringLiteral("Omar")}).object().value(QLatin1String("person")).toObject();
        QCOMPARE(omar.value(QLatin1String("name")).toString(), QStringLiteral("Omar Haddad"));

        // Without fields, the template opens in the editor.
        scriptedEditor("sed -i 's/^Name:.*/Name: Edith Editor/' \"$1\"");
        // The script fills in the name line of the template. Finding that name in the listing
        // shows that the template was saved, read back and added.
        QCOMPARE(run({QStringLiteral("new")}).exitCode, 0);
        QVERIFY(run({QStringLiteral("list")}).out.contains("Edith Editor"));
    }

    // Edits the middle card of a file with three. What the template has no field for must survive
    // in that card, and the cards before and after it must come out byte for byte as they went in.
    void editKeepsWhatTheTemplateDoesNotShow()
    {
        const auto unsetEditor = qScopeGuard([] { qunsetenv("VISUAL"); });
        // Three cards in one file; the middle one has lines the template doesn't show.
        const QByteArray first = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:First One\r\nUID:one\r\nEND:VCARD\r\n";
        // A vCard 2.1 card with a quoted-printable soft line break. Parsing and writing this card
        // again could fold it otherwise, so it shows whether neighbours are copied as they are.
        const QByteArray last = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Three;Third\r\nNOTE;ENCODING=QUOTED-PRINTABLE:keep=\r\n me\r\nEND:VCARD\r\n";
        writeCard(QStringLiteral("export.vcf"), first
                      + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Middle Two\r\nUID:two\r\nitem1.X-ABLABEL:Gate\r\n"
                        "X-CUSTOM;X-P=\"a:b\":value\r\nTITLE:Clerk\r\nEND:VCARD\r\n"
                      + last);
        scriptedEditor("sed -i 's/^Title:.*/Title: Engineer/' \"$1\"");
        // The part after "#" picks one card of the file, here by its UID.
        const Run edited = run({QStringLiteral("edit"), uriOf("export.vcf") + QStringLiteral("#two")});
        QCOMPARE(edited.exitCode, 0);
        QVERIFY2(edited.err.contains("Saved the card of \"Middle Two\"."), edited.err.constData());
        const QByteArray after = cardText(QStringLiteral("export.vcf"));
        // The comparison with the bytes of the first and last card covers line ends and folding
        // too.
        QVERIFY2(after.startsWith(first) && after.endsWith(last), after.constData());
        QVERIFY(after.contains("TITLE:Engineer\r\n"));
        QVERIFY(!after.contains("Clerk"));
        // A grouped label and an unknown property with a quoted parameter, in which the colon does
        // not end the parameter: lines that go lost easily when a card is written from parsed
        // fields.
        QVERIFY(after.contains("item1.X-ABLABEL:Gate\r\n"));
        QVERIFY(after.contains("X-CUSTOM;X-P=\"a:b\":value\r\n"));

        // An editor that saves what it was shown changes nothing.
        scriptedEditor("true");
        // The script "true" returns at once and leaves the text alone. The file has to be equal to
        // the one before in every byte, so that opening and closing the editor is no change.
        QCOMPARE(run({QStringLiteral("edit"), uriOf("export.vcf") + QStringLiteral("#two")}).exitCode, 0);
        QCOMPARE(cardText(QStringLiteral("export.vcf")), after);
        // --vcard edits the card's text itself.
        scriptedEditor("sed -i 's/^FN:Middle Two/FN:Middle Changed/' \"$1\"");
        QCOMPARE(run({QStringLiteral("edit"), QStringLiteral("--vcard"), uriOf("export.vcf") + QStringLiteral("#two")}).exitCode, 0);
        QVERIFY(cardText(QStringLiteral("export.vcf")).contains("FN:Middle Changed\r\n"));
    }

    // A text that doesn't parse opens the editor again with the reason; nothing is written before.
    void editReopensTheEditorOnAnError()
    {
        const auto unsetEditor = qScopeGuard([] { qunsetenv("VISUAL"); });
        // Kept to make sure at the end that the first edit did change the card; otherwise the
        // check that the card stayed as it was would say little.
        const QByteArray before = cardText(QStringLiteral("home/lars.vcf"));
        // The script adds a line to this file each time it runs, and so knows from the number of
        // lines whether the editor was opened for the first or the second time.
        const QString count = m_data->path() + QStringLiteral("/opened");
        // On the first opening the script appends a second birthday line, which is an error as the
        // template has that field already. On the second it first asks for the "# error: line"
        // note in the text, then deletes its own line and fills in the empty field with --12-31, a
        // birthday without a year. Without the note it changes nothing, and the edit would not
        // succeed.
        scriptedEditor("echo x >> '" + count.toLocal8Bit() + "'\n"
                       "if [ $(wc -l < '" + count.toLocal8Bit() + "') -eq 1 ]; then echo 'Birthday: 31.12.1985' >> \"$1\"; "
                       "else grep -q '^# error: line' \"$1\" && sed -i '/^Birthday: 31/d; s/^Birthday:$/Birthday: --12-31/' \"$1\"; fi");
        const Run fixed = run({QStringLiteral("edit"), QStringLiteral("./home/lars.vcf")});
        QCOMPARE(fixed.exitCode, 0);
        QVERIFY2(fixed.err.contains("is given twice; opening the editor again"), fixed.err.constData());
        QVERIFY(cardText(QStringLiteral("home/lars.vcf")).contains("BDAY:--12-31"));

        // The same error saved again gives up, and the card stays as it was.
        const QByteArray edited = cardText(QStringLiteral("home/lars.vcf"));
        // Adds an unknown field when the text has no error note yet, and leaves it alone when it
        // has. The second opening thus saves the same error again, and the tool has to give up
        // there, as it would otherwise open this editor without end.
        scriptedEditor("grep -q '^# error' \"$1\" || echo 'Colour: blue' >> \"$1\"");
        const Run refused = run({QStringLiteral("edit"), QStringLiteral("./home/lars.vcf")});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains("unknown field \"Colour\""), refused.err.constData());
        QVERIFY(refused.err.contains("nothing written"));
        // Compared with the card after the first, successful edit, not with the demo card.
        QCOMPARE(cardText(QStringLiteral("home/lars.vcf")), edited);
        QVERIFY(edited != before);
    }

    void addEmailFromAMail()
    {
        // The sender's name is folded over two header lines and written as two encoded words, one
        // in Q and one in B encoding. White space between two such words is dropped when they are
        // decoded, so the space in the expected name has to come out of the words themselves. The
        // "From:" after the blank line belongs to the text and must not be read as a header.
        const QByteArray mail = "Return-Path: <juergen@example.de>\r\n"
                                "Received: from mail.example.de (mail.example.de [192.0.2.1])\r\n\tby mx.example.org; Tue, 1 Dec 2026 10:00:00 +0100\r\n"
                                "From: =?UTF-8?Q?J=C3=BCrgen?=\r\n =?UTF-8?B?IE3DvGxsZXI=?= <juergen@example.de>\r\n"
                                "To: Ana <ana@example.org>\r\nSubject: Treffen\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                                "From: someone@else.example\r\nHallo!\r\n";
        const Run added = run({QStringLiteral("add-email")}, mail);
        QCOMPARE(added.exitCode, 0);
        const QJsonObject person = run({QStringLiteral("--json"), QStringLiteral("show"), QStringLiteral("juergen@example.de")}).object().value(QLatin1String("person")).toObject();
        QCOMPARE(person.value(QLatin1String("name")).toString(), QStringLiteral("Jürgen Müller"));
        // Known now: nothing is added twice, whatever the case of the address.
        QByteArray shouted = mail;
        // The same mail with the address in capitals. It has to be recognised as known, and the
        // command still succeeds, as there is nothing left to do.
        shouted.replace("<juergen@example.de>", "<JUERGEN@example.de>");
        const Run again = run({QStringLiteral("add-email")}, shouted);
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.err.contains("is already an address of \"Jürgen Müller\""), again.err.constData());
        // --to adds the address to an existing person's card.
        QByteArray other = mail;
        // Replaces the address everywhere in the mail, the return path included, so that a new
        // address arrives. With --to it goes to the card named, whatever name the mail gives for
        // the sender.
        other.replace("juergen@example.de", "lars.private@example.se");
        QCOMPARE(run({QStringLiteral("add-email"), QStringLiteral("--to"), QStringLiteral("./home/lars.vcf")}, other).exitCode, 0);
        QVERIFY(cardText(QStringLiteral("home/lars.vcf")).contains("lars.private@example.se"));
        QCOMPARE(run({QStringLiteral("add-email")}, "Subject: no sender\r\n\r\n").exitCode, 1);
    }

    void addAndDeleteCardsOfAnExport()
    {
        // A phone's export: three cards in one file, each a person; deleting one leaves the others.
        const QByteArray export_ = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Okafor;Chidi\r\nTEL;CELL:+1 555 0142\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Eleanor Shellstrop\r\nUID:es-1\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Tahani Al-Jamil\r\nEND:VCARD\r\n";
        const Run added = run({QStringLiteral("add"), QStringLiteral("-")}, export_);
        QCOMPARE(added.exitCode, 0);
        const QList<QByteArray> uris = added.lines();
        QCOMPARE(uris.size(), 3);
        // The first card has no UID and is addressed by the file alone. The second adds its UID as
        // "#es-1", the third, having none, its name, percent-encoded because of the space.
        const QByteArray file = uris.at(0);
        QCOMPARE(uris.at(1), file + "#es-1");
        QCOMPARE(uris.at(2), file + "#Tahani%20Al-Jamil");
        const QByteArray listed = run({QStringLiteral("list")}).out;
        // The 2.1 card has no FN line, so the name expected for it is put together from N: family
        // name and given name, turned round.
        for (const char *name : {"Chidi Okafor", "Eleanor Shellstrop", "Tahani Al-Jamil"})
            QVERIFY2(listed.contains(name), name);
        // One file with three cards adds three persons: 15 + 3 = 18.
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), 18);

        // The card is deleted out of the file in which two others stay, so here the file itself
        // has to remain. The check at the end reads the file, not only the listing, to see that
        // the text is gone.
        QCOMPARE(run({QStringLiteral("delete"), QStringLiteral("--yes"), QString::fromUtf8(uris.at(1))}).exitCode, 0);
        const QByteArray after = run({QStringLiteral("list")}).out;
        QVERIFY(!after.contains("Eleanor Shellstrop"));
        QVERIFY(after.contains("Chidi Okafor"));
        QVERIFY(after.contains("Tahani Al-Jamil"));
        QFile card(QString::fromUtf8(file.mid(7)));
        QVERIFY(card.open(QIODevice::ReadOnly));
        QVERIFY(!card.readAll().contains("Eleanor"));
    }

    void errors_data()
    {
        // Each row gives arguments, exit code and a part of the message. In these rows 2 stands
        // for wrong use of the command line and 1 for a command that was understood but can't be
        // done. A person's URI given to unmerge --apart is wrong use, while delete treats it as a
        // failure.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no command") << QStringList{} << 2 << QByteArray("no command");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")} << 2 << QByteArray("unknown command \"frobnicate\"");
        QTest::newRow("family without its command") << QStringList{QStringLiteral("account")} << 2 << QByteArray("\"account\" needs a command; the account commands are add, list, remove, sync");
        QTest::newRow("unknown command of a family") << QStringList{QStringLiteral("account"), QStringLiteral("frob")} << 2 << QByteArray("unknown command \"account frob\"");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--frob"), QStringLiteral("list")} << 2 << QByteArray("frob");
        QTest::newRow("merge needs two") << QStringList{QStringLiteral("merge"), QStringLiteral("vcard://x")} << 2 << QByteArray("wrong arguments");
        QTest::newRow("duplicates option elsewhere") << QStringList{QStringLiteral("list"), QStringLiteral("--duplicates")} << 2 << QByteArray("--duplicates");
        QTest::newRow("show unknown URI") << QStringList{QStringLiteral("show"), QStringLiteral("vcard://nowhere.vcf")} << 1 << QByteArray("unknown URI");
        QTest::newRow("show unknown person") << QStringList{QStringLiteral("show"), QStringLiteral("amicor://999")} << 1 << QByteArray("unknown URI");
        QTest::newRow("merge unknown URIs") << QStringList{QStringLiteral("merge"), QStringLiteral("vcard://a"), QStringLiteral("vcard://b")} << 1 << QByteArray("unknown URI");
        QTest::newRow("unmerge a loose contact") << QStringList{QStringLiteral("unmerge"), QStringLiteral("@lars")} << 1 << QByteArray("not part of a merged person");
        QTest::newRow("add a missing file") << QStringList{QStringLiteral("add"), QStringLiteral("/nonexistent/card.vcf")} << 1 << QByteArray("cannot read");
        QTest::newRow("add a folder") << QStringList{QStringLiteral("add"), QStringLiteral("/")} << 1 << QByteArray("cannot read");
        QTest::newRow("delete a person URI") << QStringList{QStringLiteral("delete"), QStringLiteral("amicor://1")} << 1 << QByteArray("is a person");
        QTest::newRow("rules elsewhere") << QStringList{QStringLiteral("list"), QStringLiteral("--rules"), QStringLiteral("name")} << 2 << QByteArray("--rules does not go with \"list\"");
        QTest::newRow("unknown rule") << QStringList{QStringLiteral("duplicates"), QStringLiteral("--rules"), QStringLiteral("name,soundex")} << 2 << QByteArray("unknown rule \"soundex\"");
        QTest::newRow("rules on merge without --duplicates") << QStringList{QStringLiteral("merge"), QStringLiteral("--rules"), QStringLiteral("email"), QStringLiteral("@lars"), QStringLiteral("@lars")} << 2 << QByteArray("--rules goes with merge --duplicates");
        QTest::newRow("unmerge --apart --all") << QStringList{QStringLiteral("unmerge"), QStringLiteral("--apart"), QStringLiteral("--all")} << 2 << QByteArray("wrong arguments for \"unmerge --apart\"");
        QTest::newRow("region without rules") << QStringList{QStringLiteral("duplicates"), QStringLiteral("--region"), QStringLiteral("DE")} << 2 << QByteArray("--region goes with");
        QTest::newRow("apart needs two") << QStringList{QStringLiteral("apart"), QStringLiteral("@lars")} << 2 << QByteArray("wrong arguments for \"apart\"");
        QTest::newRow("apart of unknown URIs") << QStringList{QStringLiteral("apart"), QStringLiteral("vcard://a"), QStringLiteral("@lars")} << 1 << QByteArray("unknown URI");
        QTest::newRow("apart from itself") << QStringList{QStringLiteral("apart"), QStringLiteral("@lars"), QStringLiteral("@lars")} << 1 << QByteArray("are one person");
        // The second URI is of no card in the book, and still the answer is that the pair is not
        // marked, not that the URI is unknown: a mark can be looked for without its contact.
        QTest::newRow("unapart of a pair never marked") << QStringList{QStringLiteral("unapart"), QStringLiteral("@lars"), QStringLiteral("vcard://a")} << 1 << QByteArray("not marked apart");
        QTest::newRow("unmerge --apart of a person") << QStringList{QStringLiteral("unmerge"), QStringLiteral("--apart"), QStringLiteral("amicor://1")} << 2 << QByteArray("not of a person");
        QTest::newRow("unmerge --apart of a loose contact") << QStringList{QStringLiteral("unmerge"), QStringLiteral("--apart"), QStringLiteral("@lars")} << 1 << QByteArray("not part of a merged person");
        QTest::newRow("apart option elsewhere") << QStringList{QStringLiteral("merge"), QStringLiteral("--apart"), QStringLiteral("@lars"), QStringLiteral("vcard://a")} << 2 << QByteArray("--apart does not go with \"merge\"");
        QTest::newRow("delete unknown URI") << QStringList{QStringLiteral("delete"), QStringLiteral("vcard:///etc/passwd")} << 1 << QByteArray("unknown URI");
    }
    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        // The rows hold a placeholder, because the data function runs before init() has made the
        // folder that the URI contains. Only whole arguments are replaced here, unlike in run().
        for (QString &arg : args) {
            if (arg == QLatin1String("@lars"))
                arg = uriOf("home/lars.vcf");
        }
        const Run result = run(args);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(message), result.err.constData());
        // Scripts and users tell the tool's messages by this prefix, so the first line of standard
        // error must carry it, whatever goes wrong.
        QCOMPARE(result.err.trimmed().split('\n').first().startsWith("amicor-people: "), true);
    }

    // A merge store that can't be read is never taken for one without merges: reading
    // commands name the cause and fail, or go on with --ignore-merges, saying so; changes
    // name it too; --json carries it; the file is left as it is.
    void unreadableMergeStoreIsTold_data()
    {
        // fault picks the way in which the test spoils the store, message is the cause told to the
        // user, and error is the name that the JSON output gives for it. A folder in place of the
        // file counts as missing, and only the lock is something that can pass by itself.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("error");
        QTest::newRow("damaged") << "damaged" << QByteArray("is damaged, or it is no merge store") << "CorruptError";
        QTest::newRow("random bytes") << "random" << QByteArray("is damaged, or it is no merge store") << "CorruptError";
        QTest::newRow("zeros") << "zeros" << QByteArray("is damaged, or it is no merge store") << "CorruptError";
        QTest::newRow("truncated") << "truncated" << QByteArray("is damaged, or it is no merge store") << "CorruptError";
        QTest::newRow("another program's database") << "foreign" << QByteArray("is damaged, or it is no merge store") << "CorruptError";
        QTest::newRow("a folder in its place") << "folder" << QByteArray("is missing") << "MissingError";
        QTest::newRow("locked by another program") << "locked" << QByteArray("is locked by another program") << "LockedError";
    }

    void unreadableMergeStoreIsTold()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, message);
        QFETCH(QString, error);
        // The store's place inside the data folder. For the fault "folder" a folder of that very
        // name is made; for the others only the folder above it, and the file is written below.
        const QString store = m_data->path() + QStringLiteral("/amicor/persondb");
        QVERIFY(QDir().mkpath(fault == QLatin1String("folder") ? store : QFileInfo(store).absolutePath()));
        const auto writeStore = [&](const QByteArray &bytes) {
            QFile file(store);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        const QString holder = QStringLiteral("tool-test-holder");
        // Opens a connection under the name holder and runs the statements in order; after the
        // first failure "ran &&" skips the rest. The connection stays open on return, which the
        // lock needs, and the local db handle is gone by then, so that closeSql() can remove the
        // connection without Qt finding it in use.
        const auto runSql = [&](const QStringList &statements) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
            db.setDatabaseName(store);
            bool ran = db.open();
            for (const QString &statement : statements)
                ran = ran && QSqlQuery(db).exec(statement);
            return ran;
        };
        const auto closeSql = [&] { QSqlDatabase::removeDatabase(holder); };
        if (fault == QLatin1String("damaged")) {
            QVERIFY(writeStore(QByteArray(4096, 'x')));
        } else if (fault == QLatin1String("random")) {
            QByteArray bytes(8192, Qt::Uninitialized);
            // A fixed seed gives the same bytes in every run, so a failure can be repeated.
            QRandomGenerator generator(3);
            for (char &byte : bytes)
                byte = char(generator.bounded(256));
            QVERIFY(writeStore(bytes));
        } else if (fault == QLatin1String("zeros")) {
            QVERIFY(writeStore(QByteArray(16384, '\0')));
        } else if (fault == QLatin1String("truncated")) {
            // Fills a proper store with 3000 rows, enough to spread the table over many pages.
            // Cutting the file to two fifths then leaves a valid beginning while later pages are
            // gone: looking at the start of the file alone would not show the damage.
            QVERIFY(runSql({QStringLiteral("CREATE TABLE persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)"),
                            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                           "INSERT INTO persons SELECT 'vcard:/x/' || i || hex(randomblob(20)), i / 2 FROM n")}));
            // SQLite must be done with the file before it is cut, or the connection could still
            // write to it.
            closeSql();
            QFile file(store);
            QVERIFY(file.resize(file.size() * 2 / 5));
        } else if (fault == QLatin1String("foreign")) {
            // A sound SQLite database with a table of the same name but other columns. It opens
            // without an error, so only a look at the columns tells that it is no merge store.
            QVERIFY(runSql({QStringLiteral("CREATE TABLE persons (id INTEGER PRIMARY KEY, name TEXT)"),
                            QStringLiteral("INSERT INTO persons (name) VALUES ('Ada')")}));
            closeSql();
        } else if (fault == QLatin1String("locked")) {
            // A valid store with one merge, made first and closed again. The lock is taken further
            // down, after its content was read.
            QVERIFY(runSql({QStringLiteral("CREATE TABLE persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)"),
                            QStringLiteral("INSERT INTO persons VALUES ('vcard:/x', 1), ('vcard:/y', 1)")}));
            closeSql();
        }
        // Gives the lock back by rolling back the open transaction, so the UPDATE made under it
        // never reaches the file. Only the locked case still has a connection at this point; for
        // the other faults this does nothing, and calling it twice does no harm.
        const auto unlock = [&] {
            if (QSqlDatabase::contains(holder)) {
                QSqlQuery(QSqlDatabase::database(holder)).exec(QStringLiteral("ROLLBACK"));
                closeSql();
            }
        };
        // Makes sure that the lock goes also when a check fails and returns early. Otherwise the
        // connection would stay open after the folder is deleted.
        auto release = qScopeGuard(unlock);
        const auto contentOf = [&] {
            QFile file(store);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // The bytes to compare with at the end. Where a folder stands in for the file this is
        // empty, and the comparison is left out there.
        const QByteArray before = contentOf();
        // Held for longer than the tool waits, for the whole of this test. Taken after the
        // file was read: closing any descriptor of the file would drop this process's lock.
        if (fault == QLatin1String("locked"))
            QVERIFY(runSql({QStringLiteral("BEGIN EXCLUSIVE"), QStringLiteral("UPDATE persons SET personID = 2")}));
        // The part of the message that all commands share: which store and what is the matter with
        // it. Each command puts its own beginning before it.
        const QByteArray cause = "the merge store \"" + store.toUtf8() + "\" " + message;

        // Without --ignore-merges nothing may be printed as data. A listing without merges would
        // look complete to a script that reads standard output only.
        const Run listed = run({QStringLiteral("list")});
        QVERIFY2(listed.exitCode == 1, listed.err.constData());
        QVERIFY2(listed.err.contains(QByteArray("amicor-people: the merges can't be read: " + cause)), listed.err.constData());
        QVERIFY2(listed.err.contains("give --ignore-merges to go on without them"), listed.err.constData());
        QVERIFY(listed.out.isEmpty());

        // In JSON the failure is told in the document as well: there is output although the exit
        // code is 1, with an object that names the error, the store and that it was not ignored.
        const Run json = run({QStringLiteral("--json"), QStringLiteral("list")});
        QCOMPARE(json.exitCode, 1);
        const QJsonObject state = json.object().value(QLatin1String("mergeStore")).toObject();
        QCOMPARE(state.value(QLatin1String("error")).toString(), error);
        QCOMPARE(state.value(QLatin1String("path")).toString(), store);
        QCOMPARE(state.value(QLatin1String("ignored")).toBool(), false);

        // With the option the same command succeeds and lists the persons, but both outputs still
        // say that merges were left out: a message on standard error and "ignored" in the
        // document.
        const Run ignoring = run({QStringLiteral("--ignore-merges"), QStringLiteral("--json"), QStringLiteral("list")});
        QCOMPARE(ignoring.exitCode, 0);
        QVERIFY2(ignoring.err.contains("going on without them (--ignore-merges)"), ignoring.err.constData());
        QVERIFY(!ignoring.json("persons").isEmpty());
        QCOMPARE(ignoring.object().value(QLatin1String("mergeStore")).toObject().value(QLatin1String("ignored")).toBool(), true);

        // Changes say the true cause, never "no merges" (a lock: see the store's own tests,
        // each change would wait for it again).
        if (fault == QLatin1String("locked"))
            return;
        // The option covers reading alone. It is given to the three changes too, and each still
        // has to refuse, as it would write to a store that it can't read.
        const Run merged = run({QStringLiteral("--ignore-merges"), QStringLiteral("merge"), uriOf("home/lars.vcf"), uriOf("home/yuki.vcf")});
        QCOMPARE(merged.exitCode, 1);
        QVERIFY2(merged.err.contains(QByteArray("amicor-people: nothing merged: " + cause)), merged.err.constData());
        const Run unmerged = run({QStringLiteral("--ignore-merges"), QStringLiteral("unmerge"), QStringLiteral("--all"), QStringLiteral("--yes")});
        QCOMPARE(unmerged.exitCode, 1);
        QVERIFY2(unmerged.err.contains(QByteArray("amicor-people: nothing unmerged: " + cause)), unmerged.err.constData());
        const Run apart = run({QStringLiteral("--ignore-merges"), QStringLiteral("apart"), uriOf("home/lars.vcf"), uriOf("home/yuki.vcf")});
        QCOMPARE(apart.exitCode, 1);
        QVERIFY2(apart.err.contains(QByteArray("are different people: " + cause)), apart.err.constData());

        // The guard is dismissed and its work done here instead of at the end, because the
        // connection has to be closed before the file is read for the comparison. It must be the
        // same bytes as at the start: neither the readings nor the refused changes may repair or
        // replace the store.
        release.dismiss();
        unlock();
        if (QFileInfo(store).isFile())
            QCOMPARE(contentOf(), before);
    }

    // Starts a watch, waits until it says that it is ready, then adds and removes a card. The card
    // goes into a folder that did not exist when the watch began, so new folders have to be
    // noticed as well. The removed person is still named, though its card is gone by then.
    void watchPrintsChangesAsTheyHappen()
    {
        Watch watch(m_data->path());
        QVERIFY2(watch.waitForLine("Watching 15 persons"), watch.seen.constData());

        const QString file = cards() + QStringLiteral("/new/nadia.vcf");
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile card(file);
        QVERIFY(card.open(QIODevice::WriteOnly));
        card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Nadia Haddad\r\nEND:VCARD\r\n");
        card.close();
        QVERIFY2(watch.waitForLine("person added\t" + uriOf("new/nadia.vcf").toUtf8() + "\tNadia Haddad"), watch.seen.constData());

        QVERIFY(QFile::remove(file));
        QVERIFY2(watch.waitForLine("person removed\t" + uriOf("new/nadia.vcf").toUtf8() + "\tNadia Haddad"), watch.seen.constData());
    }

    // The merge is done by a second process while the watch runs, so the only way for the watch to
    // learn of it is the store they share.
    void watchPrintsMergesOfAnotherProcess()
    {
        Watch watch(m_data->path());
        QVERIFY2(watch.waitForLine("Watching 15 persons"), watch.seen.constData());

        const QByteArray lars = uriOf("home/lars.vcf").toUtf8();
        const QByteArray yuki = uriOf("home/yuki.vcf").toUtf8();
        const Run merged = run({QStringLiteral("merge"), QString::fromUtf8(lars), QString::fromUtf8(yuki)});
        QCOMPARE(merged.exitCode, 0);
        const QByteArray person = merged.out.trimmed();
        // Waits for one event; the two checks after it do not wait and ask for events that have to
        // be there by then. They compare person and contact, so an event for the wrong card would
        // not do.
        QVERIFY2(watch.waitForLine("contact merged\t" + person + '\t' + yuki), watch.seen.constData());
        QVERIFY2(watch.seen.contains(QByteArray("contact merged\t" + person + '\t' + lars)), watch.seen.constData());
        QVERIFY2(watch.seen.contains(QByteArray("contact added\t" + person + '\t' + yuki)), watch.seen.constData());

        // The person had two contacts and all are taken out, so the person itself has to be
        // reported as removed, after which its URI stands for nobody.
        QCOMPARE(run({QStringLiteral("unmerge"), QString::fromUtf8(person)}).exitCode, 0);
        QVERIFY2(watch.waitForLine("contact unmerged\t" + yuki), watch.seen.constData());
        QVERIFY2(watch.waitForLine("person removed\t" + person), watch.seen.constData());
    }

    void listsSortedByNameWithTheLocalesCollation()
    {
        // Byte order would put "Émile" after "Zoë"; the collation puts it among the E's.
        writeCard(QStringLiteral("more/emile.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Émile Zola\r\nEND:VCARD\r\n");
        // Written in lower case on purpose: in byte order all small letters come after all
        // capitals, while the collation puts this name right after the other one in E.
        writeCard(QStringLiteral("more/eve.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:eve adams\r\nEND:VCARD\r\n");
        const QStringList names = namesListed();
        QCOMPARE(names.size(), 17);
        const QStringList expected{QStringLiteral("Amara Okafor"), QStringLiteral("Ana Müller"), QStringLiteral("Ana Müller"),
                                   QStringLiteral("Émile Zola"), QStringLiteral("eve adams"), QStringLiteral("Jean-Luc Picard")};
        // The first six of 17 names (15 and the two new ones) are compared in full. For the others
        // it is enough that accented letters sort beside their plain forms.
        QCOMPARE(names.mid(0, 6), expected);
        QVERIFY(names.indexOf(QStringLiteral("Olúwásẹun Adébáyọ̀")) < names.indexOf(QStringLiteral("Priya Raman")));
        QVERIFY(names.indexOf(QStringLiteral("Sofía García")) < names.indexOf(QStringLiteral("Zoë Kovač")));
        // Equal names come in the order of their URIs, the same in every run.
        const QList<QByteArray> lines = run({QStringLiteral("list")}).lines();
        // Entries 1 and 2 are the two persons of equal name. "home/ana.vcf" sorts before
        // "work/ana-mueller.vcf", and the second listing makes sure that this order doesn't change
        // from run to run.
        QVERIFY(lines.at(1).startsWith(QByteArray(uriOf("home/ana.vcf").toUtf8() + '\t')));
        QVERIFY(lines.at(2).startsWith(QByteArray(uriOf(s_anaWork).toUtf8() + '\t')));
        QCOMPARE(run({QStringLiteral("list")}).lines(), lines);
        const Run contacts = run({QStringLiteral("contacts")});
        QVERIFY(contacts.lines().at(3).contains("\tÉmile Zola"));
    }

    // One listing in both forms: on a terminal a table with a header, shortened URIs and cut
    // values, into a pipe the full values separated by tabs. The card with a very long name and
    // address makes sure that there is something to cut.
    void terminalTableAndPipedValues()
    {
        writeCard(QStringLiteral("long.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bartholomew Maximilian Fitzgerald-Throckmorton the Third\r\n"
                                              "EMAIL:bartholomew.maximilian.fitzgerald-throckmorton@example.com\r\nEND:VCARD\r\n");
        const Run shown = terminal({QStringLiteral("list")}, {}, 100);
        QCOMPARE(shown.exitCode, 0);
        const QList<QByteArray> lines = shown.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 17); // a header and 16 persons
        QVERIFY2(lines.first().startsWith("PERSON"), lines.first().constData());
        const qsizetype nameColumn = lines.first().indexOf("NAME");
        QVERIFY(nameColumn > 0);
        // Positions are compared in decoded text, since a letter or sign outside ASCII takes
        // several bytes in UTF-8 and would shift the column when bytes are counted.
        QVERIFY2(QString::fromUtf8(lines.at(1)).indexOf(QStringLiteral("Amara")) == QString::fromUtf8(lines.first()).indexOf(QStringLiteral("NAME")),
                 lines.at(1).constData());
        // The data folder is left out of card URIs; what doesn't fit is cut with "…".
        QVERIFY2(!shown.out.contains(cards().toUtf8()), shown.out.constData());
        QVERIFY(shown.out.contains("work/amara-okafor.vcf"));
        QVERIFY2(shown.out.contains("…"), shown.out.constData());
        // The terminal turns each line end into a carriage return and a newline, so lines split at
        // the newline still end in "\r"; trimmed() takes that and the padding away before
        // measuring. The length is taken in characters, not bytes.
        for (const QByteArray &line : lines)
            QVERIFY2(QString::fromUtf8(line).trimmed().size() <= 100, line.constData());

        // No header and no cutting in a pipe: 16 lines for 16 persons, the URI in full, and three
        // tabs, that is four fields, in each line, so that a script can split them blindly.
        const Run piped = run({QStringLiteral("list")});
        QCOMPARE(piped.lines().size(), 16);
        QVERIFY(!piped.out.contains("PERSON"));
        QVERIFY(piped.out.contains(QByteArray(uriOf("long.vcf").toUtf8() + "\tBartholomew Maximilian Fitzgerald-Throckmorton the Third\t")));
        for (const QByteArray &line : piped.lines())
            QCOMPARE(line.count('\t'), 3);
    }

    void valuesCannotBreakRecordsOrReachTheTerminal()
    {
        // A tab, a line break (the vCard escape) and an escape sequence in the name.
        writeCard(QStringLiteral("evil.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Evil\tName\\nSecond \x1b[31mRed\\\\\r\nEND:VCARD\r\n");
        // 15 demo persons and this one give 16 lines: the line break in the name must not add a
        // seventeenth.
        const Run piped = run({QStringLiteral("list")});
        QCOMPARE(piped.lines().size(), 16);
        // Control characters are printed as visible escapes, and a backslash is doubled so that
        // these can be told from text that looks alike. The two backslashes at the end of the
        // card's name are the vCard escape for one; that one is printed as two again.
        QVERIFY2(piped.out.contains(QByteArray(uriOf("evil.vcf").toUtf8() + "\tEvil\\tName\\nSecond \\x1b[31mRed\\\\\t")), piped.out.constData());
        QVERIFY(!piped.out.contains('\x1b'));
        const Run shown = terminal({QStringLiteral("show"), uriOf("evil.vcf")});
        QCOMPARE(shown.exitCode, 0);
        // Looks for the card's own colour sequence and not for the escape character as such. The
        // check after it makes sure that the name is shown in its escaped form and not left out.
        QVERIFY2(!shown.out.contains("\x1b[31m"), shown.out.constData());
        QVERIFY(shown.out.contains("Evil\\tName\\nSecond \\x1b[31mRed"));
        // JSON has its own escapes: the value comes through whole.
        const QJsonObject person = run({QStringLiteral("--json"), QStringLiteral("show"), uriOf("evil.vcf")}).object().value(QLatin1String("person")).toObject();
        QCOMPARE(person.value(QLatin1String("name")).toString(), QStringLiteral("Evil\tName\nSecond \x1b[31mRed\\"));
    }

    // Bidirectional controls reorder what follows them on the line; C1's U+009B starts a
    // terminal escape sequence. Both reach neither the text nor the JSON output raw.
    void bidiAndC1ControlsAreEscaped_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("list") << QStringList{QStringLiteral("list")} << QByteArray("Mallory \\u202egpj.exe\\x9b31m \\u2066x\\u2069");
        QTest::newRow("show") << QStringList{QStringLiteral("show"), QStringLiteral("Mallory")} << QByteArray("Mallory \\u202egpj.exe\\x9b31m");
        QTest::newRow("list --json") << QStringList{QStringLiteral("--json"), QStringLiteral("list")}
                                     << QByteArray("Mallory \\u202egpj.exe\\u009b31m \\u2066x\\u2069");
        QTest::newRow("show --json") << QStringList{QStringLiteral("--json"), QStringLiteral("show"), QStringLiteral("Mallory")}
                                     << QByteArray("Mallory \\u202egpj.exe\\u009b31m \\u2066x\\u2069");
    }
    void bidiAndC1ControlsAreEscaped()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, expected);
        // Holds an override that turns the reading direction, a C1 control and a pair of isolates,
        // so that each kind of character is in one name.
        const QString name = QStringLiteral("Mallory \u202Egpj.exe\u009B31m \u2066x\u2069");
        writeCardOf(QStringLiteral("bidi.vcf"), "FN:" + name.toUtf8() + "\r\n");
        const Run result = run(args);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.contains(expected), result.out.constData());
        // The UTF-8 bytes of U+202E, U+009B, U+2066 and U+2069. None of them may be in the output,
        // wherever it is, not only within the name.
        for (const char *raw : {"\xE2\x80\xAE", "\xC2\x9B", "\xE2\x81\xA6", "\xE2\x81\xA9"})
            QVERIFY(!result.out.contains(raw));
        if (args.constFirst() == QLatin1String("--json") && args.at(1) == QLatin1String("list"))
            QVERIFY(!personNamed(result.json("persons"), name).isEmpty()); // the escapes read back as the name
    }

    // A pipe must get data alone: the count and the "none found" message belong on standard error.
    // After the merge there is no duplicate left, and standard output is empty, which a script
    // reads as no lines.
    void statusMessagesStayOutOfTheData()
    {
        const Run found = run({QStringLiteral("duplicates")});
        QCOMPARE(found.exitCode, 0);
        QVERIFY(found.err.contains("4 groups"));
        QVERIFY(!found.out.contains("groups"));
        QCOMPARE(found.lines().size(), 8); // one line per member of the four groups
        run({QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--yes")});
        const Run none = run({QStringLiteral("duplicates")});
        QCOMPARE(none.exitCode, 0);
        QVERIFY(none.out.isEmpty());
        QVERIFY(none.err.contains("No duplicates found."));
    }

    void addressing_data()
    {
        // Every way to name a person, with the card it has to find. An empty second column marks a
        // row that expects an error, whose message is in the third.
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QByteArray>("expected"); // the card of the person, or "" for an error
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("card path relative to here") << QStringLiteral("./home/lars.vcf") << QByteArray("home/lars.vcf") << QByteArray();
        QTest::newRow("absolute card path") << QStringLiteral("@cards/home/lars.vcf") << QByteArray("home/lars.vcf") << QByteArray();
        QTest::newRow("vcard:/// form") << QStringLiteral("vcard://@cards/home/lars.vcf") << QByteArray("home/lars.vcf") << QByteArray();
        QTest::newRow("contact URI") << QStringLiteral("vcard:/@cards/home/lars.vcf") << QByteArray("home/lars.vcf") << QByteArray();
        QTest::newRow("name in another case") << QStringLiteral("lars NILSSON") << QByteArray("home/lars.vcf") << QByteArray();
        QTest::newRow("name without accents") << QStringLiteral("zoe kovac") << QByteArray("phone/zoe.vcf") << QByteArray();
        QTest::newRow("e-mail address") << QStringLiteral("SOFIA@example.es") << QByteArray("work/sofia-garcia.vcf") << QByteArray();
        // The number is written with a slash and a hyphen and without its first digits, so it is
        // compared by its digits and not as text.
        QTest::newRow("phone number written otherwise") << QStringLiteral("170/555-0101") << QByteArray("home/ana.vcf") << QByteArray();
        QTest::newRow("ambiguous term") << QStringLiteral("muller") << QByteArray() << QByteArray("\"muller\" matches 2 persons");
        QTest::newRow("unknown term") << QStringLiteral("nobody at all") << QByteArray() << QByteArray("no person matches \"nobody at all\"; see 'amicor-people list'");
        QTest::newRow("unknown URI") << QStringLiteral("vcard:///nowhere.vcf") << QByteArray() << QByteArray("unknown URI \"vcard:///nowhere.vcf\"; see 'amicor-people list'");
        QTest::newRow("file that is no card") << QStringLiteral("/etc/hostname") << QByteArray() << QByteArray("is no card of the address book");
    }
    void addressing()
    {
        QFETCH(QString, argument);
        QFETCH(QByteArray, expected);
        QFETCH(QByteArray, message);
        // The placeholder is replaced here and not in the rows, since the folder is not made until
        // after the data function has run.
        argument.replace(QLatin1String("@cards"), cards());
        QProcess process;
        process.setWorkingDirectory(cards());
        process.start(qEnvironmentVariable("AMICOR_PEOPLE"), {QStringLiteral("--data-dir"), m_data->path(), QStringLiteral("--json"), QStringLiteral("show"), argument});
        QVERIFY(process.waitForFinished(60000));
        const QByteArray err = process.readAllStandardError();
        if (expected.isEmpty()) {
            QCOMPARE(process.exitCode(), 1);
            QVERIFY2(err.contains(message), err.constData());
            // An ambiguous term is not decided by the tool. The message lists the URIs of both
            // persons, so that the user can repeat the command with one of them.
            if (message.contains("matches 2"))
                QVERIFY(err.contains(uriOf("home/ana.vcf").toUtf8()) && err.contains(uriOf(s_anaWork).toUtf8()));
            return;
        }
        QCOMPARE(process.exitCode(), 0);
        const QJsonObject person = QJsonDocument::fromJson(process.readAllStandardOutput()).object().value(QLatin1String("person")).toObject();
        // The card is loose, so its person has the card's own URI, and comparing this one value
        // shows that the right card was found.
        QCOMPARE(person.value(QLatin1String("personUri")).toString(), uriOf(expected));
        // No library log line without --verbose.
        QVERIFY2(err.isEmpty(), err.constData());
    }

    // Several terms widen the search: a person who matches one of them is listed. The last name
    // expected contains neither term, so other fields than the name are searched as well.
    void listingsFilterByTerms()
    {
        QCOMPARE(namesListed({QStringLiteral("ana"), QStringLiteral("lars")}),
                 (QStringList{QStringLiteral("Ana Müller"), QStringLiteral("Ana Müller"), QStringLiteral("Lars Nilsson"), QStringLiteral("田中 由紀")}));
        QCOMPARE(run({QStringLiteral("contacts"), QStringLiteral("zoë")}).lines().size(), 1);
        // A listing that finds nobody is a success with no output and a note on standard error.
        // The email and phone queries differ: they return 1 when nothing is found.
        const Run none = run({QStringLiteral("list"), QStringLiteral("nobody")});
        QCOMPARE(none.exitCode, 0);
        QVERIFY(none.out.isEmpty());
        QVERIFY(none.err.contains("No person matches"));
    }

    void mergingDuplicatesAsksOnATerminal_data()
    {
        // Answers and options with the exit code and the number of persons afterwards: 15 when
        // nothing was merged, 15 - 4 = 11 when all four pairs were. An empty answer counts as no,
        // and a dry run is a success though it merges nothing.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("personsAfter");
        QTest::newRow("refused") << QStringList{} << QByteArray("n\n") << 1 << 15;
        QTest::newRow("no answer at all") << QStringList{} << QByteArray("\n") << 1 << 15;
        QTest::newRow("accepted") << QStringList{} << QByteArray("y\n") << 0 << 11;
        QTest::newRow("--yes asks nothing") << QStringList{QStringLiteral("--yes")} << QByteArray() << 0 << 11;
        QTest::newRow("--dry-run changes nothing") << QStringList{QStringLiteral("--dry-run")} << QByteArray() << 0 << 15;
    }
    void mergingDuplicatesAsksOnATerminal()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, answer);
        QFETCH(int, exitCode);
        QFETCH(int, personsAfter);
        const Run merged = terminal(QStringList{QStringLiteral("merge"), QStringLiteral("--duplicates")} + options, answer);
        QCOMPARE(merged.exitCode, exitCode);
        // The question has to appear exactly in the rows without an option: both --yes and
        // --dry-run do without it.
        QCOMPARE(merged.out.contains("[y/N]"), options.isEmpty());
        if (options.isEmpty()) // the plan shows before the question
            QVERIFY2(merged.out.contains("Merging 4 groups") && merged.out.contains("Priya Raman"), merged.out.constData());
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), personsAfter);
        if (options.contains(QStringLiteral("--dry-run")))
            QVERIFY2(merged.out.contains("nothing merged (dry run)"), merged.out.constData());
        if (personsAfter == 11) // each merge run prints the persons it made
            QCOMPARE(merged.out.count("amicor://"), 4);
    }

    // Off a terminal nobody can answer a question: what would ask needs --yes, and does nothing without it.
    void questionsOffATerminalNeedYes_data()
    {
        // before brings the address book into the state that the command needs: unmerge --all has
        // something to do only after a merge. The last column is the count after the same command
        // with --yes: 11 after merging the pairs, 15 after undoing them, 14 after deleting one
        // card.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("personsAfterYes");
        const QStringList none;
        const QStringList mergeAll{QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--yes")};
        QTest::newRow("merge --duplicates") << none << QStringList{QStringLiteral("merge"), QStringLiteral("--duplicates")} << 11;
        QTest::newRow("unmerge --all") << mergeAll << QStringList{QStringLiteral("unmerge"), QStringLiteral("--all")} << 15;
        QTest::newRow("delete") << none << QStringList{QStringLiteral("delete"), QStringLiteral("./home/lars.vcf")} << 14;
    }
    void questionsOffATerminalNeedYes()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, args);
        QFETCH(int, personsAfterYes);
        if (!before.isEmpty())
            QCOMPARE(run(before).exitCode, 0);
        // Counted here and not fixed, because the rows start from different states. The refused
        // command must leave exactly this number.
        const int persons = int(run({QStringLiteral("list")}).lines().size());
        const Run refused = run(args);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains("give --yes"), refused.err.constData());
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), persons);
        QCOMPARE(run(args + QStringList{QStringLiteral("--yes")}).exitCode, 0);
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), personsAfterYes);
    }

    // The dry run prints the groups under the same key as the duplicates command. Afterwards there
    // may be an empty store or none at all; in either case it holds no merge, and all 15 persons
    // are still there.
    void dryRunPrintsTheGroupsAndChangesNothing()
    {
        const Run dry = run({QStringLiteral("--json"), QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--dry-run")});
        QCOMPARE(dry.exitCode, 0);
        QCOMPARE(dry.json("groups").size(), 4);
        QVERIFY(!QFile::exists(m_data->path() + QStringLiteral("/amicor/persondb"))
                || run({QStringLiteral("unmerge"), QStringLiteral("--all"), QStringLiteral("--yes")}).err.contains("No merges"));
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), 15);
    }

    // A card stands for the person it belongs to: naming it in a second merge adds the other card
    // to that person, which keeps its URI and now has three contacts. A card and its own person
    // are one person already, so merging these two is an error and no silent success.
    void mergingACardOfAMergedPersonJoinsThatPerson()
    {
        const Run first = run({QStringLiteral("merge"), QStringLiteral("./home/ana.vcf"), QStringLiteral("@ana-work")});
        QCOMPARE(first.exitCode, 0);
        const QByteArray person = first.out.trimmed();
        const Run more = run({QStringLiteral("merge"), QStringLiteral("./home/ana.vcf"), QStringLiteral("lars")});
        QCOMPARE(more.exitCode, 0);
        QCOMPARE(more.out.trimmed(), person);
        QCOMPARE(personNamed(run({QStringLiteral("--json"), QStringLiteral("list")}).json("persons"), QStringLiteral("Ana Müller"), 3)
                     .value(QLatin1String("personUri")).toString().toUtf8(), person);
        const Run again = run({QStringLiteral("merge"), QStringLiteral("./home/ana.vcf"), QString::fromUtf8(person)});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains("one person already"), again.err.constData());
    }

    // Starts from the 11 persons left after merging all pairs.
    void unmergeSeveralAndAll()
    {
        QCOMPARE(run({QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--yes")}).exitCode, 0);
        const QList<QByteArray> persons = run({QStringLiteral("list"), QStringLiteral("müller"), QStringLiteral("picard")}).lines();
        QCOMPARE(persons.size(), 2);
        // One person is named by URI and the other by a part of the name, in one command. Two
        // pairs are undone, so the count goes from 11 to 13.
        const Run two = run({QStringLiteral("unmerge"), QString::fromUtf8(persons.at(0).split('\t').first()), QStringLiteral("picard")});
        QCOMPARE(two.exitCode, 0);
        QCOMPARE(two.lines().size(), 2);
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), 13);

        // Undoing every merge is not done unasked, nor without a terminal to ask on.
        const Run unasked = run({QStringLiteral("unmerge"), QStringLiteral("--all")});
        QCOMPARE(unasked.exitCode, 1);
        QVERIFY2(unasked.err.contains("--yes"), unasked.err.constData());
        // The same command with a terminal: "n" leaves the 13 persons, "y" undoes the last two
        // merges and gives 15 again.
        QCOMPARE(terminal({QStringLiteral("unmerge"), QStringLiteral("--all")}, "n\n").exitCode, 1);
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), 13);
        QCOMPARE(terminal({QStringLiteral("unmerge"), QStringLiteral("--all")}, "y\n").exitCode, 0);
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), 15);
        // With no merge left the command still succeeds, so it can be repeated without harm.
        QCOMPARE(run({QStringLiteral("unmerge"), QStringLiteral("--all"), QStringLiteral("--yes")}).exitCode, 0);
    }

    void unmergeRefusedByTheStoreFails()
    {
        const Run merged = run({QStringLiteral("merge"), uriOf("home/lars.vcf"), uriOf("home/yuki.vcf")});
        QCOMPARE(merged.exitCode, 0);
        // Another program holds the store's write lock for longer than a writer waits.
        {
            // The handle and the query live in a block of their own, because
            // QSqlDatabase::removeDatabase() wants both gone; Qt warns that the connection is
            // still in use otherwise.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
            db.setDatabaseName(m_data->path() + QStringLiteral("/amicor/persondb"));
            QVERIFY(db.open());
            QSqlQuery lock(db);
            // Takes the write lock but lets others go on reading. The tool can thus read the
            // merges and find the person, and fails only when it comes to writing, which is the
            // case this test is for.
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
            const Run refused = run({QStringLiteral("unmerge"), QString::fromUtf8(merged.out.trimmed())});
            QCOMPARE(refused.exitCode, 1);
            QVERIFY2(refused.err.contains("not unmerged: "), refused.err.constData());
            QVERIFY(refused.out.isEmpty());
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
        // 14 persons mean that the merge of two cards is still whole: the refused command undid no
        // part of it.
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), 14);
    }

    // Goes through the ways to delete: refused on a terminal, refused without one, accepted, and
    // unasked with --yes. Whether the file is there is checked after each of the first three, not
    // only what the tool says.
    void deleteAsksOnATerminal()
    {
        const QString lars = uriOf("home/lars.vcf");
        const Run refused = terminal({QStringLiteral("delete"), QStringLiteral("Lars")}, "n\n");
        QCOMPARE(refused.exitCode, 1);
        // The term was only a part of the name, so the question shows the full name and the URI of
        // the card that was found.
        QVERIFY2(refused.out.contains(QByteArray("Delete the card of \"Lars Nilsson\" (" + lars.toUtf8() + ")? [y/N]")), refused.out.constData());
        QVERIFY(QFile::exists(lars.mid(7)));
        // Off a terminal nobody can answer: only --yes deletes.
        const Run unattended = run({QStringLiteral("delete"), QStringLiteral("Lars")});
        QCOMPARE(unattended.exitCode, 1);
        QVERIFY2(unattended.err.contains("give --yes"), unattended.err.constData());
        QVERIFY(QFile::exists(lars.mid(7)));
        QCOMPARE(terminal({QStringLiteral("delete"), QStringLiteral("Lars")}, "y\n").exitCode, 0);
        QVERIFY(!QFile::exists(lars.mid(7)));
        const Run unasked = terminal({QStringLiteral("delete"), QStringLiteral("--yes"), QStringLiteral("./home/yuki.vcf")});
        QCOMPARE(unasked.exitCode, 0);
        QVERIFY(!unasked.out.contains("[y/N]"));
        // A merged person has several cards: the user names one.
        QCOMPARE(run({QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--yes")}).exitCode, 0);
        // Which of the two cards is meant can't be told from the person's name, so the command
        // fails and tells how many there are.
        const Run several = run({QStringLiteral("delete"), QStringLiteral("Priya Raman")});
        QCOMPARE(several.exitCode, 1);
        QVERIFY2(several.err.contains("is a person of 2 contacts"), several.err.constData());
    }

    // A full disk under standard output is a failure, whichever way the text went out.
    void fullOutputFails_data()
    {
        // The rows cover the text listing, the JSON document and the two commands that print
        // cards, so that none of these ways to standard output misses a failed write.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("list") << QStringList{QStringLiteral("list")};
        QTest::newRow("list --json") << QStringList{QStringLiteral("--json"), QStringLiteral("list")};
        QTest::newRow("export") << QStringList{QStringLiteral("export")};
        QTest::newRow("show --vcard") << QStringList{QStringLiteral("show"), QStringLiteral("--vcard"), QStringLiteral("@ana-work")};
    }
    void fullOutputFails()
    {
        // Writing to this device fails as on a full disk, and it needs no disk to be filled.
        // Systems without it skip the test.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("this system has no /dev/full");
        QFETCH(QStringList, args);
        args.replaceInStrings(QStringLiteral("@ana-work"), uriOf(s_anaWork));
        QProcess process;
        process.setProgram(qEnvironmentVariable("AMICOR_PEOPLE"));
        process.setArguments(QStringList{QStringLiteral("--data-dir"), m_data->path()} + args);
        // run() can't be used here, as it reads standard output through a pipe; this sends it to
        // the device instead.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start();
        QVERIFY(process.waitForFinished(60000));
        // The tool has to notice the failure and exit by itself with 1; being ended by a signal
        // would not do.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(process.readAllStandardError().contains("the output could not be written in full"));
    }

    void exportReadsBackEqual_data()
    {
        // The same round trip for both versions that an export can be asked for here. Each card
        // must start with its version line, so the line is counted once for each of the 15 cards.
        QTest::addColumn<QString>("version");
        QTest::addColumn<QByteArray>("versionLine");
        QTest::newRow("4.0") << QStringLiteral("4.0") << QByteArray("VERSION:4.0");
        QTest::newRow("3.0") << QStringLiteral("3.0") << QByteArray("VERSION:3.0");
    }
    void exportReadsBackEqual()
    {
        QFETCH(QString, version);
        QFETCH(QByteArray, versionLine);
        const Run exported = run({QStringLiteral("export"), QStringLiteral("--vcard-version"), version});
        QCOMPARE(exported.exitCode, 0);
        const VxContacts::VCardConverter converter;
        const VxContacts::Addressee::List entries = converter.parseVCards(exported.out);
        QCOMPARE(entries.size(), 15);
        QCOMPARE(exported.out.count(versionLine), 15);
        // Every card as the project's parser reads the original, and again once written in this version.
        QDirIterator it(cards(), {QStringLiteral("*.vcf")}, QDir::Files, QDirIterator::Subdirectories);
        int compared = 0;
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const VxContacts::Addressee original = converter.parseVCard(file.readAll());
            // The exported cards need not be in the order of the files, so each original is looked
            // for among all entries. Equality is that of the parsed contacts, not of the text,
            // which may differ in version, order and folding.
            const auto same = [&](const VxContacts::Addressee &entry) { return entry == original; };
            QVERIFY2(std::any_of(entries.cbegin(), entries.cend(), same), qPrintable(it.filePath()));
            ++compared;
        }
        // Makes sure that the loop went through all demo cards; with no file found it would have
        // passed without comparing anything.
        QCOMPARE(compared, 15);

        // A selection, to a file.
        const QString file = m_data->path() + QStringLiteral("/ana.vcf");
        // The term matches the two cards of equal name, so the file holds two. With -o nothing
        // goes to standard output.
        const Run selected = run({QStringLiteral("export"), QStringLiteral("-o"), file, QStringLiteral("ana müller")});
        QCOMPARE(selected.exitCode, 0);
        QVERIFY(selected.out.isEmpty());
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(converter.parseVCards(written.readAll()).size(), 2);
        const Run one = run({QStringLiteral("show"), QStringLiteral("--vcard"), QStringLiteral("sofia")});
        QCOMPARE(one.exitCode, 0);
        QCOMPARE(converter.parseVCards(one.out).size(), 1);
        QCOMPARE(converter.parseVCard(one.out).emails().size(), 2);
    }

    // A killed export leaves the earlier file as it was: the new one is written aside.
    void interruptedExportKeepsTheEarlierFile()
    {
        const QString file = m_data->path() + QStringLiteral("/backup.vcf");
        QCOMPARE(run({QStringLiteral("export"), QStringLiteral("-o"), file}).exitCode, 0);
        QFile backup(file);
        QVERIFY(backup.open(QIODevice::ReadOnly));
        const QByteArray before = backup.readAll();
        backup.close();
        // The file must be well above the limit of 1024 bytes set below, so that the second export
        // is killed halfway and not after its last byte.
        QVERIFY(before.size() > 2048);

        // A file size limit kills the process (SIGXFSZ) in the middle of writing the cards.
        QProcess process;
        process.setProgram(qEnvironmentVariable("AMICOR_PEOPLE"));
        process.setArguments({QStringLiteral("--data-dir"), m_data->path(), QStringLiteral("export"), QStringLiteral("-o"), file});
        // Runs in the child after the fork and before the tool is started, so the limit holds for
        // the tool and not for the test. Only calls allowed between fork and exec may stand here;
        // setrlimit() is a plain system call.
        process.setChildProcessModifier([] {
            const rlimit limit{1024, 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        process.start();
        QVERIFY(process.waitForFinished(60000));
        // The signal's default action ends the process, which QProcess reports as a crash. A
        // normal exit would mean that the limit was not met and the test showed nothing.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), before);
        backup.close();

        // A failed export (no person matches) leaves it too.
        QCOMPARE(run({QStringLiteral("export"), QStringLiteral("-o"), file, QStringLiteral("nobody-at-all")}).exitCode, 1);
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), before);
    }

    void exportMergedWritesOneCardPerPerson()
    {
        // A third card of Priya repeats an address in other case and a number in another form.
        writeCardOf(QStringLiteral("priya-old.vcf"), "FN:Priya Raman\r\nEMAIL:PRIYA.RAMAN@EXAMPLE.COM\r\nTEL:+91 80 40001000\r\n"
                                                     "ORG:Raman Labs\r\n");
        // The three cards of equal name become one person and the three other pairs one each, so
        // 16 cards make 16 - 2 - 3 = 11 persons.
        QCOMPARE(run({QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--yes")}).exitCode, 0);
        const int persons = int(run({QStringLiteral("list")}).lines().size());
        // A plain export writes the cards as they are, all 16, whether they are merged or not.
        // Only --merged goes by persons.
        const Run plain = run({QStringLiteral("export")});
        QVERIFY2(plain.err.contains("Exported 16 cards."), plain.err.constData());
        const Run merged = run({QStringLiteral("export"), QStringLiteral("--merged")});
        QCOMPARE(merged.exitCode, 0);
        QVERIFY2(merged.err.contains(QStringLiteral("Exported %1 cards.").arg(persons).toUtf8()), merged.err.constData());
        const VxContacts::Addressee::List entries = VxContacts::VCardConverter().parseVCards(merged.out);
        QCOMPARE(entries.size(), persons);
        const auto priya = std::find_if(entries.cbegin(), entries.cend(), [](const VxContacts::Addressee &entry) {
            return entry.realName() == QLatin1String("Priya Raman");
        });
        QVERIFY(priya != entries.cend());
        QStringList emails = priya->emails();
        // Three cards have three addresses between them, but two are the same apart from case, so
        // two are left. The preferred one has to come first.
        QCOMPARE(emails.size(), 2);
        QCOMPARE(emails.constFirst(), priya->preferredEmail());
        // Either spelling of the repeated address may be the one kept; it is brought to small
        // letters so that the comparison doesn't depend on which.
        emails.replaceInStrings(QStringLiteral("PRIYA.RAMAN@EXAMPLE.COM"), QStringLiteral("priya.raman@example.com"));
        emails.sort();
        QCOMPARE(emails, (QStringList{QStringLiteral("priya.raman@example.com"), QStringLiteral("priya@example.in")}));
        // The number repeated in another form counts once. The organisation, which the new card
        // adds, comes into the merged card too.
        QCOMPARE(priya->phoneNumbers().size(), 2);
        QCOMPARE(priya->organization(), QStringLiteral("Raman Labs"));
        QCOMPARE(std::count_if(entries.cbegin(), entries.cend(), [](const VxContacts::Addressee &entry) {
                     return entry.realName() == QLatin1String("Priya Raman");
                 }), 1);
    }

    // Sorted by the next date from today: yesterday's birthday comes last, in the next year.
    void birthdaysByTheNextDate()
    {
        // The dates are made from today, so the test holds on any day. 1980 and 2000 are leap
        // years, so 29 February can be written for both.
        const QDate today = QDate::currentDate();
        const QDate yesterday = today.addDays(-1);
        const QDate tomorrow = today.addDays(1);
        // Each of the three cards writes its birthday in another form: with hyphens, as eight
        // digits, and as month and day without a year.
        writeCardOf(QStringLiteral("past.vcf"), "FN:Pat Past\r\nBDAY:" + QDate(1980, yesterday.month(), yesterday.day()).toString(Qt::ISODate).toUtf8() + "\r\n");
        writeCardOf(QStringLiteral("soon.vcf"), "FN:Sam Soon\r\nBDAY:" + QDate(2000, tomorrow.month(), tomorrow.day()).toString(QStringLiteral("yyyyMMdd")).toUtf8() + "\r\n");
        writeCard(QStringLiteral("noyear.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Nova Noyear\r\nBDAY:--" + today.toString(QStringLiteral("MMdd")).toUtf8() + "\r\nEND:VCARD\r\n");
        const Run listed = run({QStringLiteral("--json"), QStringLiteral("birthdays")});
        QCOMPARE(listed.exitCode, 0);
        const QJsonArray birthdays = listed.json("birthdays");
        QStringList names;
        for (const QJsonValue &birthday : birthdays)
            names.append(birthday[QLatin1String("name")].toString());
        // Today's birthday counts as the next one and comes first, then tomorrow's; yesterday's
        // has to wait almost a year. Only these three are listed, so no demo card has a birthday.
        QCOMPARE(names, (QStringList{QStringLiteral("Nova Noyear"), QStringLiteral("Sam Soon"), QStringLiteral("Pat Past")}));
        // Without a year of birth there is no age, and null says so, where 0 would look like a
        // newborn.
        QVERIFY(birthdays[0][QLatin1String("age")].isNull());
        QCOMPARE(birthdays[0][QLatin1String("birthday")].toString(), today.toString(QStringLiteral("--MM-dd")));
        QCOMPARE(birthdays[1][QLatin1String("age")].toInt(), tomorrow.year() - 2000);
        QCOMPARE(birthdays[1][QLatin1String("birthday")].toString(), QDate(2000, tomorrow.month(), tomorrow.day()).toString(Qt::ISODate));
        // Yesterday's date comes round next year (this year, when today is 1 January); 29 February on 1 March.
        const int year = yesterday.year() == today.year() ? today.year() + 1 : today.year();
        // On 10 May 2030 yesterday's birthday is next on 9 May 2031, at the age of 2031 - 1980 =
        // 51. On 1 January 2030 yesterday was in 2029, so the next date is 31 December 2030, at
        // 50. A 29 February that the year doesn't have is moved to 1 March.
        QDate next(year, yesterday.month(), yesterday.day());
        if (!next.isValid())
            next = QDate(year, 3, 1);
        QCOMPARE(birthdays[2][QLatin1String("next")].toString(), next.toString(Qt::ISODate));
        QCOMPARE(birthdays[2][QLatin1String("age")].toInt(), next.year() - 1980);
    }

    void listingsOfFieldsAndAddressBooks()
    {
        // The address has no region: the printed line leaves the empty part out, with no stray
        // comma, and puts the postal code before the town.
        writeCardOf(QStringLiteral("home/adr.vcf"), "FN:Ada Address\r\nN:Address;Ada;;;\r\nADR;TYPE=HOME:;;Hauptstr. 1;Berlin;;10115;Germany\r\n");
        const Run addresses = run({QStringLiteral("postaddress"), QStringLiteral("Ada")});
        QCOMPARE(addresses.exitCode, 0);
        QCOMPARE(addresses.lines(), (QList<QByteArray>{"Ada Address\thome\tHauptstr. 1, 10115 Berlin, Germany"}));
        // The person is found but has no address, and this query treats that as finding nothing:
        // exit code 1.
        QCOMPARE(run({QStringLiteral("postaddress"), QStringLiteral("Lars")}).exitCode, 1);

        // By family name: "Address" before "Adébáyọ̀"; by first name "Ada" before "Amara".
        const QList<QByteArray> byLast = run({QStringLiteral("list"), QStringLiteral("--sort"), QStringLiteral("last")}).lines();
        QVERIFY(byLast.constFirst().contains("Ada Address"));
        const QList<QByteArray> byFirst = run({QStringLiteral("list"), QStringLiteral("--sort"), QStringLiteral("first")}).lines();
        QVERIFY(byFirst.constFirst().contains("Ada Address"));
        QVERIFY(byFirst.at(1).contains("Amara Okafor"));
        QCOMPARE(run({QStringLiteral("list"), QStringLiteral("--sort"), QStringLiteral("age")}).exitCode, 2);

        // Each folder of cards is an address book, with its count.
        const QJsonArray books = run({QStringLiteral("--json"), QStringLiteral("sources")}).json("addressBooks");
        // The sum over all address books has to be the number of cards, 15 and the new one, so no
        // card is counted in two books or in none.
        int total = 0;
        bool home = false;
        for (const QJsonValue &book : books) {
            total += book[QLatin1String("contacts")].toInt();
            home = home || book[QLatin1String("uri")].toString() == QStringLiteral("vcard:/") + cards() + QStringLiteral("/home");
        }
        QVERIFY(home);
        QCOMPARE(total, 16);
    }

    void showPrintsEveryFieldByContact()
    {
        // One card with each field that show has a line for, with values that need work: an
        // organisation of two parts, an escaped comma and an address with an empty beginning.
        writeCard(QStringLiteral("full.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Grace Hopper\r\nN:Hopper;Grace;;;\r\n"
                                              "ORG:US Navy;Computing\r\nTITLE:Rear Admiral\r\nNICKNAME:Amazing Grace\r\n"
                                              "ADR;TYPE=WORK:;;1 Navy Way;Arlington;VA;22201;USA\r\nNOTE:Wrote the first compiler\\, A-0\r\n"
                                              "IMPP:xmpp:grace@example.org\r\nURL:https://example.org/grace\r\nBDAY:1906-12-09\r\nEND:VCARD\r\n");
        const Run shown = run({QStringLiteral("show"), QStringLiteral("grace")});
        QCOMPARE(shown.exitCode, 0);
        // Labels are padded so that the values line up, and each line is indented by two spaces
        // under its contact. The parts of the organisation are joined by a comma, and the vCard
        // escape of the comma in the note is gone.
        for (const char *line : {"Organisation: US Navy, Computing", "Title:        Rear Admiral", "Address:      1 Navy Way, Arlington, VA, 22201, USA",
                                 "Note:         Wrote the first compiler, A-0", "Nickname:     Amazing Grace", "IM:           xmpp:grace@example.org",
                                 "URL:          https://example.org/grace", "Birthday:     1906-12-09"})
            QVERIFY2(shown.out.contains(QByteArray(QByteArray("  ") + line)), shown.out.constData());
        // Fields without a value are left out.
        QVERIFY(!shown.out.contains("Phone"));
        QVERIFY(!shown.out.contains("Groups"));
        // The same details in JSON are under the contact, not under the person, as each card has
        // its own.
        const QJsonObject details = run({QStringLiteral("--json"), QStringLiteral("show"), QStringLiteral("grace")})
                                        .object().value(QLatin1String("person")).toObject().value(QLatin1String("contacts")).toArray()
                                        .first().toObject().value(QLatin1String("details")).toObject();
        QCOMPARE(details.value(QLatin1String("birthday")).toString(), QStringLiteral("1906-12-09"));
        QCOMPARE(details.value(QLatin1String("titles")).toArray(), QJsonArray{QStringLiteral("Rear Admiral")});
    }

    void emailQueryFormat()
    {
        // The whole output is compared, split at newlines: lines() would trim the tab that ends
        // the last line. The empty last element stands for what follows the final newline.
        const Run found = run({QStringLiteral("email"), QStringLiteral("sofía")});
        QCOMPARE(found.exitCode, 0);
        // A status line, then address<TAB>name<TAB> per line: what mutt's query_command reads.
        QCOMPARE(found.out.split('\n'), (QList<QByteArray>{"E-mail addresses matching \"sofía\": 2", "sofia.garcia@example.com\tSofía García\t",
                                                          "sofia@example.es\tSofía García\t", ""}));
        // Finding nothing gives exit code 1, but the status line is still printed, as a mail
        // program skips the first line in any case.
        const Run none = run({QStringLiteral("email"), QStringLiteral("nobody")});
        QCOMPARE(none.exitCode, 1);
        QCOMPARE(none.lines().size(), 1);
        const Run phone = run({QStringLiteral("phone"), QStringLiteral("sofia")});
        QCOMPARE(phone.exitCode, 0);
        QCOMPARE(phone.lines().size(), 2);
        QCOMPARE(phone.out.split('\n').at(1), QByteArray("+34 600 123 456\tSofía García\t"));
    }

    // Three cards of each vCard version; the first two merged, the first file sorting first
    // so that its card names the person, and the third marked apart from the second.
    void writeQueryCards()
    {
        // The address of this card is also on the next one, which lets the tests see that a merged
        // person shows it once.
        writeCard(QStringLiteral("query/a-zed.vcf"), "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Alpha;Zed\r\nFN:Zed Alpha\r\n"
                                                     "EMAIL;INTERNET:zed@alpha.example\r\nTEL;CELL:+49 30 2468024\r\nEND:VCARD\r\n");
        writeCardOf(QStringLiteral("query/b-bea.vcf"), "FN:Bea Query\r\nN:Query;Bea;;;\r\nEMAIL;TYPE=INTERNET:bea@query.example\r\n"
                                                       "EMAIL:zed@alpha.example\r\nTEL;TYPE=HOME:+49 30 7777777\r\n");
        writeCard(QStringLiteral("query/c-cy.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Cy Query\r\nN:Query;Cy;;;\r\n"
                                                    "EMAIL:cy@query.example\r\nTEL;VALUE=uri:tel:+49-30-7654321\r\nEND:VCARD\r\n");
        QCOMPARE(run({QStringLiteral("merge"), uriOf("query/a-zed.vcf"), uriOf("query/b-bea.vcf")}).exitCode, 0);
        QCOMPARE(run({QStringLiteral("apart"), uriOf("query/b-bea.vcf"), uriOf("query/c-cy.vcf")}).exitCode, 0);
    }

    // The queries make rows for the persons they find alone: each is the person that the
    // listing of the whole book shows, with the same values, name and contacts in order.
    void queriedPersonsAreThoseOfTheWholeBook_data()
    {
        // Terms that reach the merged person through either of its cards, and the names expected
        // in order. An empty list means that nobody may be found.
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("name of the person") << QStringLiteral("zed") << QStringList{QStringLiteral("Zed Alpha")};
        QTest::newRow("address of its second card") << QStringLiteral("bea@query") << QStringList{QStringLiteral("Zed Alpha")};
        // A merged person goes by the name of its first card, so the name on its second card finds
        // nobody, while that card's address, file and URI do.
        QTest::newRow("name of its second card only") << QStringLiteral("Bea Query") << QStringList();
        QTest::newRow("shared by both of its cards") << QStringLiteral("zed@alpha.example") << QStringList{QStringLiteral("Zed Alpha")};
        QTest::newRow("found in two persons") << QStringLiteral("query.example") << QStringList{QStringLiteral("Cy Query"), QStringLiteral("Zed Alpha")};
        QTest::newRow("number of a 2.1 card") << QStringLiteral("30 2468024") << QStringList{QStringLiteral("Zed Alpha")};
        // The card writes this number as a tel: URI with hyphens; the search has to find it in its
        // usual form with spaces.
        QTest::newRow("number of a 4.0 card") << QStringLiteral("+49 30 7654321") << QStringList{QStringLiteral("Cy Query")};
        QTest::newRow("file of its second card") << QStringLiteral("query/b-bea.vcf") << QStringList{QStringLiteral("Zed Alpha")};
        QTest::newRow("URI of its second card") << QStringLiteral("@b-bea") << QStringList{QStringLiteral("Zed Alpha")};
        QTest::newRow("person URI") << QStringLiteral("amicor://1") << QStringList{QStringLiteral("Zed Alpha")};
    }

    void queriedPersonsAreThoseOfTheWholeBook()
    {
        QFETCH(QString, term);
        QFETCH(QStringList, names);
        writeQueryCards();
        if (term == QLatin1String("@b-bea"))
            term = uriOf("query/b-bea.vcf");
        // The listing of the whole address book is taken as the reference, by person URI. The
        // queries are compared with it and not with values written down here.
        QHash<QString, QJsonObject> whole;
        for (const QJsonValue &person : run({QStringLiteral("--json"), QStringLiteral("list")}).json("persons"))
            whole.insert(person.toObject().value(QLatin1String("personUri")).toString(), person.toObject());

        const Run found = run({QStringLiteral("--json"), QStringLiteral("list"), term});
        QCOMPARE(found.exitCode, 0);
        QStringList foundNames;
        for (const QJsonValue &value : found.json("persons")) {
            const QJsonObject person = value.toObject();
            foundNames.append(person.value(QLatin1String("name")).toString());
            // Compares the complete object: names, addresses, numbers, photo size and contacts,
            // with their order. A person who is not in the full listing would be compared with an
            // empty object and fail.
            QCOMPARE(person, whole.value(person.value(QLatin1String("personUri")).toString()));
        }
        QCOMPARE(foundNames, names);
        // What the other queries print of one person is what the listing of the book holds.
        if (names.size() != 1)
            return;
        // From here on the term has to mean one person, which show needs; rows that find two or
        // nobody have ended above.
        const QJsonObject person = whole.value(found.json("persons").first().toObject().value(QLatin1String("personUri")).toString());
        QCOMPARE(run({QStringLiteral("--json"), QStringLiteral("show"), term}).object().value(QLatin1String("person")).toObject(), person);
        // The contacts are listed by name.
        QStringList contactUris;
        for (const QJsonValue &contact : run({QStringLiteral("--json"), QStringLiteral("contacts"), term}).json("contacts"))
            contactUris.append(contact.toObject().value(QLatin1String("uri")).toString());
        QStringList expectedUris;
        for (const QJsonValue &contact : person.value(QLatin1String("contacts")).toArray())
            expectedUris.append(contact.toObject().value(QLatin1String("uri")).toString());
        // The contacts command sorts by contact name and the person lists its cards in its own
        // order, so both are sorted before they are compared.
        contactUris.sort();
        expectedUris.sort();
        QCOMPARE(contactUris, expectedUris);
        QJsonArray addresses;
        for (const QJsonValue &address : run({QStringLiteral("--json"), QStringLiteral("email"), term}).json("addresses"))
            addresses.append(address.toObject().value(QLatin1String("address")));
        // Here the order counts: the query has to print the addresses just as the person lists
        // them, each once.
        QCOMPARE(addresses, person.value(QLatin1String("emails")).toArray());
    }

    // A merged person answers a query with every card's values and the name it goes by.
    void queryLinesOfAMergedPerson_data()
    {
        // Each row has the exact lines of standard output, status line included. The cards come
        // from writeQueryCards().
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("email by its second card") << QStringList{QStringLiteral("email"), QStringLiteral("bea")} << 0
                                                  << QList<QByteArray>{"E-mail addresses matching \"bea\": 2", "zed@alpha.example\tZed Alpha\t",
                                                                       "bea@query.example\tZed Alpha\t"};
        // Both persons match. The number in the status line is that of the addresses printed, 3,
        // though the cards hold 4: the one that two cards share is printed once.
        QTest::newRow("email, each address once") << QStringList{QStringLiteral("email"), QStringLiteral("query.example")} << 0
                                                  << QList<QByteArray>{"E-mail addresses matching \"query.example\": 3", "cy@query.example\tCy Query\t",
                                                                       "zed@alpha.example\tZed Alpha\t", "bea@query.example\tZed Alpha\t"};
        QTest::newRow("phone by one number") << QStringList{QStringLiteral("phone"), QStringLiteral("7777777")} << 0
                                             << QList<QByteArray>{"Phone numbers matching \"7777777\": 1", "+49 30 7777777\tZed Alpha\t"};
        QTest::newRow("phone by name") << QStringList{QStringLiteral("phone"), QStringLiteral("zed")} << 0
                                       << QList<QByteArray>{"Phone numbers matching \"zed\": 2", "+49 30 2468024\tZed Alpha\t",
                                                            "+49 30 7777777\tZed Alpha\t"};
        // The name on the second card finds nobody, as in the listing. Email and phone still print
        // their status line and return 1, list and contacts print nothing and return 0, and show
        // prints nothing and returns 1.
        QTest::newRow("email, no match") << QStringList{QStringLiteral("email"), QStringLiteral("Bea Query")} << 1
                                         << QList<QByteArray>{"E-mail addresses matching \"Bea Query\": 0"};
        QTest::newRow("phone, no match") << QStringList{QStringLiteral("phone"), QStringLiteral("0999 999")} << 1
                                         << QList<QByteArray>{"Phone numbers matching \"0999 999\": 0"};
        QTest::newRow("list, no match") << QStringList{QStringLiteral("list"), QStringLiteral("nobody")} << 0 << QList<QByteArray>();
        QTest::newRow("contacts, no match") << QStringList{QStringLiteral("contacts"), QStringLiteral("nobody")} << 0 << QList<QByteArray>();
        QTest::newRow("show, no match") << QStringList{QStringLiteral("show"), QStringLiteral("nobody")} << 1 << QList<QByteArray>();
    }

    void queryLinesOfAMergedPerson()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QList<QByteArray>, lines);
        writeQueryCards();
        const Run answer = run(args);
        QCOMPARE(answer.exitCode, exitCode);
        // Output that ends in a newline splits into its lines and one empty element, which is
        // added to the expected lines. A command that printed nothing gives just that empty
        // element, so the rows without lines fit as well.
        QCOMPARE(answer.out.split('\n'), lines + QList<QByteArray>{QByteArray()});
    }

    // The queries answer from the cards as they are now, however they changed since the
    // last run that saw them.
    void queriesSeeCardsChangedBetweenRuns()
    {
        // Asks the tool anew each time, in a process of its own, so that whatever is remembered
        // between runs must have been stored by the tool.
        const auto addresses = [this](const QString &term) {
            QStringList found;
            for (const QJsonValue &address : run({QStringLiteral("--json"), QStringLiteral("email"), term}).json("addresses"))
                found.append(address.toObject().value(QLatin1String("address")).toString());
            return found;
        };
        writeCardOf(QStringLiteral("query/dana.vcf"), "FN:Dana Stale\r\nEMAIL:dana@old.example\r\n");
        QCOMPARE(addresses(QStringLiteral("dana")), QStringList{QStringLiteral("dana@old.example")});
        // Of the same size, and likely within the same second.
        writeCardOf(QStringLiteral("query/dana.vcf"), "FN:Dana Stale\r\nEMAIL:dana@new.example\r\n");
        // The two addresses are equally long, so neither the size of the file nor a time in whole
        // seconds would give the change away. The new address must be found all the same, and the
        // old one no longer.
        QCOMPARE(addresses(QStringLiteral("dana")), QStringList{QStringLiteral("dana@new.example")});
        QCOMPARE(addresses(QStringLiteral("old.example")), QStringList());
        writeCardOf(QStringLiteral("query/dan.vcf"), "FN:Dan Fresh\r\nEMAIL:dan@fresh.example\r\n");
        // The removed card would match the term "dan" as well, so the single address found shows
        // both that the new file was seen and that the old one is gone.
        QVERIFY(QFile::remove(cards() + QStringLiteral("/query/dana.vcf")));
        QCOMPARE(addresses(QStringLiteral("dan")), QStringList{QStringLiteral("dan@fresh.example")});
        QCOMPARE(run({QStringLiteral("show"), QStringLiteral("query/dana.vcf")}).exitCode, 1);
    }

    void jsonOfEveryCommandHasTheDocumentedShape_data()
    {
        // prepare is a command run before, or nothing; args is the command looked at; documented
        // is its name in the documentation's table; input goes to standard input.
        QTest::addColumn<QStringList>("prepare");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("documented");
        QTest::addColumn<QByteArray>("input");
        const QStringList none;
        const QStringList mergeTwo{QStringLiteral("merge"), QStringLiteral("Lars"), QStringLiteral("Zoë")};
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Nadia Haddad\r\nEND:VCARD\r\n";
        QTest::newRow("list") << none << QStringList{QStringLiteral("list")} << "list" << QByteArray();
        QTest::newRow("list of merged persons") << mergeTwo << QStringList{QStringLiteral("list")} << "list" << QByteArray();
        QTest::newRow("contacts") << none << QStringList{QStringLiteral("contacts")} << "contacts" << QByteArray();
        QTest::newRow("show") << none << QStringList{QStringLiteral("show"), QStringLiteral("sofia")} << "show" << QByteArray();
        QTest::newRow("show --vcard") << none << QStringList{QStringLiteral("show"), QStringLiteral("--vcard"), QStringLiteral("sofia")} << "show --vcard" << QByteArray();
        QTest::newRow("duplicates") << none << QStringList{QStringLiteral("duplicates")} << "duplicates" << QByteArray();
        QTest::newRow("merge --duplicates --dry-run") << none << QStringList{QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--dry-run")} << "merge --duplicates --dry-run" << QByteArray();
        QTest::newRow("merge --duplicates") << none << QStringList{QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--yes")} << "merge" << QByteArray();
        QTest::newRow("merge") << none << mergeTwo << "merge" << QByteArray();
        QTest::newRow("unmerge") << mergeTwo << QStringList{QStringLiteral("unmerge"), QStringLiteral("Lars")} << "unmerge" << QByteArray();
        QTest::newRow("duplicates --rules") << none << QStringList{QStringLiteral("duplicates"), QStringLiteral("--rules"), QStringLiteral("email,phone,fuzzy-name")} << "duplicates" << QByteArray();
        QTest::newRow("apart by term and path") << none << QStringList{QStringLiteral("apart"), QStringLiteral("Zoë"), QStringLiteral("./home/lars.vcf")} << "apart" << QByteArray();
        const QStringList apartTwo{QStringLiteral("apart"), QStringLiteral("Lars"), QStringLiteral("Zoë")};
        QTest::newRow("unapart") << apartTwo << QStringList{QStringLiteral("unapart"), QStringLiteral("Zoë"), QStringLiteral("Lars")} << "unapart" << QByteArray();
        QTest::newRow("unmerge --apart") << mergeTwo << QStringList{QStringLiteral("unmerge"), QStringLiteral("--apart"), QStringLiteral("./home/lars.vcf")} << "unmerge --apart" << QByteArray();
        QTest::newRow("add") << none << QStringList{QStringLiteral("add"), QStringLiteral("-")} << "add" << card;
        QTest::newRow("delete") << none << QStringList{QStringLiteral("delete"), QStringLiteral("--yes"), QStringLiteral("Zoë")} << "delete" << QByteArray();
        QTest::newRow("export") << none << QStringList{QStringLiteral("export")} << "export" << QByteArray();
        QTest::newRow("email") << none << QStringList{QStringLiteral("email"), QStringLiteral("ana")} << "email" << QByteArray();
        QTest::newRow("phone") << none << QStringList{QStringLiteral("phone"), QStringLiteral("ana")} << "phone" << QByteArray();
        QTest::newRow("sources") << none << QStringList{QStringLiteral("sources")} << "sources" << QByteArray();
        QTest::newRow("birthdays") << none << QStringList{QStringLiteral("birthdays")} << "birthdays" << QByteArray();
        // The parts of the address are separated by bars: street, town, region, postal code and
        // country, with the label in brackets. The region is left empty and still needs its place.
        const QStringList withAddress{QStringLiteral("new"), QStringLiteral("--name"), QStringLiteral("Ada Address"), QStringLiteral("--address"),
                                      QStringLiteral("Hauptstr. 1 | Berlin | | 10115 | Germany [home]")};
        QTest::newRow("postaddress") << withAddress << QStringList{QStringLiteral("postaddress"), QStringLiteral("Ada")} << "postaddress" << QByteArray();
        QTest::newRow("new") << none << QStringList{QStringLiteral("new"), QStringLiteral("--name"), QStringLiteral("Nadia Haddad")} << "new" << QByteArray();
        QTest::newRow("add-email") << none << QStringList{QStringLiteral("add-email")} << "add-email" << QByteArray("From: Nadia <nadia@example.org>\r\n\r\n");
        QTest::newRow("add-email --to") << none << QStringList{QStringLiteral("add-email"), QStringLiteral("--to"), QStringLiteral("./home/lars.vcf")} << "add-email --to" << QByteArray("From: <lars2@example.org>\r\n\r\n");
        QTest::newRow("export --merged") << none << QStringList{QStringLiteral("export"), QStringLiteral("--merged")} << "export --merged" << QByteArray();
        QTest::newRow("account list") << none << QStringList{QStringLiteral("account"), QStringLiteral("list")} << "account list" << QByteArray();
        QTest::newRow("account sync") << none << QStringList{QStringLiteral("account"), QStringLiteral("sync")} << "account sync" << QByteArray();
    }
    void jsonOfEveryCommandHasTheDocumentedShape()
    {
        QFETCH(QStringList, prepare);
        QFETCH(QStringList, args);
        QFETCH(QString, documented);
        QFETCH(QByteArray, input);
        const JsonShape shape(qEnvironmentVariable("AMICOR_TOOL_JSON_DOC"));
        // Comparing with a command that is missing in the table would mean comparing with no keys
        // at all, with a message that misses the point, so this is asked first.
        QVERIFY2(shape.documents.contains(documented), qPrintable(documented));
        if (!prepare.isEmpty())
            QCOMPARE(run(prepare).exitCode, 0);
        // Empty input is passed on as null, which run() takes as nothing to write.
        const Run result = run(QStringList{QStringLiteral("--json")} + args, input.isEmpty() ? QByteArray() : input);
        QCOMPARE(result.exitCode, 0);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(result.out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, result.out.constData());
        QCOMPARE(document.object().value(QLatin1String("version")).toInt(), 1);
        QMap<QString, QString> keys = shape.documents.value(documented);
        // Every document carries "version", which is not in each command's table, so it is added
        // to the expected keys. Without it each document would have one key too many.
        keys.insert(QStringLiteral("version"), QStringLiteral("number"));
        const QString mismatch = shape.checkKeys(document.object(), keys, documented);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void watchPrintsOneJsonObjectPerEvent()
    {
        const JsonShape shape(qEnvironmentVariable("AMICOR_TOOL_JSON_DOC"));
        Watch watch(m_data->path(), {QStringLiteral("--json")});
        QVERIFY2(watch.waitForLine("Watching 15 persons"), watch.seen.constData());
        writeCard(QStringLiteral("new/nadia.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Nadia Haddad\r\nEND:VCARD\r\n");
        QVERIFY2(watch.waitForLine("\"event\":\"person added\""), watch.seen.constData());
        QCOMPARE(run({QStringLiteral("merge"), QStringLiteral("Nadia"), QStringLiteral("Lars")}).exitCode, 0);
        QVERIFY2(watch.waitForLine("\"event\":\"contact merged\""), watch.seen.constData());
        int checked = 0;
        for (const QByteArray &line : watch.seen.split('\n')) {
            // The status line and other messages arrive in the same channel as the events, so
            // whatever doesn't begin a JSON object is passed over.
            if (!line.startsWith('{'))
                continue;
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            const QString kind = event.value(QLatin1String("event")).toString();
            QVERIFY2(shape.objects.contains(kind), line.constData());
            // An event's keys are documented under its own name. "version" and "event" are part of
            // every event and are added here, as in the test above.
            QMap<QString, QString> keys = shape.objects.value(kind);
            keys.insert(QStringLiteral("version"), QStringLiteral("number"));
            keys.insert(QStringLiteral("event"), QStringLiteral("string"));
            const QString mismatch = shape.checkKeys(event, keys, kind);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
            ++checked;
        }
        // Adding a card and merging it prints several kinds of events. The lower limit makes sure
        // that the loop compared some and did not skip every line.
        QVERIFY(checked >= 3);
    }

    void dataFolderProblemsAreExplained()
    {
        QTemporaryDir empty;
        // Like run(), but for any data folder, as this test is about folders other than the one
        // made by init().
        const auto runIn = [](const QString &folder, const QStringList &args) {
            QProcess process;
            process.start(qEnvironmentVariable("AMICOR_PEOPLE"), QStringList{QStringLiteral("--data-dir"), folder} + args);
            process.waitForFinished(60000);
            return std::make_tuple(process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError());
        };
        const auto [code, out, err] = runIn(empty.path(), {QStringLiteral("list")});
        QCOMPARE(code, 0);
        QVERIFY(out.isEmpty());
        // An empty folder is no error, but the hint says where the cards belong. Comparing the
        // whole of standard error also rules out any further line.
        QCOMPARE(err, QByteArray("amicor-people: no vCard files in \"" + empty.path().toUtf8()
                                 + "/amicorvcard\"; put your .vcf files there or use --data-dir\n"));
        // The libraries' warnings (here: searching an empty model) only with --verbose.
        QVERIFY(!std::get<2>(runIn(empty.path(), {QStringLiteral("duplicates")})).contains("empty model"));
        QVERIFY(std::get<2>(runIn(empty.path(), {QStringLiteral("--verbose"), QStringLiteral("duplicates")})).contains("empty model"));

        // --data-dir at the card folder itself.
        const auto [cardsCode, cardsOut, cardsErr] = runIn(cards(), {QStringLiteral("list")});
        // Given the card folder instead of the one above it, the tool fails and prints the option
        // with the right folder, ready to be copied.
        QCOMPARE(cardsCode, 1);
        QVERIFY2(cardsErr.contains("is the card folder itself") && cardsErr.contains(QByteArray("--data-dir \"" + m_data->path().toUtf8() + "\"")),
                 cardsErr.constData());
    }

    void sourcesNameTheirPluginFiles()
    {
        const Run sources = run({QStringLiteral("sources")});
        QCOMPARE(sources.exitCode, 0);
        // Every installed source has its line; the vCard one is among them.
        QList<QByteArray> fields;
        // Looks for the line of the vCard source wherever it stands. If there is none, fields
        // stays empty and the comparisons below fail.
        for (const QByteArray &line : sources.lines()) {
            if (line.startsWith("source\tvcard\t"))
                fields = line.split('\t');
        }
        QCOMPARE(fields.value(0), QByteArray("source"));
        QCOMPARE(fields.value(1), QByteArray("vcard"));
        // The third field is the path of the plugin, which has to be a file that exists.
        QVERIFY2(QFile::exists(QString::fromUtf8(fields.value(2))), sources.out.constData());
    }

    void helpAndVersion()
    {
        const Run help = run({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("merge --duplicates"));
        const Run version = run({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QVERIFY(version.out.startsWith("amicor-people "));
    }

    void nothingWrittenOutsideTheDataFolder()
    {
        // ctest gives each test its own HOME; the tool must leave it alone.
        const auto snapshot = [] {
            // Lists every path below the home folder, hidden ones included. Contents are not
            // compared, so this notices files that appear or vanish.
            QStringList entries;
            QDirIterator it(QDir::homePath(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                entries << it.next();
            return entries;
        };
        const QStringList before = snapshot();
        QCOMPARE(run({QStringLiteral("list")}).exitCode, 0);
        QCOMPARE(run({QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--yes")}).exitCode, 0);
        QCOMPARE(snapshot(), before);
        // The merge did have to store something; finding it in the data folder shows that the
        // unchanged home folder doesn't come from a merge that wrote nothing.
        QVERIFY(QFile::exists(m_data->path() + QStringLiteral("/amicor/persondb")));
    }

    // A command that only reads leaves no data folder behind where there was none.
    void readingCommandsCreateNoDataFolder()
    {
        const QString missing = m_data->path() + QStringLiteral("/nothing-here");
        // All three commands have to fail and name the reason, and the check after each of them
        // makes sure that the missing folder wasn't made in passing.
        for (const char *command : {"list", "duplicates", "sources"}) {
            QProcess process;
            process.start(qEnvironmentVariable("AMICOR_PEOPLE"), {QStringLiteral("--data-dir"), missing, QLatin1String(command)});
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitCode(), 1);
            QVERIFY2(process.readAllStandardError().contains("there is no data folder"), command);
            QVERIFY2(!QFileInfo::exists(missing), command);
        }
    }

    // A photo's size is read from the image's header, whatever the card declares it to be.
    void photoSizesFromTheImageHeader_data()
    {
        // The photo line goes into the card as it is; size is the pair of width and height
        // expected in the JSON output, or null.
        QTest::addColumn<QByteArray>("photoLine");
        QTest::addColumn<QJsonValue>("size");
        // Makes a one-coloured image of the size given and returns it as base64. Width and height
        // differ in every row, so that swapping them would show.
        const auto encoded = [](int width, int height, const char *format) {
            QImage image(width, height, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes.toBase64();
        };
        QTest::newRow("JPEG") << "PHOTO;ENCODING=b;TYPE=JPEG:" + encoded(31, 17, "JPEG") << QJsonValue(QJsonArray{31, 17});
        // The card says JPEG, but the bytes are a PNG: the size has to come from the bytes, or
        // this row would give null.
        QTest::newRow("PNG declared as JPEG") << "PHOTO;ENCODING=b;TYPE=JPEG:" + encoded(9, 40, "PNG") << QJsonValue(QJsonArray{9, 40});
        QTest::newRow("BMP") << "PHOTO;ENCODING=b;TYPE=BMP:" + encoded(12, 5, "BMP") << QJsonValue(QJsonArray{12, 5});
        QTest::newRow("bytes that are no image") << "PHOTO;ENCODING=b;TYPE=JPEG:" + QByteArray("no picture at all").toBase64()
                                                 << QJsonValue(QJsonValue::Null);
        QTest::newRow("linked") << QByteArray("PHOTO;VALUE=uri:https://example.org/p.jpg") << QJsonValue(QJsonValue::Null);
    }
    void photoSizesFromTheImageHeader()
    {
        QFETCH(QByteArray, photoLine);
        QFETCH(QJsonValue, size);
        // The file names settle the order of the cards in the merged person: "a-plain" before
        // "b-pictured".
        writeCardOf(QStringLiteral("b-pictured.vcf"), "FN:Petra Pictured\r\nEMAIL:petra@example.org\r\n" + photoLine + "\r\n");
        // Her first card has no photo: the person's photo is the other card's.
        writeCardOf(QStringLiteral("a-plain.vcf"), "FN:Petra Pictured\r\nEMAIL:petra@example.org\r\n");
        QCOMPARE(run({QStringLiteral("merge"), uriOf("a-plain.vcf"), uriOf("b-pictured.vcf")}).exitCode, 0);
        const Run shown = run({QStringLiteral("--json"), QStringLiteral("show"), QStringLiteral("Petra Pictured")});
        QCOMPARE(shown.exitCode, 0);
        const QJsonObject person = shown.object().value(QLatin1String("person")).toObject();
        QCOMPARE(person.value(QLatin1String("photoSize")), size);
        QJsonObject contactSizes;
        // Collected by file name, so the check doesn't depend on the order of the contacts. The
        // card without a photo has to say null and must not take over the size of the other.
        for (const QJsonValue &contact : person.value(QLatin1String("contacts")).toArray())
            contactSizes.insert(QFileInfo(contact[QLatin1String("file")].toString()).fileName(), contact[QLatin1String("photoSize")]);
        QCOMPARE(contactSizes, (QJsonObject{{QStringLiteral("a-plain.vcf"), QJsonValue::Null}, {QStringLiteral("b-pictured.vcf"), size}}));
        // The listing of everyone says the same.
        QCOMPARE(personNamed(run({QStringLiteral("--json"), QStringLiteral("list")}).json("persons"), QStringLiteral("Petra Pictured"))
                     .value(QLatin1String("photoSize")),
                 size);
        const Run text = run({QStringLiteral("show"), QStringLiteral("Petra Pictured")});
        // Matches a line that begins with "Photo:" and holds nothing but a size. A photo without a
        // known size gives no match, so the capture is empty, which equals the empty text expected
        // for it.
        static const QRegularExpression photoLineShown(QStringLiteral("^Photo: +(\\d+x\\d+)$"), QRegularExpression::MultilineOption);
        QCOMPARE(photoLineShown.match(QString::fromUtf8(text.out)).captured(1),
                 size.isArray() ? QStringLiteral("%1x%2").arg(size[0].toInt()).arg(size[1].toInt()) : QString());
    }

    // Dates as dates, whatever form the card gives them; a linked photo has its line.
    void showFormatsDatesAndLinkedPhotos()
    {
        // The card gives the birthday as eight digits, and both outputs have to show it as
        // 1950-01-01. The photo is only a link, so its address is shown instead of a size.
        writeCardOf(QStringLiteral("old.vcf"), "FN:Olga Old\r\nBDAY:19500101\r\nPHOTO;VALUE=uri:https://example.org/olga.jpg\r\n");
        const Run shown = run({QStringLiteral("show"), QStringLiteral("Olga")});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY2(shown.out.contains("Birthday:") && shown.out.contains("1950-01-01"), shown.out.constData());
        QVERIFY2(shown.out.contains("https://example.org/olga.jpg"), shown.out.constData());
        const QJsonObject details = run({QStringLiteral("--json"), QStringLiteral("show"), QStringLiteral("Olga")})
                                        .object()[QLatin1String("person")][QLatin1String("contacts")][0][QLatin1String("details")].toObject();
        QCOMPARE(details[QLatin1String("birthday")].toString(), QStringLiteral("1950-01-01"));
        QCOMPARE(details[QLatin1String("photoUrl")].toString(), QStringLiteral("https://example.org/olga.jpg"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. QImage, which makes the photos,
// works without a GUI application.
QTEST_GUILESS_MAIN(AmicorPeopleTest)
#include "tst_amicorpeople.moc"
