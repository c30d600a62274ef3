// SPDX-License-Identifier: LGPL-2.1-or-later
// Through amicor-people, one process per command as users run it: a merge stays with its
// card when a phone writes its export again, and every PERSON and CONTACT value the tool
// prints on a terminal, however narrow, is taken back by the commands that take a person.

#include "datahome.h"
#include "terminalrun.h"
#include "testfiles.h"

#include <apartstore.h>

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>


namespace
{
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QByteArray card(const QByteArray &properties)
{
    return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + properties + "END:VCARD\r\n";
}

const QByteArray anna = card("N:M\xc3\xbcller;Anna\r\nFN:Anna M\xc3\xbcller\r\nTEL:030 1234567\r\n");
const QByteArray kai = card("FN:Kai Wolf\r\n");
const QByteArray aaron = card("FN:Aaron Neu\r\n");
} // namespace

class ToolIdentityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mergeSurvivesReexport();
    void printedValuesAreTakenBack_data();
    void printedValuesAreTakenBack();
    void manyCardsAnswerShort();
    void everyCardListedAndExportedWithItsOwnFields();
    void skippedFilesNamedOnce();
    void mergesSurviveACopiedFolder();

private:
    QString cards() const { return m_data.vcardFolder(); }
    QString uri(const QString &relative) const { return QLatin1String("vcard:/") + cards() + QLatin1Char('/') + relative; }
    //! Runs the tool on the data folder \a dataDir (by default the test's own).
    Run run(const QStringList &args, const QString &dataDir = QString()) const;
    //! What a terminal \a columns wide showed of the tool's output.
    Run onTerminal(const QStringList &args, int columns) const;

    DataHome m_data;
};

void ToolIdentityTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(!qEnvironmentVariableIsEmpty("AMICOR_PEOPLE"));
}

