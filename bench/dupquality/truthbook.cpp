// SPDX-License-Identifier: LGPL-2.1-or-later
#include "truthbook.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

namespace AmicorBench
{

namespace
{
// Given names with the short form people go by (empty: none in common use).
const QList<std::pair<QString, QString>> s_given = {
    {QStringLiteral("Thomas"), QStringLiteral("Tom")},        {QStringLiteral("Robert"), QStringLiteral("Bob")},
    {QStringLiteral("William"), QStringLiteral("Bill")},      {QStringLiteral("Andreas"), QStringLiteral("Andi")},
    {QStringLiteral("Jürgen"), QStringLiteral("Jogi")},       {QStringLiteral("Michael"), QStringLiteral("Mike")},
    {QStringLiteral("Elisabeth"), QStringLiteral("Lisa")},    {QStringLiteral("Katharina"), QStringLiteral("Kathi")},
    {QStringLiteral("Alexander"), QStringLiteral("Alex")},    {QStringLiteral("Christopher"), QStringLiteral("Chris")},
    {QStringLiteral("Margaret"), QStringLiteral("Maggie")},   {QStringLiteral("Francisco"), QStringLiteral("Paco")},
    {QStringLiteral("Giuseppe"), QStringLiteral("Beppe")},    {QStringLiteral("Frédéric"), QStringLiteral("Fred")},
    {QStringLiteral("Johannes"), QStringLiteral("Hannes")},   {QStringLiteral("Susanne"), QStringLiteral("Susi")},
    {QStringLiteral("Jörg"), QString()},  {QStringLiteral("Jana"), QString()},   {QStringLiteral("Lars"), QString()},
    {QStringLiteral("Maria"), QString()}, {QStringLiteral("Chloé"), QString()},  {QStringLiteral("Zoë"), QString()},
    {QStringLiteral("Søren"), QString()}, {QStringLiteral("Anna"), QString()},   {QStringLiteral("Kai"), QString()},
    {QStringLiteral("Lena"), QString()},  {QStringLiteral("Paul"), QString()},   {QStringLiteral("Sophie"), QString()},
    {QStringLiteral("Emma"), QString()},  {QStringLiteral("Noah"), QString()},   {QStringLiteral("Mia"), QString()},
    {QStringLiteral("Felix"), QString()}, {QStringLiteral("Hanna"), QString()},  {QStringLiteral("Jonas"), QString()},
    {QStringLiteral("Ida"), QString()},   {QStringLiteral("Malte"), QString()},  {QStringLiteral("Greta"), QString()},
    {QStringLiteral("Ole"), QString()},   {QStringLiteral("Tilda"), QString()},  {QStringLiteral("Bernd"), QString()},
};
// The 40 family names and 40 given names make 1600 different full names. Both lists are drawn from
// by index, so adding or moving an entry changes the people a given seed yields.
const QStringList s_family = {
    QStringLiteral("Müller"),  QStringLiteral("Schmidt"),  QStringLiteral("Schneider"), QStringLiteral("Fischer"),
    QStringLiteral("Weber"),   QStringLiteral("Becker"),   QStringLiteral("Wolf"),      QStringLiteral("Löw"),
    QStringLiteral("Smith"),   QStringLiteral("Jones"),    QStringLiteral("Dubois"),    QStringLiteral("García"),
    QStringLiteral("Rossi"),   QStringLiteral("Kovač"),    QStringLiteral("O'Brien"),   QStringLiteral("Nguyen"),
    QStringLiteral("Hoffmann"), QStringLiteral("Wagner"),  QStringLiteral("Klein"),     QStringLiteral("Krüger"),
    QStringLiteral("Lehmann"), QStringLiteral("Bauer"),    QStringLiteral("Richter"),   QStringLiteral("Zimmermann"),
    QStringLiteral("Braun"),   QStringLiteral("Hartmann"), QStringLiteral("Lange"),     QStringLiteral("Schulz"),
    QStringLiteral("Walter"),  QStringLiteral("König"),    QStringLiteral("Graf"),      QStringLiteral("Vogel"),
    QStringLiteral("Frank"),   QStringLiteral("Berger"),   QStringLiteral("Winter"),    QStringLiteral("Roth"),
    QStringLiteral("Beck"),    QStringLiteral("Lorenz"),   QStringLiteral("Baumann"),   QStringLiteral("Kraus"),
};

QString ascii(const QString &text)
{
    // Decomposition splits "ü" into "u" and a mark, and the mark is dropped: "Müller" becomes
    // "Muller", and "O'Brien" becomes "OBrien". A letter that has no decomposition, such as the
    // "ø" of "Søren", stays as it is, so the result is not ASCII for every name.
    QString plain;
    for (QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (!c.isMark())
            plain.append(c);
    }
    return plain.remove(QLatin1Char('\''));
}

// One number in the three ways books write it.
QString written(const QString &national, int form)
{
    // Expects a leading 0 and a space after the area code. "0170 5550021" stays so in form 0,
    // becomes "+49 170 5550021" in form 1 and "0049 (170) 5550021" in the others.
    const QString rest = national.mid(1);
    switch (form) {
    case 0:
        return national;
    case 1:
        return QStringLiteral("+49 ") + rest;
    default:
        return QStringLiteral("0049 (") + rest.section(QLatin1Char(' '), 0, 0) + QStringLiteral(") ") + rest.section(QLatin1Char(' '), 1);
    }
}

// One generated person before any card is written. The index in the list of persons is the
// identity that Card::person carries, and by which the benchmark tells right pairs from wrong
// ones.
struct Person {
    QString given;
    // Empty when the given name has no short form; the cards then fall back to the given name.
    QString nick;
    QString family;
    QString mobile;   // national form
    QString email;
    QString landline; // a family's or a firm's, national form; empty: none
    QString sharedAddress; // a family's or a firm's role address
};
} // namespace

// Works in three passes: draws the persons, hands out the shared landlines and addresses, then
// writes one to three cards for each person. The passes can't be swapped, since a card copies
// whatever its person holds by then. One generator serves all draws, so an added, removed or
// reordered draw shifts the ones after it.
TruthBook::TruthBook(int people, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<Person> persons;
    QSet<QString> names;
    // Unique names first, then the traps of one name; numbers and addresses are each person's own.
    while (persons.size() < people) {
        const auto &given = s_given.at(random.bounded(s_given.size()));
        const QString &family = s_family.at(random.bounded(s_family.size()));
        Person p;
        p.given = given.first;
        p.nick = given.second;
        p.family = family;
        // The second draw happens only for a name already taken. Because each repeated name still
        // has one chance in 40, the loop also ends when more people are asked for than there are
        // names.
        const bool namesake = names.contains(p.given + QLatin1Char(' ') + p.family);
        // Namesakes happen; one in 40 people is kept as one, the rest draw again.
        if (namesake && random.bounded(40) != 0)
            continue;
        names.insert(p.given + QLatin1Char(' ') + p.family);
        // The index of the person about to be added; it makes the number and the address below
        // unique, even among namesakes.
        const int n = int(persons.size());
        // Person 3 gets "0170 5550021".
        p.mobile = QStringLiteral("0170 %1").arg(5550000 + n * 7, 7, 10, QLatin1Char('0'));
        p.email = QStringLiteral("%1.%2%3@mail%4.example").arg(ascii(p.given).toLower(), ascii(p.family).toLower()).arg(n).arg(n % 5);
        persons.append(p);
    }
    // Families: people of one family name share a landline and the family address.
    QHash<QString, QList<int>> byFamily;
    for (int i = 0; i < persons.size(); ++i)
        byFamily[persons.at(i).family].append(i);
    int households = 0;
    for (auto it = byFamily.cbegin(); it != byFamily.cend(); ++it) {
        const QList<int> &members = it.value();
        // Only the first two of every seven bearers of a name form a household. With nine bearers
        // these are 0 and 1, then 7 and 8; the others get no family landline.
        for (int i = 0; i + 1 < members.size(); i += 7) {
            const QString landline = QStringLiteral("030 %1").arg(2000000 + households * 13);
            // The running number keeps two households of one family name apart, in the address as
            // in the landline.
            const QString address = QStringLiteral("info@%1-%2.example").arg(ascii(it.key()).toLower()).arg(households);
            ++households;
            for (int m : {members.at(i), members.at(i + 1)}) {
                persons[m].landline = landline;
                persons[m].sharedAddress = address;
            }
        }
    }
    // Firms: five colleagues of different names behind one switchboard and one office address.
    for (int firm = 0; firm * 5 + 5 <= persons.size() / 10; ++firm) {
        // Firms are staffed from the end of the list: firm 0 takes the last five people, firm 1
        // the five before them. The loop stops at a tenth of all people, which is 26 firms for
        // 1300 people and none for fewer than 50.
        for (int k = 0; k < 5; ++k) {
            Person &p = persons[persons.size() - 1 - firm * 5 - k];
            // Someone who already shares a household's landline keeps it, so a firm can end up
            // with fewer than five.
            if (!p.landline.isEmpty())
                continue;
            p.landline = QStringLiteral("089 %1").arg(4000000 + firm * 100);
            p.sharedAddress = QStringLiteral("office@firm%1.example").arg(firm);
        }
    }

    for (int i = 0; i < persons.size(); ++i) {
        const Person &p = persons.at(i);
        // About half the people have two or three cards: their phone's, their mail client's, an old book's.
        const int count = random.bounded(2) == 0 ? 1 : 2 + int(random.bounded(2));
        // The card's number c decides its kind: vCard version, spelling of the name, form of the
        // numbers, and which details it carries.
        for (int c = 0; c < count; ++c) {
            Card card;
            card.person = i;
            card.personName = p.given + QLatin1Char(' ') + p.family;
            QString version;
            QString fn;
            QStringList lines;
            bool withMobile = true;
            bool withEmail = true;
            // Cleared below wherever the displayed name is not a whole one. The benchmark's
            // accepted() counts two cards of a person as recognisable when both have this flag, or
            // both the mobile number, or both the address.
            card.fullName = true;
            if (c == 0) {
                version = QStringLiteral("3.0");
                fn = p.given + QLatin1Char(' ') + p.family;
            } else if (c == 1) {
                // A phone's export: national numbers, names as the phone's owner typed them.
                version = QStringLiteral("2.1");
                switch (random.bounded(5)) {
                case 0:
                    fn = p.given.left(1) + QStringLiteral(". ") + p.family;
                    card.fullName = false;
                    break;
                case 1:
                    // A contact saved without a name: the number stands in for it, and the N line
                    // is left out further down.
                    fn = p.mobile;
                    card.fullName = false;
                    break;
                case 2:
                    // "Tom Müller" where a short form exists, otherwise capitals, as in "MARIA
                    // KLEIN". Both still count as full names.
                    fn = p.nick.isEmpty() ? p.given.toUpper() + QLatin1Char(' ') + p.family.toUpper() : p.nick + QLatin1Char(' ') + p.family;
                    break;
                case 3:
                    fn = ascii(p.given) + QLatin1Char(' ') + ascii(p.family);
                    break;
                default:
                    fn = p.given;
                    card.fullName = false;
                    break;
                }
                withEmail = false;
            } else {
                // A mail client's: the address in another case, the name family first, maybe no number.
                version = QStringLiteral("4.0");
                // Gives "Müller, Thomas" or "Müller, Tom". The draw is made only for people who
                // have a short form.
                fn = p.family + QStringLiteral(", ") + (p.nick.isEmpty() || random.bounded(2) ? p.given : p.nick);
                withMobile = random.bounded(4) != 0;
            }
            // These flags are the truth the score rests on and must match the lines written below.
            // Card 0 has both number and address, card 1 has the number and card 2 the address, so
            // card 0 is recognisable beside either. Cards 1 and 2 are so only if card 2 kept its
            // number or card 1 has a full name.
            card.mobile = withMobile;
            card.email = withEmail;
            lines << QStringLiteral("BEGIN:VCARD") << QStringLiteral("VERSION:") + version;
            // Looks at the finished text, not at how it was made: "Søren" keeps its "ø" even after
            // ascii() and so gets the charset.
            if (version == QLatin1String("2.1") && fn.contains(QRegularExpression(QStringLiteral("[^\\x20-\\x7e]"))))
                lines << QStringLiteral("FN;CHARSET=UTF-8:") + fn;
            else
                lines << QStringLiteral("FN:") + fn;
            // A card named by its number thus holds no name at all. The others give the plain
            // given and family name here, however FN spells it.
            if (fn != p.mobile)
                lines << QStringLiteral("N:%1;%2;;;").arg(p.family, p.given);
            // Differs from card to card, so the UID does not give away which cards belong
            // together.
            lines << QStringLiteral("UID:truth-%1-%2").arg(i).arg(c);
            const QString cell = version == QLatin1String("2.1") ? QStringLiteral("TEL;CELL:")
                : version == QLatin1String("3.0")                ? QStringLiteral("TEL;TYPE=CELL:")
                                                                 : QStringLiteral("TEL;TYPE=cell:");
            // Here c is also the form of the number, so no two cards of a person write the mobile
            // alike.
            if (withMobile)
                lines << cell + written(p.mobile, c);
            // Cuts cell down to "TEL" whatever the version. The form runs the other way round:
            // card 0 writes "0049 (30) 2000039" and card 2 "030 2000039". The phone's card has no
            // landline.
            if (!p.landline.isEmpty() && c != 1)
                lines << cell.left(cell.indexOf(QLatin1Char(';'))) + QStringLiteral(";TYPE=HOME:") + written(p.landline, 2 - c);
            if (withEmail) {
                const QString address = c == 2 ? p.email.left(1).toUpper() + p.email.mid(1, p.email.indexOf(QLatin1Char('@')) - 1)
                        + p.email.mid(p.email.indexOf(QLatin1Char('@'))).toUpper()
                                               : p.email;
                lines << (version == QLatin1String("2.1") ? QStringLiteral("EMAIL;INTERNET:") : QStringLiteral("EMAIL:")) + address;
            }
            if (!p.sharedAddress.isEmpty() && c != 1)
                lines << QStringLiteral("EMAIL:") + p.sharedAddress;
            // The note is noise that says nothing about the person. Month and day in REV are built
            // from single digits, which works because c is at most 2.
            lines << QStringLiteral("NOTE:met at the %1 meeting").arg(2000 + int(random.bounded(25)))
                  << QStringLiteral("REV:2024-0%1-1%2T10:00:00Z").arg(1 + c).arg(c) << QStringLiteral("END:VCARD");
            card.text = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
            // The benchmark finds the card of a model row by this name alone, so it has to be
            // unique: person 12's first card is "truth-00012-0.vcf".
            card.fileName = QStringLiteral("truth-%1-%2.vcf").arg(i, 5, 10, QLatin1Char('0')).arg(c);
            m_cards.append(card);
        }
    }
}

// Stops at the first failure and leaves the files written so far. Files already in the folder
// under other names stay and would be loaded along with the book, so it should start out empty.
bool TruthBook::write(const QString &folder) const
{
    if (!QDir().mkpath(folder)) {
        qWarning("cannot make %s", qPrintable(folder));
        return false;
    }
    for (const Card &card : m_cards) {
        QFile file(folder + QLatin1Char('/') + card.fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(card.text) != card.text.size()) {
            qWarning("cannot write %s", qPrintable(file.fileName()));
            return false;
        }
    }
    return true;
}

} // namespace AmicorBench
