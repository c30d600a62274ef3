// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs amicor-people as a user would, on a copy of the demo address book.

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace
{
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QJsonArray json() const { return QJsonDocument::fromJson(out).array(); }
    QList<QByteArray> lines() const { return out.trimmed().isEmpty() ? QList<QByteArray>() : out.trimmed().split('\n'); }
};

const QByteArray s_anaWork = "work/ana-mueller.vcf";
}

class TestAmicorPeople : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<QTemporaryDir> m_data;

    QString cards() const { return m_data->path() + QStringLiteral("/amicorvcard"); }

    Run run(const QStringList &args, const QByteArray &input = {}) const
    {
        QProcess process;
        process.setProgram(qEnvironmentVariable("AMICOR_PEOPLE"));
        process.setArguments(QStringList{QStringLiteral("--data-dir"), m_data->path()} + args);
        process.start();
        if (!input.isNull())
            process.write(input);
        process.closeWriteChannel();
        Run result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    QString uriOf(const QByteArray &relativeFile) const
    {
        return QStringLiteral("vcard:/") + cards() + QLatin1Char('/') + QString::fromUtf8(relativeFile);
    }

    void writeCard(const QByteArray &relativeFile, const QByteArray &properties) const
    {
        QFile card(cards() + QLatin1Char('/') + QString::fromUtf8(relativeFile));
        QVERIFY(card.open(QIODevice::WriteOnly));
        card.write("BEGIN:VCARD\r\nVERSION:3.0\r\n" + properties + "END:VCARD\r\n");
    }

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

    void listInBothForms()
    {
        const Run text = run({QStringLiteral("list")});
        QCOMPARE(text.exitCode, 0);
        QCOMPARE(text.lines().size(), 15);
        QVERIFY(text.out.contains("Zoë Kovač\tzoe@example.hr\t1"));

        const Run json = run({QStringLiteral("--json"), QStringLiteral("list")});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray persons = json.json();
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
        const QJsonArray contacts = json.json();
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
        QVERIFY(foundAna);
        const Run text = run({QStringLiteral("contacts")});
        QCOMPARE(text.exitCode, 0);
        QCOMPARE(text.lines().size(), 15);
    }

    void mergeDuplicatesThenUnmerge()
    {
        const Run found = run({QStringLiteral("--json"), QStringLiteral("duplicates")});
        QCOMPARE(found.exitCode, 0);
        const QJsonArray matches = found.json();
        QCOMPARE(matches.size(), 4);
        for (const QJsonValue &match : matches)
            QCOMPARE(match.toObject().value(QLatin1String("reasons")).toArray(), QJsonArray{QStringLiteral("Name")});

        const Run merged = run({QStringLiteral("merge"), QStringLiteral("--duplicates")});
        QCOMPARE(merged.exitCode, 0);
        QCOMPARE(merged.lines().size(), 4);

        const QJsonArray persons = run({QStringLiteral("list"), QStringLiteral("--json")}).json();
        QCOMPARE(persons.size(), 11);
        const QJsonObject ana = personNamed(persons, QStringLiteral("Ana Müller"), 2);
        QVERIFY(ana.value(QLatin1String("personUri")).toString().startsWith(QLatin1String("amicor://")));
        QCOMPARE(ana.value(QLatin1String("emails")).toArray().size(), 2);
        QCOMPARE(run({QStringLiteral("duplicates"), QStringLiteral("--json")}).json().size(), 0);

        const QString anaUri = ana.value(QLatin1String("personUri")).toString();
        const Run shown = run({QStringLiteral("show"), anaUri});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY(shown.out.contains("ana@example.org"));
        QVERIFY(shown.out.contains(uriOf(s_anaWork).toUtf8()));

        QCOMPARE(run({QStringLiteral("unmerge"), anaUri}).exitCode, 0);
        QCOMPARE(run({QStringLiteral("list"), QStringLiteral("--json")}).json().size(), 12);
    }

    void mergeByUriAndUnmergeOneContact()
    {
        const QString lars = uriOf("home/lars.vcf");
        const QString yuki = uriOf("home/yuki.vcf");
        const Run merged = run({QStringLiteral("merge"), lars, yuki});
        QCOMPARE(merged.exitCode, 0);
        const QString person = QString::fromUtf8(merged.out.trimmed());
        QVERIFY(person.startsWith(QLatin1String("amicor://")));
        const QJsonArray persons = run({QStringLiteral("list"), QStringLiteral("--json")}).json();
        QCOMPARE(persons.size(), 14);

        QCOMPARE(run({QStringLiteral("unmerge"), yuki}).exitCode, 0);
        QCOMPARE(run({QStringLiteral("list"), QStringLiteral("--json")}).json().size(), 15);
        const Run shown = run({QStringLiteral("--json"), QStringLiteral("show"), person});
        QCOMPARE(shown.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(shown.out).object().value(QLatin1String("contacts")).toArray(), QJsonArray{lars});
    }

    void duplicatesByRules()
    {
        writeCard("home/ana-desk.vcf", "FN:müller, ana\r\nTEL:0049 30 1234567\r\n");
        writeCard("home/sg.vcf", "FN:S. G.\r\nEMAIL:sofia@EXAMPLE.ES\r\n");
        // A role address and a landline shared under another name: evidence for nobody.
        writeCard("home/helpdesk.vcf", "FN:Helpdesk Müller\r\nEMAIL:info@example.com\r\nTEL:030 1234567\r\n");

        const Run parts = run({QStringLiteral("--json"), QStringLiteral("duplicates")});
        QCOMPARE(parts.exitCode, 0);
        QCOMPARE(parts.json().size(), 4);

        const Run found = run({QStringLiteral("--json"), QStringLiteral("duplicates"), QStringLiteral("--rules"),
                               QStringLiteral("name,email,phone,fuzzy-name"), QStringLiteral("--region"), QStringLiteral("DE")});
        QCOMPARE(found.exitCode, 0);
        QHash<QString, QJsonArray> reasons;
        for (const QJsonValue &value : found.json()) {
            const QJsonObject match = value.toObject();
            QStringList pair{match.value(QLatin1String("first")).toString(), match.value(QLatin1String("second")).toString()};
            pair.sort();
            reasons.insert(pair.join(QLatin1Char(' ')), match.value(QLatin1String("reasons")).toArray());
        }
        QCOMPARE(reasons.size(), 7);
        QCOMPARE(reasons.value(uriOf("home/ana-desk.vcf") + QLatin1Char(' ') + uriOf(s_anaWork)),
                 (QJsonArray{QStringLiteral("Similar name"), QStringLiteral("Phone")}));
        QCOMPARE(reasons.value(uriOf("home/sg.vcf") + QLatin1Char(' ') + uriOf("work/sofia-garcia.vcf")),
                 QJsonArray{QStringLiteral("E-mail")});
        for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
            QVERIFY2(!it.key().contains(QLatin1String("helpdesk")), qPrintable(it.key()));

        const Run text = run({QStringLiteral("duplicates"), QStringLiteral("--rules"), QStringLiteral("email")});
        QCOMPARE(text.exitCode, 0);
        QCOMPARE(text.lines().size(), 1);
        QVERIFY(text.out.trimmed().endsWith("\tS. G.\tE-mail") || text.out.trimmed().endsWith("\tSofía García\tE-mail"));
    }

    void apartSurvivesRestartsAndUnmerges()
    {
        const auto pairsFound = [this] { return run({QStringLiteral("--json"), QStringLiteral("duplicates")}).json().size(); };
        const QString ana = uriOf("home/ana.vcf");
        const QString anaWork = uriOf(s_anaWork);
        const Run marked = run({QStringLiteral("--json"), QStringLiteral("apart"), ana, anaWork});
        QCOMPARE(marked.exitCode, 0);
        QCOMPARE(marked.json(), (QJsonArray{QJsonObject{{QStringLiteral("contact"), ana}, {QStringLiteral("otherContact"), anaWork}}}));
        QCOMPARE(pairsFound(), 3);

        const Run unmarked = run({QStringLiteral("unapart"), anaWork, ana});
        QCOMPARE(unmarked.exitCode, 0);
        QCOMPARE(unmarked.lines().size(), 1);
        QCOMPARE(pairsFound(), 4);

        // Out of a merged person, and remembered as someone else: merging all duplicates leaves it out.
        const QString priya = uriOf("home/priya.vcf");
        const QString priyaWork = uriOf("work/priya-raman.vcf");
        const QString person = QString::fromUtf8(run({QStringLiteral("merge"), priya, priyaWork}).out.trimmed());
        QVERIFY(person.startsWith(QLatin1String("amicor://")));
        const Run out = run({QStringLiteral("--json"), QStringLiteral("unmerge"), priya, QStringLiteral("--apart")});
        QCOMPARE(out.exitCode, 0);
        const QJsonObject left = QJsonDocument::fromJson(out.out).object();
        QCOMPARE(left.value(QLatin1String("person")).toString(), person);
        QCOMPARE(left.value(QLatin1String("apartFrom")).toArray(), QJsonArray{priyaWork});
        QCOMPARE(pairsFound(), 3);
        QCOMPARE(run({QStringLiteral("merge"), QStringLiteral("--duplicates")}).exitCode, 0);
        const QJsonArray persons = run({QStringLiteral("list"), QStringLiteral("--json")}).json();
        QVERIFY(personNamed(persons, QStringLiteral("Priya Raman"), 2).isEmpty());
        QVERIFY(!personNamed(persons, QStringLiteral("Mark Jones"), 2).isEmpty());
    }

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
        QVERIFY2(uri.startsWith(QStringLiteral("vcard:/") + cards() + QStringLiteral("/own/")), qPrintable(uri));
        QVERIFY(run({QStringLiteral("list")}).out.contains("Nadia Haddad"));

        const Run fromStdin = run({QStringLiteral("add"), QStringLiteral("-")}, card);
        QCOMPARE(fromStdin.exitCode, 0);
        QVERIFY(fromStdin.out.trimmed() != added.out.trimmed());
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), 17);

        const Run deleted = run({QStringLiteral("delete"), uri});
        QCOMPARE(deleted.exitCode, 0);
        QVERIFY(!QFile::exists(uri.mid(7)));
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), 16);
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no command") << QStringList{} << 2 << QByteArray("no command");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")} << 2 << QByteArray("unknown command \"frobnicate\"");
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
        QTest::newRow("rules elsewhere") << QStringList{QStringLiteral("list"), QStringLiteral("--rules"), QStringLiteral("name")} << 2 << QByteArray("--rules goes with");
        QTest::newRow("unknown rule") << QStringList{QStringLiteral("duplicates"), QStringLiteral("--rules"), QStringLiteral("name,soundex")} << 2 << QByteArray("unknown rule \"soundex\"");
        QTest::newRow("region without rules") << QStringList{QStringLiteral("duplicates"), QStringLiteral("--region"), QStringLiteral("DE")} << 2 << QByteArray("--region goes with");
        QTest::newRow("apart needs two") << QStringList{QStringLiteral("apart"), QStringLiteral("@lars")} << 2 << QByteArray("apart takes two URIs");
        QTest::newRow("apart of unknown URIs") << QStringList{QStringLiteral("apart"), QStringLiteral("vcard://a"), QStringLiteral("@lars")} << 1 << QByteArray("unknown URI");
        QTest::newRow("apart from itself") << QStringList{QStringLiteral("apart"), QStringLiteral("@lars"), QStringLiteral("@lars")} << 1 << QByteArray("are one person");
        QTest::newRow("unapart of a pair never marked") << QStringList{QStringLiteral("unapart"), QStringLiteral("@lars"), QStringLiteral("vcard://a")} << 1 << QByteArray("not marked apart");
        QTest::newRow("unmerge --apart of a person") << QStringList{QStringLiteral("unmerge"), QStringLiteral("--apart"), QStringLiteral("amicor://1")} << 2 << QByteArray("not of a person");
        QTest::newRow("unmerge --apart of a loose contact") << QStringList{QStringLiteral("unmerge"), QStringLiteral("--apart"), QStringLiteral("@lars")} << 1 << QByteArray("not part of a merged person");
        QTest::newRow("apart option elsewhere") << QStringList{QStringLiteral("merge"), QStringLiteral("--apart"), QStringLiteral("@lars"), QStringLiteral("vcard://a")} << 2 << QByteArray("--apart goes with");
        QTest::newRow("delete unknown URI") << QStringList{QStringLiteral("delete"), QStringLiteral("vcard:///etc/passwd")} << 1 << QByteArray("unknown URI");
    }
    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        for (QString &arg : args) {
            if (arg == QLatin1String("@lars"))
                arg = uriOf("home/lars.vcf");
        }
        const Run result = run(args);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(message), result.err.constData());
        QCOMPARE(result.err.trimmed().split('\n').first().startsWith("amicor-people: "), true);
    }

    void watchPrintsChangesAsTheyHappen()
    {
        QProcess watcher;
        watcher.setProgram(qEnvironmentVariable("AMICOR_PEOPLE"));
        watcher.setArguments({QStringLiteral("--data-dir"), m_data->path(), QStringLiteral("watch")});
        watcher.start();
        QByteArray seen;
        const auto waitForLine = [&](const QByteArray &text) {
            QElapsedTimer timer;
            timer.start();
            while (!seen.contains(text) && timer.elapsed() < 20000) {
                watcher.waitForReadyRead(200);
                seen += watcher.readAllStandardOutput();
            }
            return seen.contains(text);
        };
        QVERIFY2(waitForLine("Watching 15 persons"), seen.constData());

        const QString file = cards() + QStringLiteral("/new/nadia.vcf");
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile card(file);
        QVERIFY(card.open(QIODevice::WriteOnly));
        card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Nadia Haddad\r\nEND:VCARD\r\n");
        card.close();
        QVERIFY2(waitForLine("person added\t" + uriOf("new/nadia.vcf").toUtf8() + "\tNadia Haddad"), seen.constData());

        QVERIFY(QFile::remove(file));
        QVERIFY2(waitForLine("person removed\t" + uriOf("new/nadia.vcf").toUtf8()), seen.constData());

        watcher.terminate();
        QVERIFY(watcher.waitForFinished(10000));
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
            QStringList entries;
            QDirIterator it(QDir::homePath(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                entries << it.next();
            return entries;
        };
        const QStringList before = snapshot();
        QCOMPARE(run({QStringLiteral("list")}).exitCode, 0);
        QCOMPARE(run({QStringLiteral("merge"), QStringLiteral("--duplicates")}).exitCode, 0);
        QCOMPARE(snapshot(), before);
        QVERIFY(QFile::exists(m_data->path() + QStringLiteral("/amicor/persondb")));
    }
};

QTEST_GUILESS_MAIN(TestAmicorPeople)
#include "tst_amicorpeople.moc"