Run ToolIdentityTest::run(const QStringList &args, const QString &dataDir) const
{
    QProcess process;
    process.setProgram(qEnvironmentVariable("AMICOR_PEOPLE"));
    process.setArguments(QStringList{QStringLiteral("--data-dir"), dataDir.isEmpty() ? m_data.path() : dataDir} + args);
    process.start();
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

Run ToolIdentityTest::onTerminal(const QStringList &args, int columns) const
{
    Run result;
    result.exitCode = runToolOnTerminal(QStringList{QStringLiteral("--data-dir"), m_data.path()} + args, {}, columns, &result.out);
    result.out.replace("\r\n", "\n");
    return result;
}

void ToolIdentityTest::mergeSurvivesReexport()
{
    // The phone's export, merged with the web address book's card of the same human being.
    QVERIFY(writeFile(cards() + QLatin1String("/phone.vcf"), anna + kai));
    QVERIFY(writeFile(cards() + QLatin1String("/web.vcf"),
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:web-1\r\nFN:Anna M\xc3\xbcller\r\nEMAIL:anna@example.de\r\nEND:VCARD\r\n"));
    const Run merged = run({QStringLiteral("merge"), uri(QStringLiteral("phone.vcf")), uri(QStringLiteral("web.vcf"))});
    QCOMPARE(merged.exitCode, 0);
    const QString person = QString::fromUtf8(merged.out.trimmed());
    QVERIFY2(person.startsWith(QLatin1String("amicor://")), QByteArray(merged.out + merged.err).constData());

    // The phone writes its export again, sorted, with a new card first.
    QVERIFY(writeFile(cards() + QLatin1String("/phone.vcf"), aaron + anna + kai));
    const Run shown = run({QStringLiteral("show"), person});
    QCOMPARE(shown.exitCode, 0);
    QVERIFY2(!shown.out.contains("Aaron"), shown.out);
    QCOMPARE(shown.out.count("Contact:"), 2);
    QCOMPARE(shown.out.count("Phone:"), 2); // the person's, and the phone card's
    QVERIFY2(shown.err.isEmpty(), shown.err.constData()); // every card was recognised
    const Run alone = run({QStringLiteral("show"), QStringLiteral("Aaron Neu")});
    QCOMPARE(alone.exitCode, 0);
    QVERIFY2(!alone.out.contains("amicor://"), alone.out);

    // A merged card edited beyond recognition keeps nothing silently: the user is told, once.
    QVERIFY(writeFile(cards() + QLatin1String("/phone.vcf"), aaron + card("FN:Someone Else\r\nTEL:0911 000\r\n") + kai));
    const Run told = run({QStringLiteral("list")});
    QCOMPARE(told.exitCode, 0);
    QVERIFY2(told.err.contains("is like none of the cards it holds now"), told.err.constData());
    QVERIFY2(run({QStringLiteral("list")}).err.isEmpty(), "told once");
    QVERIFY(run({QStringLiteral("unmerge"), person}).exitCode == 0);
}

void ToolIdentityTest::printedValuesAreTakenBack_data()
{
    QTest::addColumn<int>("columns");
    QTest::newRow("wide terminal") << 120;
    QTest::newRow("narrow terminal") << 30;
}

void ToolIdentityTest::printedValuesAreTakenBack()
{
    QFETCH(int, columns);
    QVERIFY(writeFile(cards() + QLatin1String("/phone.vcf"), aaron + anna + kai));
    QVERIFY(writeFile(cards() + QLatin1String("/sub/one.vcf"), card("FN:Olu Ade\r\n")));
    const Run merged = run({QStringLiteral("merge"), QStringLiteral("phone.vcf#Kai Wolf"), QStringLiteral("sub/one.vcf")});
    QVERIFY2(merged.exitCode == 0, merged.err.constData());

    const Run listed = onTerminal({QStringLiteral("contacts")}, columns);
    QCOMPARE(listed.exitCode, 0);
    QStringList values;
    const QList<QByteArray> lines = listed.out.trimmed().split('\n');
    QVERIFY(lines.size() > 1);
    QVERIFY2(lines.constFirst().startsWith("CONTACT"), listed.out);
    for (const QByteArray &line : lines.mid(1)) {
        // The first two columns: the contact and its person, never cut.
        const QStringList cells = QString::fromUtf8(line).split(QRegularExpression(QStringLiteral(" {2,}")));
        QVERIFY2(cells.size() >= 2, line);
        values << cells.at(0) << cells.at(1);
    }
    values.removeDuplicates();
    QCOMPARE(values.size(), 6); // four cards and one person, of the five contacts
    for (const QString &value : std::as_const(values)) {
        QVERIFY2(!value.contains(QChar(0x2026)), qPrintable(value));
        for (const QString &command : {QStringLiteral("show"), QStringLiteral("export")}) {
            const Run taken = run({command, value});
            QVERIFY2(taken.exitCode == 0, qPrintable(command + QLatin1Char(' ') + value + QLatin1String(": ") + QString::fromUtf8(taken.err)));
        }
    }
    // The readable form of a key and the full URI name the same card.
    const Run readable = run({QStringLiteral("show"), QStringLiteral("phone.vcf#Aaron Neu")});
    const Run full = run({QStringLiteral("show"), uri(QStringLiteral("phone.vcf#Aaron%20Neu"))});
    QCOMPARE(readable.exitCode, 0);
    QCOMPARE(readable.out, full.out);
    QVERIFY(run({QStringLiteral("unmerge"), QStringLiteral("phone.vcf#Kai%20Wolf")}).exitCode == 0);
}

void ToolIdentityTest::manyCardsAnswerShort()
{
    QByteArray many;
    for (int i = 0; i < 720; ++i)
        many += card("FN:Person " + QByteArray::number(i) + "\r\nEMAIL:p" + QByteArray::number(i) + "@example.org\r\n");
    QVERIFY(writeFile(cards() + QLatin1String("/export.vcf"), many));
    // The file's path is how the listings print its first card: that card, and a hint.
    const Run first = run({QStringLiteral("show"), QStringLiteral("export.vcf")});
    QCOMPARE(first.exitCode, 0);
    QVERIFY2(first.out.contains("Person 0\n"), first.out);
    QVERIFY2(first.err.contains("one card of the 720"), first.err);

    // Without a card of its own URI, the path names none of them: a short list to choose from.
    QVERIFY(writeFile(cards() + QLatin1String("/export.vcf"), many.mid(many.indexOf("END:VCARD\r\n") + 11)));
    const Run answer = run({QStringLiteral("show"), QStringLiteral("export.vcf")});
    QVERIFY(answer.exitCode != 0);
    QVERIFY2(answer.err.contains("holds 719 cards"), answer.err);
    QVERIFY2(answer.err.count('\n') < 20, answer.err);
    QVERIFY2(answer.err.contains("709 more"), answer.err);

    // A term of many persons lists each with what tells them apart.
    const Run term = run({QStringLiteral("show"), QStringLiteral("erson 1")});
    QVERIFY(term.exitCode != 0);
    QVERIFY2(term.err.contains("p1@example.org") && term.err.contains("export.vcf"), term.err);
}

void ToolIdentityTest::everyCardListedAndExportedWithItsOwnFields()
{
    // A file of many cards beside files of one, read on the pool in several batches: each
    // record and each exported card carries the fields of its own card, and none is missed.
    const auto book = [](int i) {
        const QByteArray n = QByteArray::number(i);
        return card("FN:Book " + n + "\r\nNOTE:note " + n + "\r\nEMAIL:book" + n + "@example.org\r\n");
    };
    QByteArray several;
    for (int i = 0; i < 600; ++i)
        several += book(i);
    QVERIFY(writeFile(cards() + QLatin1String("/book/several.vcf"), several));
    for (int i = 600; i < 640; ++i)
        QVERIFY(writeFile(cards() + QStringLiteral("/book/single-%1.vcf").arg(i), book(i)));

    const Run listed = run({QStringLiteral("--json"), QStringLiteral("list"), QStringLiteral("Book")});
    QCOMPARE(listed.exitCode, 0);
    const QJsonArray persons = QJsonDocument::fromJson(listed.out).object().value(QLatin1String("persons")).toArray();
    QCOMPARE(persons.size(), 640);
    QSet<QString> names;
    for (const QJsonValue &person : persons) {
        const QJsonObject contact = person.toObject().value(QLatin1String("contacts")).toArray().at(0).toObject();
        const QString name = contact.value(QLatin1String("name")).toString();
        const QString note = contact.value(QLatin1String("details")).toObject().value(QLatin1String("notes")).toArray().at(0).toString();
        QCOMPARE(note, QString(name).replace(QLatin1String("Book"), QLatin1String("note")));
        names.insert(name);
    }
    QCOMPARE(names.size(), 640);

    const Run exported = run({QStringLiteral("export"), QStringLiteral("--vcard-version"), QStringLiteral("3.0"), QStringLiteral("Book")});
    QCOMPARE(exported.exitCode, 0);
    const QRegularExpression name(QStringLiteral("\r\nFN:Book (\\d+)\r\n"));
    const QRegularExpression note(QStringLiteral("\r\nNOTE:note (\\d+)\r\n"));
    QSet<QString> numbers;
    const QStringList written = QString::fromUtf8(exported.out).split(QLatin1String("BEGIN:VCARD"), Qt::SkipEmptyParts);
    for (const QString &text : written) {
        const QString number = name.match(text).captured(1);
        QVERIFY2(!number.isEmpty() && note.match(text).captured(1) == number, qPrintable(text));
        numbers.insert(number);
    }
    QCOMPARE(numbers.size(), 640);
    QVERIFY(QDir(cards() + QLatin1String("/book")).removeRecursively());
}

void ToolIdentityTest::skippedFilesNamedOnce()
{
    // The only file in its folder gives no contact: the user learns which and why.
    QVERIFY(writeFile(cards() + QLatin1String("/broken/notes.vcf"), "not a card"));
    const Run listed = run({QStringLiteral("list")});
    QCOMPARE(listed.exitCode, 0);
    const QByteArray told = "skipping a file that holds no vCard: \"" + QFile::encodeName(cards()) + "/broken/notes.vcf\"";
    QCOMPARE(listed.err.count(told), 1);
    QVERIFY(QFile::remove(cards() + QLatin1String("/broken/notes.vcf")));
}

void ToolIdentityTest::mergesSurviveACopiedFolder()
{
    QVERIFY(writeFile(cards() + QLatin1String("/moved/a.vcf"), card("FN:Ada Moved\r\nTEL:0301\r\n")));
    QVERIFY(writeFile(cards() + QLatin1String("/moved/b.vcf"), card("FN:Ada Moved\r\nEMAIL:ada@example.org\r\n")));
    QVERIFY(writeFile(cards() + QLatin1String("/moved/c.vcf"), card("FN:Ada Other\r\n")));
    const Run merged = run({QStringLiteral("merge"), QStringLiteral("moved/a.vcf"), QStringLiteral("moved/b.vcf")});
    QCOMPARE(merged.exitCode, 0);
    const QString person = QString::fromUtf8(merged.out.trimmed());
    QCOMPARE(run({QStringLiteral("apart"), QStringLiteral("moved/a.vcf"), QStringLiteral("moved/c.vcf")}).exitCode, 0);

    // The whole data folder copied elsewhere, as to a new machine.
    QTemporaryDir copy;
    QVERIFY(copy.isValid());
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), m_data.path() + QLatin1String("/."), copy.path()});
    QVERIFY(cp.waitForFinished() && cp.exitCode() == 0);
    QVERIFY(QFile::remove(cards() + QLatin1String("/moved/a.vcf"))); // the original no longer names it

    const Run shown = run({QStringLiteral("show"), person}, copy.path());
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(shown.out.count("Contact:"), 2);
    QCOMPARE(shown.out.count(QByteArray(QFile::encodeName(copy.path()) + "/amicorvcard/moved/")), 2);
    // The mark came along.
    const Amicor::ApartStore marks(copy.filePath(QStringLiteral("amicor/persondb")));
    const QString copied = QLatin1String("vcard:/") + copy.path() + QLatin1String("/amicorvcard/moved/");
    QVERIFY(marks.isApart(copied + QLatin1String("a.vcf"), copied + QLatin1String("c.vcf")));
}

QTEST_GUILESS_MAIN(ToolIdentityTest)

#include "tst_toolidentity.moc"
