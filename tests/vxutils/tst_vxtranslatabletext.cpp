// SPDX-License-Identifier: LGPL-2.1-or-later
#include "datahome.h"
#include "vxtranslatabletext.h"

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>
#include <QtTest/QTest>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// A catalogue in code: "context|text" to translation.
class TableTranslator : public QTranslator
{
public:
    explicit TableTranslator(QHash<QString, QString> table)
        : m_table(std::move(table))
    {
    }

    // An unknown key gives a null string, which tells the caller that there is no translation. A
    // null context turns into an empty one, so texts without a context are kept under keys that
    // begin with the bar, such as "|Name".
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        return m_table.value(QString::fromUtf8(context) + u'|' + QString::fromUtf8(sourceText));
    }

    // The base class would call itself empty, as no file was loaded into it.
    bool isEmpty() const override { return m_table.isEmpty(); }

private:
    QHash<QString, QString> m_table;
};

// Hash under which a compiled catalogue lists a source text. Each byte is added after a shift by
// four bits; the top four bits are then folded back in and cleared, so the value stays below 2 to
// the power of 28. "Name" goes through 0x4e, 0x541 and 0x547d to 0x54835.
quint32 elfHash(const QByteArray &text)
{
    quint32 h = 0;
    for (const char c : text) {
        // Without uchar, bytes above 0x7f, as in UTF-8 text, could be added as negative numbers.
        h = (h << 4) + uchar(c);
        const quint32 g = h & 0xf0000000;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    // Zero is not used as a hash, so an empty text gives 1.
    return h ? h : 1;
}

// A compiled Qt catalogue with one message, as the translation tools write it.
QByteArray qmFile(const QByteArray &context, const QByteArray &sourceText, const QString &translation)
{
    QByteArray messages;
    {
        // The message is built first, because its size is written ahead of it in the file.
        // QDataStream writes big-endian by default, which is the byte order that the format needs.
        QDataStream out(&messages, QIODevice::WriteOnly);
        // The length counts bytes, and each UTF-16 unit takes two: "Nom" gives 6.
        out << quint8(0x03) << quint32(translation.size() * 2);
        for (const QChar c : translation)
            out << quint16(c.unicode());
        out << quint8(0x06) << quint32(sourceText.size());
        // Raw, because the length is already written; streaming the QByteArray with << would add a
        // second one.
        out.writeRawData(sourceText.constData(), int(sourceText.size()));
        out << quint8(0x07) << quint32(context.size());
        out.writeRawData(context.constData(), int(context.size()));
        out << quint8(0x01);
    }
    QByteArray result;
    QDataStream out(&result, QIODevice::WriteOnly);
    // QTranslator turns down a file that does not begin with exactly these bytes.
    const uchar magic[] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                           0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
    out.writeRawData(reinterpret_cast<const char *>(magic), sizeof magic);
    // The index has a single entry of eight bytes: the hash of the source text and the offset of
    // its message, 0 because that message is the first. With more messages the entries would have
    // to be sorted by hash, since the lookup is a binary search.
    out << quint8(0x42) << quint32(8) << elfHash(sourceText) << quint32(0);
    out << quint8(0x69) << quint32(messages.size());
    out.writeRawData(messages.constData(), int(messages.size()));
    return result;
}

} // namespace

// Tests texts that carry a domain, an optional context and arguments. toString() asks the
// translators of the domain, the latest first, then a catalogue in the data folder, and falls back
// on the source text. The two translators held here stay installed from initTestCase() on, so a
// test that adds another to their domains has to remove it or let it be destroyed.
class VxTranslatableTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void withoutTranslation_data();
    void withoutTranslation();
    void translated_data();
    void translated();
    void fieldWidthAndNumbers_data();
    void fieldWidthAndNumbers();
    void latestTranslatorFirst();
    void deletedTranslatorLeaves();
    void removeTranslator();
    void translatorAsksForTranslations();
    void catalogueFromDataFolder();

private:
    DataHome m_dataHome;
    // Owned by the test: installTranslator() takes a bare pointer, and elsewhere it is given
    // objects on the stack.
    std::unique_ptr<TableTranslator> m_vcard;
    std::unique_ptr<TableTranslator> m_core;
};

