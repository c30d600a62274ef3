// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

namespace AmicorBench
{

/*!
    A generated address book whose truth is known: people, each written as one to three
    cards the way the exports of phones, mail clients and old desktop books write them
    (vCard 2.1, 3.0 and 4.0; names in several forms; numbers in national, international
    and 00 form; addresses in any case), with the traps of real books among them:
    spouses sharing a landline and a family address, colleagues sharing a switchboard
    and a role address, persons of one family name and initial, and namesakes who are
    different people. The same seed gives the same book.
*/
class TruthBook
{
public:
    struct Card {
        QString fileName;
        QByteArray text;
        int person = 0;
        // What the card shares with the other cards of its person, as a reader would judge it.
        bool mobile = false;   // the person's own number
        bool email = false;    // the person's own address
        bool fullName = false; // the given and the family name, in some spelling
        QString personName;   // the person's given and family name, for telling namesakes
    };

    TruthBook(int people, quint32 seed);

    const QList<Card> &cards() const { return m_cards; }
    //! Writes every card into \a folder; false with a warning when one can't be written.
    [[nodiscard]] bool write(const QString &folder) const;

private:
    QList<Card> m_cards;
};

} // namespace AmicorBench
