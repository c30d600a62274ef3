// SPDX-License-Identifier: LGPL-2.1-or-later
#include <match.h>

#include <fakedatasource.h>

#include <QtCore/QMetaEnum>
#include <QtCore/QVariant>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>

using Amicor::AbstractContact;
using Amicor::Match;

// Reason lists serve as columns of the test tables below, and QtTest stores and fetches a column
// by its meta-type.
Q_DECLARE_METATYPE(QList<Amicor::Match::MatchReason>)

class MatchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before every test function and again before every data row, so the rows
    // removed by indexesFollowRows() are back for whatever runs next.
    void init()
    {
        m_model.clear();
        // Rows 0 to 5 must exist, since the tables use row numbers up to 5 and a missing row would
        // give an invalid index.
        for (int row = 0; row < 6; ++row)
            m_model.appendRow(new QStandardItem(QString::number(row)));
    }

    void constructorOrdersIndexes_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        // Given 5 and 2, the match must hold 2 as its first row and 5 as its second.
        QTest::newRow("later row given first") << 5 << 2;
        QTest::newRow("earlier row given first") << 2 << 5;
        // With equal rows there is nothing to swap; both indexes stay at row 3.
        QTest::newRow("same row") << 3 << 3;
    }
    void constructorOrdersIndexes()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        const Match match({Match::NameMatch}, index(a), index(b));
        QCOMPARE(match.firstIndex.row(), qMin(a, b));
        QCOMPARE(match.secondIndex.row(), qMax(a, b));
        // Because the constructor settles the order, the pair (a, b) and the pair (b, a) are one
        // and the same match.
        QCOMPARE(match, Match({Match::NameMatch}, index(b), index(a)));
    }

    // A default match has no reasons and two invalid indexes, and asking it for texts gives an
    // empty list.
    void defaultIsEmpty()
    {
        const Match match;
        QVERIFY(match.reasonList.isEmpty());
        QVERIFY(!match.firstIndex.isValid());
        QVERIFY(!match.secondIndex.isValid());
        QVERIFY(match.matchReasons().isEmpty());
    }

    // The columns less and greater stand for a < b and b < a. Both can be false while equal is
    // false too, so the three are stated separately instead of being derived from one another.
    void equalityAndOrder_data()
    {
        using Reasons = QList<Match::MatchReason>;
        QTest::addColumn<Reasons>("reasonsA");
        QTest::addColumn<int>("firstA");
        QTest::addColumn<int>("secondA");
        QTest::addColumn<Reasons>("reasonsB");
        QTest::addColumn<int>("firstB");
        QTest::addColumn<int>("secondB");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<bool>("less");
        QTest::addColumn<bool>("greater");

        const Reasons name{Match::NameMatch};
        const Reasons email{Match::EmailMatch};
        const Reasons both{Match::NameMatch, Match::EmailMatch};
        const Reasons bothReversed{Match::EmailMatch, Match::NameMatch};
        QTest::newRow("same rows, same reasons") << name << 1 << 2 << name << 1 << 2 << true << false << false;
        // Reasons take part in equality but not in the order, so neither match is less than the
        // other. Sorted containers that use operator< alone would treat the two as equivalent.
        QTest::newRow("same rows, other reasons: unequal yet unordered")
            << name << 1 << 2 << email << 1 << 2 << false << false << false;
        // The same two reasons in another sequence make a different list, and the lists are
        // compared as they stand, not as sets.
        QTest::newRow("reason order counts for equality")
            << both << 1 << 2 << bothReversed << 1 << 2 << false << false << false;
        // Row 0 before row 1 settles it, even though the second rows, 4 and 2, point the other
        // way.
        QTest::newRow("lesser first index orders first") << name << 0 << 4 << name << 1 << 2 << false << true << false;
        // The first rows are both 1, so 3 against 2 decides and b is the lesser one.
        QTest::newRow("equal first index: second decides") << name << 1 << 3 << name << 1 << 2 << false << false << true;
    }
    void equalityAndOrder()
    {
        using Reasons = QList<Match::MatchReason>;
        QFETCH(Reasons, reasonsA);
        QFETCH(int, firstA);
        QFETCH(int, secondA);
        QFETCH(Reasons, reasonsB);
        QFETCH(int, firstB);
        QFETCH(int, secondB);
        QFETCH(bool, equal);
        QFETCH(bool, less);
        QFETCH(bool, greater);

        const Match a(reasonsA, index(firstA), index(secondA));
        const Match b(reasonsB, index(firstB), index(secondB));
        QCOMPARE(a == b, equal);
        QCOMPARE(a != b, !equal);
        QCOMPARE(a < b, less);
        // The greater case is read by swapping the operands of operator<, the one ordering
        // operator this test needs.
        QCOMPARE(b < a, greater);

        // The registered operators are what QVariant uses.
        const QVariant va = QVariant::fromValue(a);
        const QVariant vb = QVariant::fromValue(b);
        QCOMPARE(va == vb, equal);
        // For the rows where less and greater are both false, the result may be equivalent or
        // unordered; the checks below accept either, and the equality check above tells the two
        // apart.
        const QPartialOrdering order = QVariant::compare(va, vb);
        QCOMPARE(order == QPartialOrdering::Less, less);
        QCOMPARE(order == QPartialOrdering::Greater, greater);
    }

    // Checks what generic code gets at run time: the types by name, their comparison operators and
    // the keys of the enumeration.
    void metaTypes()
    {
        // A lookup by name finds registered types alone, and the name has to be spelled with its
        // namespace.
        const QMetaType type = QMetaType::fromName("Amicor::Match");
        QVERIFY(type.isValid());
        QCOMPARE(type, QMetaType::fromType<Match>());
        // The meta-type reports these abilities when it has found operator== and operator< for the
        // type; without them QVariant could not compare two matches by value.
        QVERIFY(type.isEqualityComparable());
        QVERIFY(type.isOrdered());

        const QMetaType reason = QMetaType::fromName("Amicor::Match::MatchReason");
        QVERIFY(reason.isValid());
        QCOMPARE(reason, QMetaType::fromType<Match::MatchReason>());

        const QMetaEnum reasons = QMetaEnum::fromType<Match::MatchReason>();
        // The numbers are fixed here along with the names, so putting a new enumerator in front of
        // these two would fail the test.
        QCOMPARE(reasons.keyToValue("NameMatch"), 0);
        QCOMPARE(reasons.keyToValue("EmailMatch"), 1);

        const Match match({Match::EmailMatch}, index(0), index(1));
        // A trip through QVariant must keep the reasons and both indexes, which is what the
        // equality below covers.
        const Match copy = QVariant::fromValue(match).value<Match>();
        QCOMPARE(copy, match);
    }

    void reasonTexts_data()
    {
        QTest::addColumn<QList<Match::MatchReason>>("reasons");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("name") << QList<Match::MatchReason>{Match::NameMatch} << QStringList{QStringLiteral("Name")};
        // Texts follow the list, not the enumeration: EmailMatch has the higher value but is given
        // first, so "E-mail" comes first.
        QTest::newRow("in list order") << QList<Match::MatchReason>{Match::EmailMatch, Match::NameMatch}
                                       << QStringList{QStringLiteral("E-mail"), QStringLiteral("Name")};
        QTest::newRow("phone and similar name")
            << QList<Match::MatchReason>{Match::NormalizedNameMatch, Match::PhoneMatch}
            << QStringList{QStringLiteral("Similar name"), QStringLiteral("Phone")};
        QTest::newRow("a number between compatible names")
            << QList<Match::MatchReason>{Match::PhoneMatch, Match::CompatibleNamesMatch}
            << QStringList{QStringLiteral("Phone"), QStringLiteral("compatible names")};
        QTest::newRow("nickname") << QList<Match::MatchReason>{Match::NicknameMatch} << QStringList{QStringLiteral("Nickname")};
        // The unknown reason is skipped without leaving a blank entry: two reasons go in, one text
        // comes out.
        QTest::newRow("value outside the enumeration gives nothing")
            << QList<Match::MatchReason>{static_cast<Match::MatchReason>(7), Match::NameMatch}
            << QStringList{QStringLiteral("Name")};
    }
    void reasonTexts()
    {
        QFETCH(QList<Match::MatchReason>, reasons);
        QFETCH(QStringList, texts);
        QCOMPARE(Match(reasons, index(0), index(1)).matchReasons(), texts);
    }

    // Reasons are passed as plain int so that a number with no enumerator, 42, can go through the
    // same table.
    void matchValue_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("value");
        QTest::newRow("name match reads the name") << int(Match::NameMatch) << QStringLiteral("Ada Lovelace");
        QTest::newRow("e-mail match reads the address") << int(Match::EmailMatch) << QStringLiteral("ada@example.org");
        QTest::newRow("similar-name match reads the name") << int(Match::NormalizedNameMatch) << QStringLiteral("Ada Lovelace");
        // A nickname match shows the contact's name as well; no separate property is read for it.
        QTest::newRow("nickname match reads the name") << int(Match::NicknameMatch) << QStringLiteral("Ada Lovelace");
        QTest::newRow("phone match reads the number") << int(Match::PhoneMatch) << QStringLiteral("+49 30 1234567");
        // The address is the fallback, so an unknown reason gives an address and not an empty
        // string.
        QTest::newRow("any other reason reads the address") << 42 << QStringLiteral("ada@example.org");
    }
    void matchValue()
    {
        QFETCH(int, reason);
        QFETCH(QString, value);
        // The three properties hold different values, so reading the wrong one cannot pass
        // unnoticed.
        const auto contact = fakeContact({{AbstractContact::NameProperty, QStringLiteral("Ada Lovelace")},
                                          {AbstractContact::EmailProperty, QStringLiteral("ada@example.org")},
                                          {AbstractContact::PhoneNumberProperty, QStringLiteral("+49 30 1234567")}});
        QCOMPARE(Match::matchValue(static_cast<Match::MatchReason>(reason), contact), value);
        // Every reason in the table is also tried with a null contact, which must give an empty
        // string.
        QCOMPARE(Match::matchValue(static_cast<Match::MatchReason>(reason), AbstractContact::Ptr()), QString());
    }

    void matchAt_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("otherName");
        QTest::addColumn<bool>("matches");

        // An invalid variant marks a contact without the name property, as opposed to one whose
        // name is empty.
        const QVariant none;
        QTest::newRow("equal names") << QVariant(QStringLiteral("Ada")) << QVariant(QStringLiteral("Ada")) << true;
        QTest::newRow("letter case differs") << QVariant(QStringLiteral("Ada")) << QVariant(QStringLiteral("ada")) << false;
        QTest::newRow("trailing blank differs") << QVariant(QStringLiteral("Ada")) << QVariant(QStringLiteral("Ada "))
                                                << false;
        // Having the property is what counts, not having text in it, so two empty names match.
        QTest::newRow("both empty strings") << QVariant(QStringLiteral("")) << QVariant(QStringLiteral("")) << true;
        // A variant holding a null QString is still valid, so the name is set, and a null string
        // equals an empty one.
        QTest::newRow("null and empty string") << QVariant(QString()) << QVariant(QStringLiteral("")) << true;
        // Two invalid variants would compare equal, so a plain comparison is not enough: a missing
        // name must never match.
        QTest::newRow("neither has a name") << none << none << false;
        QTest::newRow("only the first has a name") << QVariant(QStringLiteral("Ada")) << none << false;
        QTest::newRow("only the other has a name") << none << QVariant(QStringLiteral("Ada")) << false;
        // QVariant equality across types converts; the rule keeps it.
        QTest::newRow("string and equal number") << QVariant(QStringLiteral("1")) << QVariant(1) << true;
        // The conversion that makes "1" equal to 1 does not reach from strings to byte arrays,
        // though both hold the same character.
        QTest::newRow("string and byte array") << QVariant(QStringLiteral("1")) << QVariant(QByteArray("1")) << false;
    }
    void matchAt()
    {
        QFETCH(QVariant, name);
        QFETCH(QVariant, otherName);
        QFETCH(bool, matches);

        const auto withName = [](const QVariant &value) {
            // Both contacts carry the same e-mail address, so the rows that expect no match also
            // show that matchAt() does not report equal addresses.
            QVariantMap properties{{AbstractContact::EmailProperty, QStringLiteral("same@example.org")}};
            if (value.isValid())
                properties.insert(AbstractContact::NameProperty, value);
            return fakeContact(properties);
        };
        const QList<Match::MatchReason> expected =
            matches ? QList<Match::MatchReason>{Match::NameMatch} : QList<Match::MatchReason>{};
        // The whole list is compared, so a further reason next to NameMatch would fail too.
        QCOMPARE(Match::matchAt(withName(name), withName(otherName)), expected);
    }

    // A null contact on either side gives no reasons, whichever argument it is.
    void matchAtNullContact()
    {
        const auto contact = fakeContact({{AbstractContact::NameProperty, QStringLiteral("Ada")}});
        QVERIFY(Match::matchAt(contact, AbstractContact::Ptr()).isEmpty());
        QVERIFY(Match::matchAt(AbstractContact::Ptr(), contact).isEmpty());
    }

    void indexesFollowRows()
    {
        // The constructor swaps the two, so the first index is at row 2 and the second at row 4.
        const Match match({Match::NameMatch}, index(4), index(2));
        // Removing row 0 moves both up by one: 2 becomes 1 and 4 becomes 3.
        m_model.removeRow(0);
        QCOMPARE(match.firstIndex.row(), 1);
        QCOMPARE(match.secondIndex.row(), 3);
        // Row 1 is now the row of the first index itself; once it is gone the index turns invalid
        // and does not slip to a neighbour.
        m_model.removeRow(1);
        QVERIFY(!match.firstIndex.isValid());
    }

private:
    // Returns a persistent index, which the model keeps up to date when rows move; a plain
    // QModelIndex would go stale on the first removal.
    QPersistentModelIndex index(int row) const { return QPersistentModelIndex(m_model.index(row, 0)); }

    QStandardItemModel m_model;
};

QTEST_MAIN(MatchTest)
#include "tst_match.moc"