void VxTranslatableTextTest::initTestCase()
{
    QVERIFY(m_dataHome.isValid());
    // Points the system-wide data folders into the test's own folder, so catalogues installed on
    // the machine cannot change the results.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dataHome.filePath("none")));

    m_vcard = std::make_unique<TableTranslator>(QHash<QString, QString>{
        {"given-name family-name|%1 %2", "%2, %1"},
    });
    // "Name" has different translations with and without a context, so a lookup that loses the
    // context is noticed. The empty translation at the end has to count as none.
    m_core = std::make_unique<TableTranslator>(QHash<QString, QString>{
        {"@title:column|Name", "Nom"},
        {"|Name", "Nom (sans contexte)"},
        {"@title:column|E-mail", "Courriel"},
        {"reasons join|, ", " ; "},
        {"name: merge reasons|%1: %2", "%1 : %2"},
        {"unfinished|Avatar", ""},
    });
    QVERIFY(VxTranslations::installTranslator("amicorvcard", m_vcard.get()));
    QVERIFY(VxTranslations::installTranslator("amicor6", m_core.get()));
}

void VxTranslatableTextTest::withoutTranslation_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("Duplicates Manager") << QStringList() << "Duplicates Manager";
    QTest::newRow("in order") << QByteArray("%1 %2") << QStringList{"Ada", "Lovelace"} << "Ada Lovelace";
    QTest::newRow("reordered") << QByteArray("%2, %1") << QStringList{"Ada", "Lovelace"} << "Lovelace, Ada";
    // The pattern is gone through once, and inserted arguments are not searched again. Chained
    // QString::arg() calls would make "%2 %2" in the first step and "x x" in the second.
    QTest::newRow("placeholder in an argument") << QByteArray("%1 %2") << QStringList{"%2", "x"} << "%2 x";
    QTest::newRow("percent in an argument") << QByteArray("%1: %2") << QStringList{"100%", "%1"} << "100%: %1";
    QTest::newRow("repeated") << QByteArray("%1, %1!") << QStringList{"hey"} << "hey, hey!";
    // A placeholder without an argument stays in the text, and the unused "b" is dropped.
    // QString::arg() would put "b" in for %3, as the lowest number left.
    QTest::newRow("missing argument") << QByteArray("%1 %3") << QStringList{"a", "b"} << "a %3";
    // Placeholders begin at %1, so %0 stays even though there is an argument.
    QTest::newRow("%0 and a lone %") << QByteArray("%0 % 50% %") << QStringList{"a"} << "%0 % 50% %";
    // Doubling does not escape the percent sign: the first one is kept as text, and the %1 behind
    // it is replaced.
    QTest::newRow("doubled %") << QByteArray("%%1") << QStringList{"a"} << "%a";
    // Two digits are read as one number, so %10 takes the tenth argument, "j", and not the first
    // one followed by a 0.
    QTest::newRow("two digits") << QByteArray("%10-%1")
                                << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"} << "j-a";
    QTest::newRow("non-ASCII text") << QByteArray("Zoë %1") << QStringList{"Åberg"} << "Zoë Åberg";
    QTest::newRow("empty") << QByteArray() << QStringList{"a"} << QString();
}

void VxTranslatableTextTest::withoutTranslation()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);

    // For a null QByteArray, constData() points to an empty string, so the null pointer has to be
    // passed explicitly to be tested.
    VxTranslatableText message = vxTranslatable("amicortest-none", text.isNull() ? nullptr : text.constData());
    QCOMPARE(message.untranslatedText(), QString::fromUtf8(text));
    // subs() returns a new text and leaves the old one as it was, so the result has to be assigned
    // back.
    for (const QString &argument : std::as_const(arguments))
        message = message.subs(argument);
    QCOMPARE(message.toString(), expected);
}

void VxTranslatableTextTest::translated_data()
{
    QTest::addColumn<QByteArray>("domain");
    QTest::addColumn<QByteArray>("context"); // null: none
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    QTest::newRow("vCard name, reordered") << QByteArray("amicorvcard") << QByteArray("given-name family-name")
                                           << QByteArray("%1 %2") << QStringList{"Ada", "Lovelace"}
                                           << "Lovelace, Ada";
    QTest::newRow("column title") << QByteArray("amicor6") << QByteArray("@title:column") << QByteArray("Name")
                                  << QStringList() << "Nom";
    QTest::newRow("second column title") << QByteArray("amicor6") << QByteArray("@title:column")
                                         << QByteArray("E-mail") << QStringList() << "Courriel";
    QTest::newRow("without context") << QByteArray("amicor6") << QByteArray() << QByteArray("Name") << QStringList()
                                     << "Nom (sans contexte)";
    // The catalogue knows "E-mail" as a column title, and that translation must not be borrowed
    // for another context.
    QTest::newRow("another context") << QByteArray("amicor6") << QByteArray("E-mail field label")
                                     << QByteArray("E-mail") << QStringList() << "E-mail";
    // The entry exists in amicor6, but one domain does not fall back on another.
    QTest::newRow("another domain") << QByteArray("amicorvcard") << QByteArray("@title:column")
                                    << QByteArray("Name") << QStringList() << "Name";
    // Arguments go in after the lookup, so the catalogue is asked for the bare pattern, and the
    // "%2" given as an argument stays as it is.
    QTest::newRow("arguments in a translation") << QByteArray("amicor6") << QByteArray("name: merge reasons")
                                                << QByteArray("%1: %2") << QStringList{"Bo", "%2"} << "Bo : %2";
    QTest::newRow("empty translation") << QByteArray("amicor6") << QByteArray("unfinished") << QByteArray("Avatar")
                                       << QStringList() << "Avatar";
    // No translator is installed for this domain, so the source text is used with its arguments
    // filled in.
    QTest::newRow("plug-in facility, untranslated")
        << QByteArray("vxcore6") << QByteArray("VxPluginFactory")
        << QByteArray("VxPluginFactory could not create a %1 instance from %2")
        << QStringList{"VCardDataSource", "/p/vcard.so"}
        << "VxPluginFactory could not create a VCardDataSource instance from /p/vcard.so";
}

