// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vcardfolderfile.h"
#include "vcardscan.h"

#include <allcontactsmonitor.h>

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QTimer>

#include <utility>

class QFileInfo;
class VxDirWatch;

/*!
    The all-contacts monitor of the vCard source: one contact per card of the vCard
    files (names ending in ".vcf" or ".vcard", not hidden) of the folder tree
    vcardsLocation(). The constructor reads the whole tree and reports the initial fetch
    complete; afterwards the monitor follows the tree through a directory watcher and
    changes its contacts in place. Live reports are followed for exactly the files the
    scan reads: an editor's temporary file or a notes.txt never becomes a contact.

    The first card of a file has the URI "vcard:/" followed by the file's absolute path,
    so that merges stored for one-card files stay valid when the file gains cards. Each
    further card (phone and mail exports hold a whole address book) has that URI
    followed by "#" and its key: its UID when that is present and unique in the file,
    else the fallback key, the card's formatted name (else given and family name, its
    e-mail address, its phone number, or "card"), numbered "-2", "-3" in file order where
    it repeats. Keys are percent-encoded. Either key stays the same while the file's
    other cards are edited, added or removed; only the card that becomes the first takes
    the file's own URI. A changed file changes, adds and removes just the contacts whose
    cards changed, came or went.

    A start takes what it can from the folder's index (see VCardIndex): a file whose state
    is the one recorded there is not read, its contacts are made from the record; every
    other file is read. The index is written again after a start that found it out of
    date, on the global thread pool while the contacts are already in use, and, a moment
    later, after changes; a process that leaves by _exit() waits for
    QThreadPool::globalInstance() first, or its next start reads every card again. The
    contacts are complete and current when the initial fetch is reported, with or without
    an index.

    A file that holds no card is skipped with one warning, as are files larger than
    128 MiB, names that are no valid text in the file-name encoding (a URI could not name
    them) and links that lead out of the folder: the writers refuse to change or delete
    anything outside it, so the scan does not read it either. Links that stay inside are
    followed. A card that parses in part is kept with what could be read. Temporary
    files of the writers' naming left behind for more than a minute (a writer killed
    mid-write) are removed by the scan. When the vCard folder itself goes (deleted, moved
    away), its contacts go, and the folder is read again when it comes back.
*/
class AmicorVCard : public Amicor::AllContactsMonitor
{
    Q_OBJECT
    /*!
        The files of the folder that give no contact, each as the warning that named it
        (a fixed text and the quoted path): larger than 128 MiB, holding no vCard, named
        in no valid text of the file-name encoding, or a link that leads out of the
        folder. Read by name, so that a program can tell its user which cards it lacks.
    */
    Q_PROPERTY(QStringList skippedFiles READ skippedFiles NOTIFY skippedFilesChanged)
    /*!
        What could not be told while the cards of rewritten files kept their URIs (a card
        like none it was, identical cards of which one went), each warning once, in the
        order they were given: merges and marks of such a card stay as they were.
    */
    Q_PROPERTY(QStringList unclearCards READ unclearCards NOTIFY unclearCardsChanged)
public:
    AmicorVCard();
    ~AmicorVCard() override;

    QMap<QString, Amicor::AbstractContact::Ptr> contacts() override;

    //! The vCard folder, without a trailing separator; fixed at its first use in the process.
    static QString vcardsLocation();
    //! The folder for new contacts, with a trailing separator; fixed at its first use.
    static QString ownLocation();
    //! The URI of the contact of the file \a path's card \a key (empty for its first card).
    static QString contactUri(const QString &path, const QString &key = QString());
    //! The file of the contact URI \a uri of the card \a key: the inverse of contactUri().
    static QString pathOf(const QString &uri, const QString &key);
    /*!
        The file and card key that the vCard contact URI \a uri names; false for a URI of
        another source. A path holding '#' is told from a key by what exists on disk.
    */
    [[nodiscard]] static bool locateCard(const QString &uri, QString &path, QString &key);

    QStringList skippedFiles() const;
    QStringList unclearCards() const { return m_unclearCards; }

Q_SIGNALS:
    void skippedFilesChanged();
    void unclearCardsChanged();

private:
    //! A card read from a file: its contact's URI and a hash of its text.
    struct ReadCard {
        QString uri;
        size_t textHash;
    };

