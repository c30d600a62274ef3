// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QHash>
#include <QtCore/QModelIndex>
#include <QtCore/QSet>
#include <QtCore/QStringList>

class PeopleTool;

/*!
    Finds the person or contact that a user means by an argument: a person URI, a contact
    URI of any source (also in its "vcard:///path" form, and a card's key as printed,
    "phone.vcf#Anna%20Becker", or as read, "phone.vcf#Anna Becker", relative to the card
    folder as the listings show it), the path of a card file, or a search term
    that matches names, e-mail addresses and phone numbers without regard to case and
    accents. A term that matches several persons is refused with the list of them.
*/
class PersonAddress
{
public:
    //! The outcome of resolving one argument.
    struct Target {
        QString uri; //!< a person or a contact URI; empty when nothing was found
        QString error; //!< why not, for the user
        bool ambiguous = false; //!< the argument names several, listed in the error
        bool isValid() const { return !uri.isEmpty(); }
    };

    explicit PersonAddress(const PeopleTool &tool);

    //! The person or contact \a argument names; the model must be loaded.
    Target resolve(const QString &argument) const;

    /*!
        Resolves every one of \a arguments into \a uris; false, with the reason written,
        at the first that names no one or several.
    */
    [[nodiscard]] bool resolveAll(const QStringList &arguments, QStringList *uris) const;

    /*!
        The persons that \a term names as resolve() does (a URI, a card as the listings
        print it, a card file); empty for a term that is only searched for.
    */
    QSet<QString> personsNamed(const QString &term) const;

    //! True for an argument in URI form ("scheme:/..."): it is looked up, never searched for.
    static bool looksLikeUri(const QString &argument);
    //! The contacts a resolved URI stands for: those of a merged person, or the contact itself.
    static QStringList contactsOf(const QString &uri);
    //! True for the URI of a person of the merge store ("amicor://" + number).
    static bool isPersonUri(const QString &uri);
    //! \a uri as the listings show it, which resolve() takes back.
    QString shownUri(const QString &uri) const;

private:
    //! resolve() of anything but a search term: URIs, cards as printed, card files.
    Target resolveHandle(const QString &argument) const;
    Target resolvePath(const QString &argument) const;
    //! The contacts of the card file \a argument (as typed, or relative to the card folder), sorted.
    QStringList cardsOfFile(const QString &argument) const;
    //! The known contact URI \a uri names, its card key as printed or as read; empty if none.
    QString knownCard(const QString &uri) const;
    //! One line on \a person for a list to choose from: URI, name, e-mail, number, card files.
    QString describe(const QModelIndex &person) const;
    Target resolveTerm(const QString &term) const;

    const PeopleTool &m_tool;
    //! For personsNamed(): the persons each term names as a handle, empty for a search term.
    mutable QHash<QString, QSet<QString>> m_handles;
};