void VxTranslatableTextTest::translated()
{
    QFETCH(QByteArray, domain);
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);

    // A null context selects the call without one; the row "without context" passes a default-made
    // QByteArray for this.
    VxTranslatableText message = context.isNull() ? vxTranslatable(domain.constData(), text.constData())
                                                 : vxTranslatableInContext(domain.constData(), context.constData(), text.constData());
    for (const QString &argument : std::as_const(arguments))
        message = message.subs(argument, 0, u' ');
    QCOMPARE(message.toString(), expected);
    QCOMPARE(message.untranslatedText(), QString::fromUtf8(text));
}

void VxTranslatableTextTest::fieldWidthAndNumbers_data()
{
    QTest::addColumn<VxTranslatableText>("message");
    QTest::addColumn<QString>("expected");

    // One pattern can serve all these rows, because subs() does not change it.
    const VxTranslatableText pattern = vxTranslatable("amicortest-none", "[%1]");
    QTest::newRow("width 0") << pattern.subs(QStringLiteral("ab")) << "[ab]";
    QTest::newRow("right-aligned") << pattern.subs(QStringLiteral("ab"), 5) << "[   ab]";
    // A negative width puts the fill behind the text: "ab" takes two places of five, which leaves
    // three dots.
    QTest::newRow("left-aligned") << pattern.subs(QStringLiteral("ab"), -5, u'.') << "[ab...]";
    QTest::newRow("narrower than the text") << pattern.subs(QStringLiteral("abcdef"), 3) << "[abcdef]";
    QTest::newRow("int") << pattern.subs(42) << "[42]";
    // With zeros as the fill, the sign of a number stays in front: -7 in four places gives -007.
    // The same characters passed as a text are padded blindly, to 00-7.
    QTest::newRow("negative, padded with zeros") << pattern.subs(-7, 4, 10, u'0') << "[-007]";
    QTest::newRow("negative, padded with blanks") << pattern.subs(-7, 4) << "[  -7]";
    QTest::newRow("zeros on the left of a text") << pattern.subs(QStringLiteral("-7"), 4, u'0') << "[00-7]";
    QTest::newRow("hexadecimal") << pattern.subs(255, 0, 16) << "[ff]";
    // 2 to the power of 40 does not fit in 32 bits, so a conversion to int on the way would show.
    QTest::newRow("qsizetype") << pattern.subs(qsizetype(1) << 40) << "[1099511627776]";
    // Passed through a signed 64-bit type, this value would come out as -1.
    QTest::newRow("unsigned") << pattern.subs(std::numeric_limits<quint64>::max()) << "[18446744073709551615]";
    // With two decimals 2.5 becomes "2.50", four characters, so two blanks fill the width of six.
    QTest::newRow("double") << pattern.subs(2.5, 6, 'f', 2) << "[  2.50]";
    QTest::newRow("character") << pattern.subs(QChar(u'é')) << "[é]";
    QTest::newRow("argument unused") << vxTranslatable("amicortest-none", "none").subs(1) << "none";
}

void VxTranslatableTextTest::fieldWidthAndNumbers()
{
    QFETCH(VxTranslatableText, message);
    QFETCH(QString, expected);
    QCOMPARE(message.toString(), expected);
}

void VxTranslatableTextTest::latestTranslatorFirst()
{
    TableTranslator later({{"@title:column|Name", "Nom de famille"}});
    QVERIFY(VxTranslations::installTranslator("amicor6", &later));
    QCOMPARE(vxTranslatableInContext("amicor6", "@title:column", "Name").toString(), QStringLiteral("Nom de famille"));
    // The earlier one still answers what the later one doesn't know.
    QCOMPARE(vxTranslatableInContext("amicor6", "@title:column", "E-mail").toString(), QStringLiteral("Courriel"));
    // Puts the domain back to its shared translator for the tests that follow.
    QVERIFY(VxTranslations::removeTranslator("amicor6", &later));
}

