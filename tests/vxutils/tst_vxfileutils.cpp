// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxfileutils.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// Checks the name that VxFileUtils::suggestName() gives for a new file in a folder: the wanted
// name if it is free, otherwise one with a free number in brackets before the extension. Each data
// row lists what already exists, and the test makes those entries in a temporary folder of its
// own, so the rows do not affect each other. Further tests create a long run of files from the
// suggestions and cover input that is answered with a warning and a null string.
class VxFileUtilsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void suggestName_data();
    void suggestName();
    void manyTakenNames();
    void refusedInput_data();
    void refusedInput();
};

void VxFileUtilsTest::suggestName_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free") << QStringList() << "contact.vcard"
                          << "contact.vcard";
    QTest::newRow("taken") << QStringList{"contact.vcard"} << "contact.vcard"
                           << "contact (1).vcard";
    QTest::newRow("first numbers taken") << QStringList{"contact.vcard", "contact (1).vcard", "contact (2).vcard"}
                                         << "contact.vcard"
                                         << "contact (3).vcard";
    // Counting starts at 1 and stops at the first free number, so 2 is given although 3 is taken.
    QTest::newRow("a gap is filled") << QStringList{"contact.vcard", "contact (1).vcard", "contact (3).vcard"}
                                     << "contact.vcard"
                                     << "contact (2).vcard";
    QTest::newRow("other extensions don't count") << QStringList{"contact.vcard", "contact (1).vcf"}
                                                  << "contact.vcard"
                                                  << "contact (1).vcard";
    // A number already in brackets is raised instead of getting a second one behind it. The search
    // goes on from 4, so the free numbers 1 to 3 are not used.
    QTest::newRow("numbered name counts on") << QStringList{"contact (4).vcard"} << "contact (4).vcard"
                                             << "contact (5).vcard";
    QTest::newRow("numbered name, next taken") << QStringList{"contact (4).vcard", "contact (5).vcard"}
                                               << "contact (4).vcard"
                                               << "contact (6).vcard";
    // Twenty nines do not fit in 64 bits, so the brackets are treated as plain text and a new
    // number is added after them.
    QTest::newRow("number too large to count") << QStringList{"a (99999999999999999999).txt"}
                                               << "a (99999999999999999999).txt"
                                               << "a (99999999999999999999) (1).txt";
    QTest::newRow("not a number") << QStringList{"a (b).txt"} << "a (b).txt"
                                  << "a (b) (1).txt";
    QTest::newRow("no extension") << QStringList{"README"} << "README"
                                  << "README (1)";
    // The extension starts at the last dot, apart from compressed archives as in the next row.
    QTest::newRow("several dots") << QStringList{"my.contact.vcard"} << "my.contact.vcard"
                                  << "my.contact (1).vcard";
    // Here .tar.gz counts as one extension. The row after it shows that .gz does not pull along
    // just any part before it.
    QTest::newRow("compressed archive") << QStringList{"a.tar.gz"} << "a.tar.gz"
                                        << "a (1).tar.gz";
    QTest::newRow("compressed, not an archive") << QStringList{"log.2024.gz"} << "log.2024.gz"
                                                << "log.2024 (1).gz";
    // A leading dot does not start an extension; otherwise the number would end up in front of the
    // whole name.
    QTest::newRow("hidden file") << QStringList{".profile"} << ".profile"
                                 << ".profile (1)";
    // Nothing follows the dot, so there is no extension and the number goes to the end.
    QTest::newRow("trailing dot") << QStringList{"name."} << "name."
                                  << "name. (1)";
    QTest::newRow("folder takes the name") << QStringList{"contact.vcard/"} << "contact.vcard"
                                           << "contact (1).vcard";
    // QFileInfo::exists() follows links and is false for a dangling one, so the link itself has to
    // be looked at for its name to count as taken.
    QTest::newRow("dangling link takes the name") << QStringList{"contact.vcard@"} << "contact.vcard"
                                                  << "contact (1).vcard";
    QTest::newRow("non-ASCII") << QStringList{"Zoë Åberg.vcf"} << "Zoë Åberg.vcf"
                               << "Zoë Åberg (1).vcf";
}

// Entries of "taken" ending in "/" are made as folders, in "@" as dangling links.
void VxFileUtilsTest::suggestName()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, oldName);
    QFETCH(QString, expected);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());
    for (const QString &name : std::as_const(taken)) {
        if (name.endsWith(u'/')) {
            QVERIFY(dir.mkdir(name.chopped(1)));
        } else if (name.endsWith(u'@')) {
            // No row makes an entry called "nowhere", so the link has no target.
            QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath(name.chopped(1))));
        } else {
            // Opening for writing is enough to create an empty file, which is closed at the end of
            // the block.
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    const QString suggested = VxFileUtils::suggestName(QUrl::fromLocalFile(temp.path()), oldName);
    QCOMPARE(suggested, expected);
    // On its own this would miss a dangling link, which the comparison above covers.
    QVERIFY(!QFileInfo::exists(dir.filePath(suggested)));

    // A trailing separator on the folder changes nothing.
    QCOMPARE(VxFileUtils::suggestName(QUrl::fromLocalFile(temp.path() + u'/'), oldName), expected);
}

// How the vCard source names its new contacts, one after the other.
void VxFileUtilsTest::manyTakenNames()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QUrl folder = QUrl::fromLocalFile(temp.path());
    QSet<QString> names;
    for (int i = 0; i < 300; ++i) {
        const QString name = VxFileUtils::suggestName(folder, QStringLiteral("contact.vcard"));
        QVERIFY(name.endsWith(QLatin1String(".vcard")));
        QVERIFY2(!names.contains(name), qPrintable(name));
        names.insert(name);
        QFile file(QDir(temp.path()).filePath(name));
        // NewOnly fails if the file exists, so a name given out twice is caught on the disk as
        // well as by the set.
        QVERIFY(file.open(QIODevice::NewOnly));
    }
    QVERIFY(names.contains(QStringLiteral("contact.vcard")));
    // 300 names are the plain one and the numbers 1 to 299, so this one must be the last.
    QVERIFY(names.contains(QStringLiteral("contact (299).vcard")));
}

void VxFileUtilsTest::refusedInput_data()
{
    QTest::addColumn<QUrl>("baseURL");
    QTest::addColumn<QString>("oldName");

    // An existing folder, so the rows that use it are refused for the name alone.
    const QUrl local = QUrl::fromLocalFile(QDir::tempPath());
    QTest::newRow("remote folder") << QUrl("https://example.org/cards/") << "contact.vcard";
    QTest::newRow("empty URL") << QUrl() << "contact.vcard";
    QTest::newRow("empty name") << local << "";
    QTest::newRow("path, not a name") << local << "../contact.vcard";
    QTest::newRow("dot") << local << ".";
    QTest::newRow("dot dot") << local << "..";
}

void VxFileUtilsTest::refusedInput()
{
    QFETCH(QUrl, baseURL);
    QFETCH(QString, oldName);

    // Each row has to give one of these two warnings, as the test fails if the expected message
    // does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^(can only suggest names|not a file name)"));
    QCOMPARE(VxFileUtils::suggestName(baseURL, oldName), QString());
}

QTEST_GUILESS_MAIN(VxFileUtilsTest)
#include "tst_vxfileutils.moc"
