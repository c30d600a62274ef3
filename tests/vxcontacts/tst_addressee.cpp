// SPDX-License-Identifier: LGPL-2.1-or-later
// Editing an entry: its texts are kept in one block, so each edit must leave every other
// text, the custom properties and the copies of the entry as they were.
#include <addressee.h>
#include <vcardconverter.h>

#include <QtTest/QTest>

using VxContacts::Addressee;
using VxContacts::VCardProperty;

namespace
{
using Setter = void (Addressee::*)(const QString &);
using Getter = QString (Addressee::*)() const;

// One text of an entry as a pair of member function pointers, so the tests can set and read
// whichever text an index picks.
struct Field {
    const char *name;
    Setter set;
    Getter get;
};

// The position in this table is the index used by the test rows, both in the order column and in
// the values column: 4 is the prefix, 9 the uid. Reordering it, or inserting in the middle,
// changes what those rows mean.
const Field fields[] = {
    {"formattedName", &Addressee::setFormattedName, &Addressee::formattedName},
    {"familyName", &Addressee::setFamilyName, &Addressee::familyName},
    {"givenName", &Addressee::setGivenName, &Addressee::givenName},
    {"additionalName", &Addressee::setAdditionalName, &Addressee::additionalName},
    {"prefix", &Addressee::setPrefix, &Addressee::prefix},
    {"suffix", &Addressee::setSuffix, &Addressee::suffix},
    {"nickName", &Addressee::setNickName, &Addressee::nickName},
    {"organization", &Addressee::setOrganization, &Addressee::organization},
    {"note", &Addressee::setNote, &Addressee::note},
    {"uid", &Addressee::setUid, &Addressee::uid},
};
constexpr int fieldCount = int(std::size(fields));

// Reads the texts in table order, so one comparison after an edit shows a change in a neighbour as
// well as in the edited text.
QStringList valuesOf(const Addressee &entry)
{
    QStringList values;
    for (const Field &field : fields)
        values.append((entry.*field.get)());
    return values;
}
} // namespace