void VxTranslatableTextTest::deletedTranslatorLeaves()
{
    {
        TableTranslator temporary({{"|Avatar", "Portrait"}});
        QVERIFY(VxTranslations::installTranslator("amicor6", &temporary));
        // One translator can serve several domains, and its destruction has to take it out of each
        // of them.
        QVERIFY(VxTranslations::installTranslator("amicorvcard", &temporary));
        QCOMPARE(vxTranslatable("amicor6", "Avatar").toString(), QStringLiteral("Portrait"));
    }
    // The object is gone by now without a call to removeTranslator(). A pointer left behind in
    // either domain would be used after its end.
    QCOMPARE(vxTranslatable("amicor6", "Avatar").toString(), QStringLiteral("Avatar"));
    QCOMPARE(vxTranslatable("amicorvcard", "Avatar").toString(), QStringLiteral("Avatar"));
}

void VxTranslatableTextTest::removeTranslator()
{
    TableTranslator translator({{"|Avatar", "Portrait"}});
    // Removing a translator that is not installed returns false, and so does installing a null
    // pointer.
    QVERIFY(!VxTranslations::removeTranslator("amicor6", &translator));
    QVERIFY(!VxTranslations::installTranslator("amicor6", nullptr));
    QVERIFY(VxTranslations::installTranslator("amicor6", &translator));
    // Installing it again is accepted but adds no second entry: the one removal below takes it
    // out, and the next one returns false.
    QVERIFY(VxTranslations::installTranslator("amicor6", &translator));
    QVERIFY(VxTranslations::removeTranslator("amicor6", &translator));
    QCOMPARE(vxTranslatable("amicor6", "Avatar").toString(), QStringLiteral("Avatar"));
    QVERIFY(!VxTranslations::removeTranslator("amicor6", &translator));
}

// A translator that builds its texts from others, of a domain not asked for before.
void VxTranslatableTextTest::translatorAsksForTranslations()
{
    class Composing : public QTranslator
    {
    public:
        QString translate(const char *, const char *sourceText, const char *, int) const override
        {
            if (qstrcmp(sourceText, "Avatar") != 0)
                return QString();
            // Starts a second lookup while the outer one is still running. A non-recursive lock
            // held during translate() would block here, and since the inner domain is new, adding
            // it must not upset the outer search.
            return vxTranslatable("amicortest-inner", "Picture").toString() + QLatin1String(" (avatar)");
        }
        bool isEmpty() const override { return false; }
    } composing;
    QVERIFY(VxTranslations::installTranslator("amicortest-outer", &composing));
    QCOMPARE(vxTranslatable("amicortest-outer", "Avatar").toString(), QStringLiteral("Picture (avatar)"));
}

void VxTranslatableTextTest::catalogueFromDataFolder()
{
    // The catalogue is named after the first UI language of the system, or C if there is none,
    // with underscores for dashes: fr-FR gives amicortest_fr_FR.qm.
    QString language = QLocale::system().uiLanguages().value(0, QStringLiteral("C"));
    language.replace(u'-', u'_');
    QVERIFY(QDir(m_dataHome.path()).mkpath("locale"));
    QFile catalogue(m_dataHome.filePath(QStringLiteral("locale/amicortest_%1.qm").arg(language)));
    QVERIFY(catalogue.open(QIODevice::WriteOnly));
    QVERIFY(catalogue.write(qmFile("@title:column", "Name", QStringLiteral("Nom"))) > 0);
    // Closed before the domain is used for the first time, so that the whole catalogue is on the
    // disk when it is read.
    catalogue.close();

    QCOMPARE(vxTranslatableInContext("amicortest", "@title:column", "Name").toString(), QStringLiteral("Nom"));
    // The source text and so its hash are the same as above; only the context stored with the
    // message tells the two apart.
    QCOMPARE(vxTranslatableInContext("amicortest", "another", "Name").toString(), QStringLiteral("Name"));
    QCOMPARE(vxTranslatableInContext("amicortest", "@title:column", "E-mail").toString(), QStringLiteral("E-mail"));
    // An installed translator comes first.
    TableTranslator translator({{"@title:column|Name", "Prénom"}});
    QVERIFY(VxTranslations::installTranslator("amicortest", &translator));
    QCOMPARE(vxTranslatableInContext("amicortest", "@title:column", "Name").toString(), QStringLiteral("Prénom"));
}

QTEST_GUILESS_MAIN(VxTranslatableTextTest)
#include "tst_vxtranslatabletext.moc"
