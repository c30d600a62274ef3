// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vcardfile.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

/*!
    Which key each card of a vCard file keeps, so that a contact URI names the same
    human being while other programs rewrite the file: exporters reorder their cards,
    insert new ones in front, drop others and edit this one, and a merge or an apart mark
    stored under the URI must stay with the card it was made on.

    A file read for the first time is keyed as it always was (see AmicorVCard): the
    first card takes the file's own URI, the others their UID or fallback key, so that
    merges stored by earlier versions still name the same cards. From then on the cards
    of each file of several are remembered by a fingerprint (UID, formatted name, name,
    numbers and addresses, hashed), and a new content of the file gives each card the key
    of the card it was before: the one with the same UID, else the same fingerprint, else
    the one it is most like, if that is clear. A card that is like none gets a key of its
    own, never one another card had; where it is unclear which card is which, nothing is
    guessed and a warning names the file and the card.

    The fingerprints are kept in the hidden file ".amicor-cardkeys" of the vCard folder,
    by paths relative to it, so that a copied or moved folder keeps them; the scan and
    the watcher pass hidden files by. Several processes may share the file: each writes
    only the files it read again over what it finds there.
*/
class VCardCardKeys
{
public:
    //! What tells a card from the others of its file, as hashes of its normalised texts.
    struct Fingerprint {
        quint64 uid = 0;
        quint64 formattedName = 0;
        quint64 name = 0; //!< family and given name
        QList<quint64> phones; //!< the last eight digits of each number
        QList<quint64> emails;
        QList<quint64> nameWords; //!< the words of the formatted name

        static Fingerprint of(const VxContacts::Addressee &entry);
        bool operator==(const Fingerprint &other) const;
        bool operator!=(const Fingerprint &other) const { return !(*this == other); }
        //! How alike two cards are; 0 when they can't be the same card (different UIDs).
        int likeness(const Fingerprint &other) const;
    };

    struct KeyedCard {
        QString key;
        Fingerprint fingerprint;
    };

    //! The keys of the process, read from the vCard folder on first use.
    static VCardCardKeys &instance();

    /*!
        Gives each of \a cards (as VCardFile::cards() keyed them) the key it keeps, after
        the cards last read from the file \a path; \a onlyCard, if given, is the card the
        file held when it held one (such files are not kept, to keep the file small).
        Remembers the result and returns the warnings for the monitor to give.
    */
    QStringList keyCards(const QString &path, QList<VCardFile::Card> &cards, const VxContacts::Addressee *onlyCard = nullptr);
    //! The file \a path is unchanged since its cards were keyed: a whole scan keeps its keys.
    void keepKeys(const QString &path);
    //! Whether the cards of \a path are remembered: a file of one card that kept the file's URI is not.
    bool keeps(const QString &path) const { return !m_files.isEmpty() && m_files.contains(relative(path)); }
    //! The position of the card \a key among \a cards of \a path as keyCards() would key them, or -1.
    qsizetype indexOf(const QString &path, const QList<VCardFile::Card> &cards, const QString &key);
    //! The keys of \a cards of \a path, in their order, as keyCards() would key them.
    QStringList keysOf(const QString &path, const QList<VCardFile::Card> &cards);
    //! The card \a key of \a path now reads \a entry: written by this process, it stays that card.
    void noteWritten(const QString &path, const QString &key, const VxContacts::Addressee &entry);

    //! Takes in what another process stored since, if anything.
    void refresh();
    //! Writes what changed since the last save, over what other processes stored.
    void save();
    //! Starts a scan of the whole folder: files it doesn't key by endScan() are gone.
    void beginScan();
    //! Forgets the files the scan since beginScan() did not key, and saves.
    void endScan();

    /*!
        The keys for \a cards after \a before, without remembering them: the UID pass,
        the fingerprint pass, the likeness pass, then fresh keys. \a warnings receives
        what could not be told. An empty \a before keys as VCardFile::cards() does.
    */
    static QStringList assign(const QList<KeyedCard> &before, const QList<VCardFile::Card> &cards, QStringList *warnings,
                              const QString &path);

private:
    VCardCardKeys();
    QString relative(const QString &path) const;
    [[nodiscard]] bool load(QHash<QString, QList<KeyedCard>> &files);
    bool changedOnDisk() const;
    QList<KeyedCard> before(const QString &relativePath, const VxContacts::Addressee *onlyCard) const;

    QString m_file;
    QString m_root;
    QHash<QString, QList<KeyedCard>> m_files;
    QSet<QString> m_changed; //!< relative paths changed (or removed) since the last save
    QSet<QString> m_seen; //!< during a whole scan: the files it keyed
    bool m_scanning = false;
    //! The file as last read or written, to tell whether another process wrote it since.
    QDateTime m_stamp;
    qint64 m_size = -1;
};