// Checks edits from several sides: single text edits in different orders, the custom properties
// beside them, and an entry filled by the parser. Equality of entries is part of what is tested,
// since two ways to reach the same content must compare equal.
class AddresseeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row: the fields set in this order, with values that grow, shrink and empty.
    void editsKeepTheOtherTexts_data()
    {
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("first to last") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}
                                       << QStringList{"Ada Lovelace", "Lovelace", "Ada", "Augusta", "Lady", "", "Ada", "Analytical", "Notes\non two lines", "urn:uuid:1"};
        QTest::newRow("last to first") << QList<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}
                                       << QStringList{"Zoë Müller", "Müller", "Zoë", "", "", "", "", "", "", "u"};
        QTest::newRow("a middle one alone") << QList<int>{4} << QStringList{"", "", "", "", "Dr.", "", "", "", "", ""};
        QTest::newRow("the last one alone") << QList<int>{9} << QStringList{"", "", "", "", "", "", "", "", "", "x"};
        // Text 3 is set to "a much longer middle name (first)" twice and text 0 to "B (first)";
        // then 3 gets its final value, 9 is set, and last 0 shrinks to "B".
        QTest::newRow("again and again") << QList<int>{3, 3, 0, 3, 9, 0}
                                         << QStringList{"B", "", "", "a much longer middle name", "", "", "", "", "", "9"};
    }

    void editsKeepTheOtherTexts()
    {
        QFETCH(QList<int>, order);
        QFETCH(QStringList, values);
        Addressee entry;
        entry.insertCustomProperty(VCardProperty(QStringLiteral("X-BEFORE"), QStringLiteral("kept")));
        // Copied before the first edit and compared at the end: edits of the original must not
        // show in it.
        const Addressee untouched = entry;
        // Starts as ten null strings, which compare equal to the empty texts of a new entry.
        QStringList expected(fieldCount);
        for (int step = 0; step < order.size(); ++step) {
            const int index = order.at(step);
            // A first pass leaves a longer text that the last pass shortens.
            const QString value = order.indexOf(index, step + 1) >= 0 ? values.at(index) + QStringLiteral(" (first)") : values.at(index);
            (entry.*fields[index].set)(value);
            expected[index] = value;
            QCOMPARE(valuesOf(entry), expected);
        }
        QCOMPARE(entry.customValues(QStringLiteral("x-before")), QStringList{QStringLiteral("kept")});
        QCOMPARE(valuesOf(untouched), QStringList(fieldCount));

        // The same texts set in one go, in the plain order, give an equal entry.
        Addressee direct;
        // Here texts come first and the custom property last, the reverse of above, and texts the
        // row never touched are set to empty strings. The entries must be equal all the same.
        for (int i = 0; i < fieldCount; ++i)
            (direct.*fields[i].set)(values.at(i));
        direct.insertCustomProperty(VCardProperty(QStringLiteral("X-BEFORE"), QStringLiteral("kept")));
        QCOMPARE(entry, direct);
    }

    void clearedEqualsNeverSet()
    {
        Addressee entry;
        entry.setUid(QStringLiteral("u-1"));
        entry.setNote(QStringLiteral("n"));
        QVERIFY(entry != Addressee());
        entry.setUid(QString());
        entry.setNote(QString());
        QCOMPARE(entry, Addressee());
        QVERIFY(entry.isEmpty());

        entry.insertCustomProperty(VCardProperty(QStringLiteral("BDAY"), QStringLiteral("1815-12-10")));
        // A custom property alone is enough to make an entry count as filled.
        QVERIFY(!entry.isEmpty());
        entry.setCustomProperties({});
        QCOMPARE(entry, Addressee());
    }

    void customProperties()
    {
        Addressee entry;
        entry.setFamilyName(QStringLiteral("Hopper"));
        VCardProperty address(QStringLiteral("ADR"), QStringLiteral(";;Main St 1;Arlington"));
        address.setGroup(QStringLiteral("item1"));
        address.addParameter(QStringLiteral("TYPE"), QStringLiteral("HOME"));
        entry.insertCustomProperty(address);
        // An empty value is kept, unlike the property without a name, so three of the four
        // inserted properties remain.
        entry.insertCustomProperty(VCardProperty(QStringLiteral("X-EMPTY"), QString()));
        entry.insertCustomProperty(VCardProperty()); // no name: ignored
        entry.insertCustomProperty(VCardProperty(QStringLiteral("adr"), QStringLiteral(";;Work 2")));

        const VCardProperty::List properties = entry.customProperties();
        QCOMPARE(properties.size(), 3);
        QCOMPARE(properties.at(0), address);
        QCOMPARE(properties.at(1).name(), QStringLiteral("X-EMPTY"));
        QCOMPARE(properties.at(1).value(), QString());
        // Names match whatever their case, and the values come in the order of insertion.
        QCOMPARE(entry.customValues(QStringLiteral("Adr")), (QStringList{";;Main St 1;Arlington", ";;Work 2"}));

        // Texts edited after the custom properties leave them as they were.
        entry.setFormattedName(QStringLiteral("Grace Brewster Murray Hopper"));
        entry.setFamilyName(QString());
        QCOMPARE(entry.customProperties(), properties);

        entry.setCustomProperties({properties.at(2)});
        QCOMPARE(entry.customProperties(), VCardProperty::List{properties.at(2)});
        QCOMPARE(entry.formattedName(), QStringLiteral("Grace Brewster Murray Hopper"));
    }

    // What the parser packs reads back as the card says, and writing it loses nothing.
    void parsedCardReadsBack()
    {
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-7\r\nN:Picard;Jean-Luc;;Capt.;\r\nFN:Jean-Luc Picard\r\n"
                                "ORG:Starfleet;Bridge\r\nREV:2024-06-11T12:00:00Z\r\nitem1.X-ABLABEL:ship\r\n"
                                "NOTE:Earl Grey\\, hot\r\nEND:VCARD\r\n";
        const VxContacts::VCardConverter converter;
        const Addressee entry = converter.parseVCard(card);
        // N fills the family name, given name, additional name, prefix and suffix in that order,
        // so the empty third part stays empty and Capt. is the prefix. Of ORG, the first part is
        // the organization and the rest are units.
        QCOMPARE(valuesOf(entry), (QStringList{"Jean-Luc Picard", "Picard", "Jean-Luc", "", "Capt.", "", "", "Starfleet", "Earl Grey, hot", "u-7"}));
        QCOMPARE(entry.organizationalUnits(), QStringList{QStringLiteral("Bridge")});
        const VCardProperty::List custom = entry.customProperties();
        // REV and the grouped label have no text of their own, so they end up here in card order.
        QCOMPARE(custom.size(), 2);
        QCOMPARE(custom.at(1).group(), QStringLiteral("item1"));
        QCOMPARE(custom.at(1).name(), QStringLiteral("X-ABLABEL"));
        QCOMPARE(converter.parseVCard(converter.createVCard(entry)), entry);
    }
};

QTEST_GUILESS_MAIN(AddresseeTest)
#include "tst_addressee.moc"
