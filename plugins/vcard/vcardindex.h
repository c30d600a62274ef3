// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryFile>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

struct stat;
struct XXH3_state_s;

Q_DECLARE_LOGGING_CATEGORY(lcVCardIndex)

/*!
    What tells one state of a card file from a later one: a write changes the times (and
    mostly the size), a replacement by rename the inode. A stamp taken within a moment of
    the file's last change is racy: a file system that keeps times in whole seconds would
    give the same stamp to an edit of the same size made just after, so a racy stamp is
    never trusted across processes.
*/
struct VCardFileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1; //!< -1: unknown (the file could not be opened)
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool racy = true;

    //! The stamp of \a status, taken now.
    static VCardFileStamp of(const struct stat &status);
    bool isKnown() const { return size >= 0; }
    //! The same state of the file; whether either is racy does not count.
    bool operator==(const VCardFileStamp &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
    }
    bool operator!=(const VCardFileStamp &other) const { return !(*this == other); }
};

//! What the rows, the list and the queries need of a card, without its other properties.
struct VCardSummary {
    QString name;
    QString email;
    QStringList emails;
    QStringList numbers; //!< as shown and dialled (see VCardContact::shownNumber())
    bool hasPhoto = false;
};

/*!
    The persistent index of the vCard folder: for every card file read, its stamp and,
    per card, the key, a hash of the text and its summary. A start reads it, trusts each
    record whose file still has its stamp, and reads only the others; the index is then
    written anew, atomically, so that it is only ever a cache: a missing, foreign,
    damaged, cut short or older index is ignored (with one debug line) and rebuilt, and
    deleting it loses nothing. The records are followed by a table that finds each one by
    its path, so that opening the index costs a read and a check (XXH3) of the file, not a
    pass over its records.
*/
class VCardIndex
{
public:
    struct Card {
        QString key;
        size_t textHash = 0;
        VCardSummary summary;
    };
    struct File {
        VCardFileStamp stamp;
        QList<Card> cards; //!< in file order; the first has the empty key
    };
    //! By the file's absolute path under the vCard folder.
    using Files = QHash<QString, File>;

    //! The index file: "amicor/vcardindex" in the data folder.
    static QString location();

    /*!
        The index at \a path for the vCard folder \a folder, checked whole but its records
        decoded only when looked up (on the scan's workers); nothing, after one debug line,
        when it can't be used.
    */
    static std::optional<VCardIndex> open(const QString &path, const QString &folder);
    //! Every record of the index at \a path for \a folder, decoded; nothing when it can't be used.
    static std::optional<Files> read(const QString &path, const QString &folder);
    //! Writes \a files for \a folder atomically to \a path; false, with a debug line, on failure.
    [[nodiscard]] static bool write(const QString &path, const QString &folder, const Files &files);

    /*!
        Appends to \a bytes the record of a file at \a relativePath below the folder, as the
        index holds it: its stamp and the number of \a cards, each then appended with
        appendCard(). Any thread may encode records, for a Builder to add with addRecord().
    */
    static void appendRecord(QByteArray &bytes, QStringView relativePath, const VCardFileStamp &stamp, qsizetype cards);
    static void appendCard(QByteArray &bytes, QStringView key, size_t textHash, const VCardSummary &summary);
    //! The hash of a card's text that its record keeps: the same in every process (and thread).
    static size_t textHashOf(QByteArrayView text) { return qHash(text); }

    /*!
        Writes records one by one as the index, without a table of them all and with no
        more than a small buffer of them in memory: the file is written as they come, and
        takes the place of the index only at commit().
    */
    class Builder
    {
    public:
        //! An index of the vCard folder \a folder, at \a path.
        Builder(const QString &path, const QString &folder);
        //! Adds the record of the file \a path, an absolute path below the folder.
        void add(QStringView path, const File &file);
        //! Adds the record of the file \a path piecemeal: its stamp, then each of its \a cards with addCard().
        void beginFile(QStringView path, const VCardFileStamp &stamp, qsizetype cards);
        void addCard(QStringView key, size_t textHash, const VCardSummary &summary);
        //! Adds a record encoded whole with appendRecord() and appendCard().
        void addRecord(QByteArrayView record);
        //! Puts the index in place; false, with a debug line, when it could not be written.
        [[nodiscard]] bool commit();

    private:
        void flush();
        //! Notes the record appended to the buffer at \a at for the table of records.
        void noteRecord(qsizetype at);

        //! Written beside the index and renamed over it: never synced, as the check tells a torn one.
        QTemporaryFile m_file;
        QString m_path;
        QByteArray m_bytes;
        qsizetype m_prefix;
        quint32 m_count = 0;
        qint64 m_written = 0; //!< flushed to the file, header included
        //! Each record's path hash and offset in the file, for the table written at commit().
        QList<std::pair<quint64, quint32>> m_table;
        std::unique_ptr<XXH3_state_s, void (*)(XXH3_state_s *)> m_checksum;
        bool m_failed = false;
    };

    //! The number of files recorded.
    qsizetype size() const { return m_count; }
    /*!
        The record of the file \a path, decoded; nothing when there is none. \a record, if
        given, receives the record's bytes as stored, for a new index to take over. Any
        thread may ask.
    */
    std::optional<File> find(QStringView path, QByteArrayView *record = nullptr) const;
    //! Every record, decoded.
    Files files() const;

    //! Raised whenever the format changes: an index of another version is rebuilt.
    static constexpr quint32 formatVersion = 3;

    VCardIndex(VCardIndex &&) = default;
    VCardIndex &operator=(VCardIndex &&) = default;
    Q_DISABLE_COPY(VCardIndex) // the records view the bytes

private:
    VCardIndex() = default;

    QByteArray m_bytes;
    QString m_folder;
    //! Where the records are in m_bytes, and the table that finds one by its path (see Builder::commit()).
    qsizetype m_recordsBegin = 0;
    qsizetype m_recordsEnd = 0;
    qsizetype m_tableAt = 0;
    quint32 m_buckets = 1;
    quint32 m_count = 0;
};
