// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <addressee.h>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

/*!
    The cards of one vCard file, each with the key that tells it apart from the file's
    other cards in its contact URI (see AmicorVCard). Cards that hold nothing at all
    ("BEGIN:VCARD", "END:VCARD") are left out: they would only be nameless contacts.
*/
class VCardFile
{
public:
    struct Card {
        //! Empty for the file's first card; otherwise its UID or the fallback key.
        QString key;
        VxContacts::Addressee entry;
        //! The bytes of the file's content that hold the card.
        qsizetype begin = 0;
        qsizetype end = 0;
    };

    /*!
        The cards of a file's \a content, in order, with their keys; nothing, after a
        warning, when memory ran out on the way (a caller must then leave the file alone).
    */
    [[nodiscard]] static std::optional<QList<Card>> cards(const QByteArray &content);
    //! The key of a card by its UID \a uid: the UID, percent-encoded.
    static QString uidKey(const QString &uid);
    //! The key of a card by what it holds, \a entry (see AmicorVCard), before numbering.
    static QString fallbackKey(const VxContacts::Addressee &entry);
    //! \a base, numbered "-2", "-3" until it is none of \a taken, which receives it.
    static QString freeKey(const QString &base, QSet<QString> &taken);
    //! \a content with the card at \a index replaced by \a text (removed when empty).
    static QByteArray replaced(const QByteArray &content, const QList<Card> &cards, qsizetype index,
                               const QByteArray &text);

private:
    static QList<Card> keyedCards(const QByteArray &content);
};