    struct FolderEntry {
        QByteArray name;
        QString decodedName;
        bool isDir;
        bool ascii; //!< the name is ASCII only
        //! An ASCII name's first 16 bytes with letters folded, packed to compare as numbers.
        std::pair<quint64, quint64> foldedStart;
    };

    //! A folder's entries in the order of the walk, listed by any thread.
    struct Listing {
        QList<FolderEntry> entries;
        //! The names of the entries that are read as cards, bytes and decoded, in the same order.
        QList<QByteArray> cardNames;
        QStringList cardDecodedNames;
        //! The files to skip, each with why, for the walk's thread to note (see skip()).
        QList<std::pair<QString, QString>> skips;
        //! The folder's state before it was listed: the listing is current while it stays.
        VCardFileStamp stamp;
    };

    //! Reads the folder tree \a folder; \a recheck as for VCardScan.
    void scanFolder(const QFileInfo &folder, bool recheck = true);
    //! \a ahead, if valid, is the folder's listing made on the pool before its watch was set.
    int scanFolderAt(VCardScan &scan, int fd, const QString &path, QFuture<Listing> ahead = QFuture<Listing>());
    Listing listFolder(int fd, const QString &path);
    //! Lists the folder \a fd, reached under \a path, touching nothing of the monitor: any thread may.
    static Listing listEntries(int fd, const QString &path);
    //! Starts listing the subfolder \a entry of \a fd on the pool; an invalid future when it can't be opened.
    QFuture<Listing> listAhead(int fd, const QString &path, const FolderEntry &entry);
    void readCard(const QString &path);
    void takeCards(VCardScan::FileCards &file);
    void forgetCard(const QString &path);
    bool forgetFile(const QString &path);
    void forgetFolder(const QString &path);
    void awaitFolder();
    //! The cards last read from \a path; \a fileUri, if given, is its contactUri().
    QList<ReadCard> cardsOf(const QString &path, const QString &fileUri = QString()) const;
    bool removeContact(const QString &uri);
    //! Puts \a contact in the set under \a uri, which it lacks, and announces it.
    void addContact(const QString &uri, Amicor::AbstractContact::Ptr contact);
    //! Notes \a path as skipped for \a reason, warning once.
    void skip(const QString &path, const QString &reason);
    void unskip(const QString &path);
    //! Whether the link \a path leads out of the vCard folder.
    static bool leadsOut(const QString &path);
    //! Removes \a name of the folder \a fd if it is a temporary file of ours, a minute old.
    static void removeIfStaleTemporary(int fd, const QByteArray &name);
    void onDirty(const QString &path);
    //! Writes the index of the contacts held now.
    void writeIndex();
    void indexChanged();
    //! Keeps the record the worker made of \a file, whose contacts the start takes as made.
    void keepStartRecord(VCardScan::FileCards &file);
    //! Waits for the start's write of the index, if one is under way.
    void finishStartWrite();

    QMap<QString, Amicor::AbstractContact::Ptr> m_contacts;
    //! The cards read from each file of several, in file order. A file of one card, by far
    //! the most common, has no entry: its contact's URI is the file's, which saves memory.
    QHash<QString, QList<ReadCard>> m_files;
    //! The files skipped, each with why (see skippedFiles()), warned about once.
    QMap<QString, QString> m_skipped;
    QStringList m_unclearCards;
    VxDirWatch *m_watcher;
    //! Device and inode of every folder read, to the path it is read and watched under.
    using FolderId = std::pair<quint64, quint64>;
    QHash<FolderId, QString> m_folderPaths;
    //! While the vCard folder is gone: the folder above it that is watched for its return.
    QString m_awaitedFrom;
    //! The index read at the start, while the start's scan consults it.
    const VCardIndex *m_startIndex = nullptr;
    //! Files the start took from the index.
    qsizetype m_indexedFiles = 0;
    //! Listings started ahead and not taken yet; each holds a folder open until it is done.
    int m_listingsAhead = 0;
    //! The index on disk differs from the contacts held.
    bool m_indexStale = false;
    bool m_started = false;
    //! Gathers the changes of a moment into one write of the index.
    QTimer m_indexWrite;
    //! The records of the files the start took, for its write of the index.
    QList<QByteArray> m_startRecords;
    //! Whether every file the start took has its record in m_startRecords.
    bool m_startRecordsWhole = true;
    //! The start's write of the index, on the global pool; its result tells whether it was written.
    QFuture<bool> m_startWrite;
};
