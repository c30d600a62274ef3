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
    //! The listing \a key of the JSON document printed.
    QJsonArray json(const char *key) const { return object().value(QLatin1String(key)).toArray(); }
    QJsonObject object() const { return QJsonDocument::fromJson(out).object(); }
    QList<QByteArray> lines() const { return out.trimmed().isEmpty() ? QList<QByteArray>() : out.trimmed().split('\n'); }
};

const QByteArray s_anaWork = "work/ana-mueller.vcf";

// "amicor-people watch" on a data folder, stopped when it goes out of scope.
struct Watch {
    explicit Watch(const QString &dataFolder)
    {
        process.setProgram(qEnvironmentVariable("AMICOR_PEOPLE"));
        process.setArguments({QStringLiteral("--data-dir"), dataFolder, QStringLiteral("watch")});
        // The "Watching" status line comes on standard error, the events on standard output.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
    }
    ~Watch()
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
    }

    //! Reads what it prints until \a text shows, for at most 20 s; false if it did not.
    bool waitForLine(const QByteArray &text)
    {
        QElapsedTimer timer;
        timer.start();
        while (!seen.contains(text) && timer.elapsed() < 20000) {
            process.waitForReadyRead(200);
            seen += process.readAllStandardOutput();
        }
        return seen.contains(text);
    }

    QProcess process;
    QByteArray seen;
};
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
        QVERIFY(foundAna);
        const Run text = run({QStringLiteral("contacts")});
        QCOMPARE(text.exitCode, 0);
        QCOMPARE(text.lines().size(), 15);
    }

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

        const Run merged = run({QStringLiteral("merge"), QStringLiteral("--duplicates")});
        QCOMPARE(merged.exitCode, 0);
        QCOMPARE(merged.lines().size(), 4);

        const QJsonArray persons = run({QStringLiteral("list"), QStringLiteral("--json")}).json("persons");
        QCOMPARE(persons.size(), 11);
        const QJsonObject ana = personNamed(persons, QStringLiteral("Ana Müller"), 2);
        QVERIFY(ana.value(QLatin1String("personUri")).toString().startsWith(QLatin1String("amicor://")));
        QCOMPARE(ana.value(QLatin1String("emails")).toArray().size(), 2);
        QCOMPARE(run({QStringLiteral("duplicates"), QStringLiteral("--json")}).json("groups").size(), 0);

        const QString anaUri = ana.value(QLatin1String("personUri")).toString();
        const Run shown = run({QStringLiteral("show"), anaUri});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY(shown.out.contains("ana@example.org"));
        QVERIFY(shown.out.contains(uriOf(s_anaWork).toUtf8()));

        QCOMPARE(run({QStringLiteral("unmerge"), anaUri}).exitCode, 0);
        QCOMPARE(run({QStringLiteral("list"), QStringLiteral("--json")}).json("persons").size(), 12);
    }

    void mergeByUriAndUnmergeOneContact()
    {
        const QString lars = uriOf("home/lars.vcf");
        const QString yuki = uriOf("home/yuki.vcf");
        const Run merged = run({QStringLiteral("merge"), lars, yuki});
        QCOMPARE(merged.exitCode, 0);
        const QString person = QString::fromUtf8(merged.out.trimmed());
        QVERIFY(person.startsWith(QLatin1String("amicor://")));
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
        const QByteArray file = uris.at(0);
        QCOMPARE(uris.at(1), file + "#es-1");
        QCOMPARE(uris.at(2), file + "#Tahani%20Al-Jamil");
        const QByteArray listed = run({QStringLiteral("list")}).out;
        for (const char *name : {"Chidi Okafor", "Eleanor Shellstrop", "Tahani Al-Jamil"})
            QVERIFY2(listed.contains(name), name);
        QCOMPARE(run({QStringLiteral("list")}).lines().size(), 18);

        QCOMPARE(run({QStringLiteral("delete"), QString::fromUtf8(uris.at(1))}).exitCode, 0);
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

    void mergeIntoAnUnusableStore_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("damaged") << "damaged" << QByteArray("is damaged, or it is no merge store");
        QTest::newRow("a folder in its place") << "folder" << QByteArray("is missing");
    }

    void mergeIntoAnUnusableStore()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, message);
        const QString store = m_data->path() + QStringLiteral("/amicor/persondb");
        QVERIFY(QDir().mkpath(fault == QLatin1String("folder") ? store : QFileInfo(store).absolutePath()));
        if (fault == QLatin1String("damaged")) {
            QFile file(store);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
        const Run merged = run({QStringLiteral("merge"), uriOf("home/lars.vcf"), uriOf("home/yuki.vcf")});
        QCOMPARE(merged.exitCode, 1);
        QVERIFY2(merged.err.contains(QByteArray("amicor-people: nothing merged: the merge store \"" + store.toUtf8() + "\" " + message)),
                 merged.err.constData());
    }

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
        QVERIFY2(watch.waitForLine("person removed\t" + uriOf("new/nadia.vcf").toUtf8()), watch.seen.constData());
    }

    void watchPrintsMergesOfAnotherProcess()
    {
        Watch watch(m_data->path());
        QVERIFY2(watch.waitForLine("Watching 15 persons"), watch.seen.constData());

        const QByteArray lars = uriOf("home/lars.vcf").toUtf8();
        const QByteArray yuki = uriOf("home/yuki.vcf").toUtf8();
        const Run merged = run({QStringLiteral("merge"), QString::fromUtf8(lars), QString::fromUtf8(yuki)});
        QCOMPARE(merged.exitCode, 0);
        const QByteArray person = merged.out.trimmed();
        QVERIFY2(watch.waitForLine("contact merged\t" + person + '\t' + yuki), watch.seen.constData());
        QVERIFY2(watch.seen.contains(QByteArray("contact merged\t" + person + '\t' + lars)), watch.seen.constData());
        QVERIFY2(watch.seen.contains(QByteArray("contact added\t" + person + '\t' + yuki)), watch.seen.constData());

        QCOMPARE(run({QStringLiteral("unmerge"), QString::fromUtf8(person)}).exitCode, 0);
        QVERIFY2(watch.waitForLine("contact unmerged\t" + yuki), watch.seen.constData());
        QVERIFY2(watch.waitForLine("person removed\t" + person), watch.seen.constData());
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
