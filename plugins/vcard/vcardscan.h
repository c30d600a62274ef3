// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vcardfile.h"
#include "vcardfolderfile.h"
#include "vcardindex.h"

#include <abstractcontact.h>

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

/*!
    The reading half of a folder walk: the walk hands over the card files of each folder
    it lists, worker threads read and parse them, and the results come back to the
    walk's thread in the order the files were handed over. Everything that follows from
    a card (contacts, signals, warnings) thus happens on the walk's thread and in the
    order a walk reading each file in turn would give.

    The workers only read and parse: they touch no state of the monitor and warn of
    nothing. Before a result is handed back, the file is looked at again: one changed or
    removed since a worker read it is read again there and then, so that the monitor sees
    what a walk reading it at that moment would have seen, not an older state it would
    have to correct with a second signal. Results are taken while the walk goes on, once
    more files are in flight than the pool keeps busy, so that neither open folders nor
    waiting results pile up. With a single core there is no pool: each file is read when
    it is handed over.
*/
class VCardScan
{
public:
    //! A card file read and parsed: what the monitor needs of it, its content gone.
    struct FileCards {
        QString path;
        VCardFolderFile::ReadResult result = VCardFolderFile::ReadResult::Unopenable;
        //! False when memory ran out on the way (see VCardFile::cards()).
        bool complete = true;
        //! The cards parsed, with their entries, for the monitor to key (none from the index).
        QList<VCardFile::Card> cards;
        /*!
            A new contact for each card, in file order, made on the worker with its URI,
            summary, the file's stamp and a hash of the card's text (to tell which cards
            of an export changed). Made for every card: the monitor keeps those it lacks.
        */
        QList<Amicor::AbstractContact::Ptr> contacts;
        //! The URI of the only contact when the file holds one card under its own URI (nearly
        //! every file): the monitor files it without a look at the contact the worker made.
        QString plainUri;
        //! The file's state as it was read.
        VCardFileStamp stamp;
        //! The contacts were made from the index's record: the file has its recorded state.
        bool fromIndex = false;
        /*!
            The file's record for the index, made on the worker (VCardIndex::appendRecord()):
            a start that keeps the contacts as made writes it as it is. Empty when the file
            gives no contact or its state is unknown.
        */
        QByteArray record;

        //! Sets plainUri if the file holds one card under its own URI; on the worker that made the contacts.
        void notePlain();
    };
    using Consumer = std::function<void(FileCards &)>;

    /*!
        A scan that hands each result to \a consume, on the thread that makes the scan.
        Without \a recheck, results are taken as the workers read them: for a scan whose
        results nobody hears of while it runs (the monitor's constructor), so that nothing
        in this process can touch a file between its read and its take. A change made by
        another process meanwhile is reported by the folder's watch, set before the read,
        and read then.
    */
    explicit VCardScan(Consumer consume, bool recheck = true);
    //! Takes every result still in flight.
    ~VCardScan();
    Q_DISABLE_COPY_MOVE(VCardScan)

    /*!
        Reads the files \a names (bytes) of the open folder \a folder, reached under
        \a path, whose decoded names are \a decodedNames. The descriptor is duplicated:
        the caller keeps its own.
    */
    void addFiles(int folder, const QString &path, const QList<QByteArray> &names, const QStringList &decodedNames);
    //! Takes every result still in flight.
    void finish();
    /*!
        Files of \a index whose state is the one recorded are not read: their results
        carry the record instead. The index must outlive the scan and stay unchanged.
    */
    void useIndex(const VCardIndex *index) { m_index = index; }
    /*!
        Whether the parsed entries of a file of one card under its own URI are handed back
        (FileCards::cards); by default they are. A start whose card keys remember no file
        needs none of them.
    */
    void keepPlainEntries(bool keep) { m_keepPlainEntries = keep; }

    //! Parses \a content read with \a result from \a path, in the state \a stamp.
    static FileCards parse(const QString &path, VCardFolderFile::ReadResult result, const QByteArray &content,
                           const VCardFileStamp &stamp = VCardFileStamp(), bool keepPlainEntries = true);
    //! The threads that read and parse: the cores available, at most 8; 1 means none.
    static int workerCount();

private:
    struct Batch;
    struct Read;
    struct InFlight;
    void takeOldest();

    Consumer m_consume;
    bool m_recheck;
    std::unique_ptr<QThreadPool> m_pool;
    std::deque<InFlight> m_inFlight;
    const VCardIndex *m_index = nullptr;
    bool m_keepPlainEntries = true;
};
