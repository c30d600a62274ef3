// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardindex.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringEncoder>
#include <QtCore/QtEndian>

#include <cstring>
#include <ctime>

#include <xxhash.h>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcVCardIndex, "amicor.vcard.index", QtInfoMsg)

namespace
{
constexpr quint32 magic = 0x414d5649; // "AMVI"
// A file system may keep times in whole seconds (two on FAT): a change this close to the
// moment a stamp is taken may be followed by another one the stamp can't tell apart.
constexpr qint64 racyNs = 2'000'000'000;

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// A check of the whole content: damage anywhere makes the index unusable, not wrong.
// The same in every process, unlike a QHash's seeded hashing; XXH3 checks
// the index at memory speed, where a CRC took a tenth of a start.
quint64 checksumOf(QByteArrayView bytes)
{
    return quint64(::XXH3_64bits(bytes.data(), size_t(bytes.size())));
}

// The hash of a record's path (its UTF-8) that places it in the table of records: the same
// in every process.
quint64 pathHash(QByteArrayView relative)
{
    return quint64(::XXH3_64bits(relative.data(), size_t(relative.size())));
}

// What the index is written in: a start's index of a large book stays out of its peak memory.
constexpr qsizetype flushSize = 256 * 1024;

/*
    The records are read at every start, so they are laid out for reading at memory speed:
    little-endian numbers, and texts as a 32-bit length and their UTF-8 (half the size of
    UTF-16 for the mostly Latin text of cards). A stream or a serialisation library would
    spend more on its bookkeeping than on the bytes.
*/
class Writer
{
public:
    explicit Writer(QByteArray &bytes)
        : m_bytes(bytes)
    {
    }
    template<typename T>
    void number(T value)
    {
        const T little = qToLittleEndian(value);
        m_bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
    }
    void text(QStringView text)
    {
        // Encoded straight into the buffer: no text of its own per string.
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + qsizetype(sizeof(quint32)) + m_encoder.requiredSpace(text.size()));
        char *begin = m_bytes.data() + at + sizeof(quint32);
        char *end = m_encoder.appendToBuffer(begin, text);
        m_bytes.resize(end - m_bytes.constData());
        const quint32 length = qToLittleEndian(quint32(end - begin));
        std::memcpy(m_bytes.data() + at, &length, sizeof length);
    }
    void texts(const QStringList &list)
    {
        number(quint32(list.size()));
        for (const QString &item : list)
            text(item);
    }

private:
    QByteArray &m_bytes;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
};

// Reads what Writer wrote; once past the end, every read yields zero and ok() false.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes)
        : m_at(bytes.data())
        , m_end(bytes.data() + bytes.size())
    {
    }
    bool ok() const { return m_ok; }
    template<typename T>
    T number()
    {
        if (!take(sizeof(T)))
            return T();
        T little;
        std::memcpy(&little, m_at - sizeof(T), sizeof(T));
        return qFromLittleEndian(little);
    }
    QString text()
    {
        const QByteArrayView bytes = view();
        return bytes.isNull() ? QString() : QString::fromUtf8(bytes);
    }
    //! A text's bytes, where they are.
    QByteArrayView view()
    {
        const quint32 length = number<quint32>();
        if (!take(length))
            return QByteArrayView();
        return QByteArrayView(m_at - length, length);
    }
    const char *position() const { return m_at; }
    QStringList texts()
    {
        const quint32 count = number<quint32>();
        QStringList list;
        // Each text takes four bytes at least: a count beyond that is damage, not a size to reserve.
        if (count > quint32(m_end - m_at) / 4) {
            m_ok = false;
            return list;
        }
        list.reserve(count);
        for (quint32 i = 0; i < count && m_ok; ++i)
            list.append(text());
        return list;
    }

private:
    bool take(size_t size)
    {
        if (!m_ok || size > size_t(m_end - m_at)) {
            m_ok = false;
            return false;
        }
        m_at += size;
        return true;
    }

    const char *m_at;
    const char *m_end;
    bool m_ok = true;
};

void writeStamp(Writer &out, QStringView relative, const VCardFileStamp &stamp, quint32 cards)
{
    out.text(relative);
    out.number(stamp.device);
    out.number(stamp.inode);
    out.number(stamp.size);
    out.number(stamp.modifiedNs);
    out.number(stamp.changedNs);
    out.number(quint8(stamp.racy));
    out.number(cards);
}

void writeCard(Writer &out, QStringView key, size_t textHash, const VCardSummary &summary)
{
    out.text(key);
    out.number(quint64(textHash));
    out.text(summary.name);
    out.text(summary.email);
    out.texts(summary.emails);
    out.texts(summary.numbers);
    out.number(quint8(summary.hasPhoto));
}

// Decodes a record from its stamp on.
VCardIndex::File readRecord(Reader &in)
{
    VCardIndex::File file;
    VCardFileStamp &stamp = file.stamp;
    stamp.device = in.number<quint64>();
    stamp.inode = in.number<quint64>();
    stamp.size = in.number<qint64>();
    stamp.modifiedNs = in.number<qint64>();
    stamp.changedNs = in.number<qint64>();
    stamp.racy = in.number<quint8>() != 0;
    const quint32 count = in.number<quint32>();
    file.cards.reserve(count);
    for (quint32 i = 0; i < count && in.ok(); ++i) {
        VCardIndex::Card card;
        VCardSummary &summary = card.summary;
        card.key = in.text();
        card.textHash = size_t(in.number<quint64>());
        summary.name = in.text();
        summary.email = in.text();
        summary.emails = in.texts();
        // One string per address, as the summary made from the card shares it.
        const qsizetype preferred = summary.emails.indexOf(summary.email);
        if (preferred >= 0)
            summary.email = summary.emails.at(preferred);
        summary.numbers = in.texts();
        summary.hasPhoto = in.number<quint8>() != 0;
        file.cards.append(card);
    }
    return file;
}
} // namespace

VCardFileStamp VCardFileStamp::of(const struct stat &status)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    VCardFileStamp stamp;
    stamp.device = quint64(status.st_dev);
    stamp.inode = quint64(status.st_ino);
    stamp.size = qint64(status.st_size);
    stamp.modifiedNs = nanoseconds(status.st_mtim);
    stamp.changedNs = nanoseconds(status.st_ctim);
    // A clock set back makes times in the future: racy too.
    stamp.racy = nanoseconds(now) - qMax(stamp.modifiedNs, stamp.changedNs) < racyNs;
    return stamp;
}

QString VCardIndex::location()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/amicor/vcardindex");
}

std::optional<VCardIndex> VCardIndex::open(const QString &path, const QString &folder)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcVCardIndex) << "no index of" << folder << "reading every card:" << file.errorString();
        return std::nullopt;
    }
    VCardIndex index;
    // In one read, into a buffer of the file's size: readAll() grows its buffer step by step.
    const qint64 size = file.size();
    if (size > 0 && size < (qint64(1) << 31)) {
        index.m_bytes.resize(qsizetype(size));
        const qint64 got = file.read(index.m_bytes.data(), size);
        index.m_bytes.resize(qsizetype(qMax(got, qint64(0))));
    }
    index.m_folder = folder;
    const QByteArray &bytes = index.m_bytes;
    const auto unusable = [&](const char *why) {
        qCDebug(lcVCardIndex) << "ignoring the index of" << folder << "reading every card:" << why << path;
        return std::nullopt;
    };
    Reader header(bytes);
    const quint32 fileMagic = header.number<quint32>();
    const quint32 version = header.number<quint32>();
    if (!header.ok())
        return unusable("cut short");
    if (fileMagic != magic)
        return unusable("not an index");
    if (version != formatVersion)
        return unusable("of another version");
    if (bytes.size() < qsizetype(2 * sizeof(quint32) + sizeof(quint64)))
        return unusable("cut short");
    const QByteArrayView payload = QByteArrayView(bytes).first(bytes.size() - qsizetype(sizeof(quint64)));
    if (Reader(QByteArrayView(bytes).sliced(payload.size())).number<quint64>() != checksumOf(payload))
        return unusable("damaged");

    // From the end: the number of buckets of the table of records, the buckets, before them
    // the number of records, and the records since the header.
    if (payload.size() < qsizetype(4 * sizeof(quint32)))
        return unusable("cut short");
    const quint32 buckets = Reader(payload.last(sizeof(quint32))).number<quint32>();
    const qsizetype room = (payload.size() - qsizetype(4 * sizeof(quint32))) / qsizetype(sizeof(quint32));
    if (buckets == 0 || (buckets & (buckets - 1)) != 0 || qsizetype(buckets) > room)
        return unusable("damaged");
    const qsizetype tableAt = payload.size() - qsizetype(sizeof(quint32)) * (qsizetype(buckets) + 1);
    const qsizetype recordsEnd = tableAt - qsizetype(sizeof(quint32));
    const quint32 count = Reader(payload.sliced(recordsEnd, sizeof(quint32))).number<quint32>();
    Reader in(payload.first(recordsEnd).sliced(2 * sizeof(quint32)));
    if (in.text() != folder)
        return unusable("of another folder");
    // The table is at most half full.
    if (count > buckets / 2)
        return unusable("damaged");
    index.m_recordsBegin = in.position() - bytes.constData();
    index.m_recordsEnd = recordsEnd;
    index.m_tableAt = tableAt;
    index.m_buckets = buckets;
    index.m_count = count;
    return index;
}

std::optional<VCardIndex::File> VCardIndex::find(QStringView path, QByteArrayView *record) const
{
    if (path.size() <= m_folder.size() || !path.startsWith(m_folder) || path.at(m_folder.size()) != QLatin1Char('/'))
        return std::nullopt;
    const QByteArray relative = path.sliced(m_folder.size() + 1).toUtf8();
    const QByteArrayView bytes(m_bytes);
    const quint32 mask = m_buckets - 1;
    quint32 bucket = quint32(pathHash(relative)) & mask;
    for (quint32 probe = 0; probe < m_buckets; ++probe, bucket = (bucket + 1) & mask) {
        const quint32 slot = Reader(bytes.sliced(m_tableAt + qsizetype(sizeof(quint32)) * bucket, sizeof(quint32))).number<quint32>();
        if (slot == 0)
            return std::nullopt;
        const qsizetype at = qsizetype(slot) - 1;
        if (at < m_recordsBegin || at >= m_recordsEnd)
            return std::nullopt; // damage the check did not catch: the file is read instead
        Reader in(bytes.sliced(at, m_recordsEnd - at));
        if (in.view() != QByteArrayView(relative))
            continue;
        File file = readRecord(in);
        if (!in.ok())
            return std::nullopt;
        if (record)
            *record = bytes.sliced(at, in.position() - (bytes.data() + at));
        return file;
    }
    return std::nullopt;
}

VCardIndex::Files VCardIndex::files() const
{
    Files files;
    files.reserve(m_count);
    const QString prefix = m_folder + QLatin1Char('/');
    Reader in(QByteArrayView(m_bytes).sliced(m_recordsBegin, m_recordsEnd - m_recordsBegin));
    for (quint32 i = 0; i < m_count && in.ok(); ++i) {
        const QString relative = in.text();
        File file = readRecord(in);
        if (in.ok())
            files.insert(prefix + relative, file);
    }
    return files;
}

std::optional<VCardIndex::Files> VCardIndex::read(const QString &path, const QString &folder)
{
    const std::optional<VCardIndex> index = open(path, folder);
    return index ? std::optional<Files>(index->files()) : std::nullopt;
}

bool VCardIndex::write(const QString &path, const QString &folder, const Files &files)
{
    Builder index(path, folder);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        index.add(it.key(), *it);
    return index.commit();
}

VCardIndex::Builder::Builder(const QString &path, const QString &folder)
    : m_file(path + QLatin1String(".XXXXXX"))
    , m_path(path)
    , m_prefix(folder.size() + 1)
    , m_checksum(::XXH3_createState(), [](XXH3_state_s *state) { ::XXH3_freeState(state); })
{
    if (!m_checksum || ::XXH3_64bits_reset(m_checksum.get()) != XXH_OK)
        m_failed = true;
    QDir().mkpath(QFileInfo(path).path());
    if (!m_file.open())
        return; // commit() tells
    Writer out(m_bytes);
    out.number(magic);
    out.number(formatVersion);
    out.text(folder);
}

void VCardIndex::Builder::add(QStringView path, const File &file)
{
    beginFile(path, file.stamp, file.cards.size());
    for (const Card &card : file.cards)
        addCard(card.key, card.textHash, card.summary);
}

void VCardIndex::Builder::beginFile(QStringView path, const VCardFileStamp &stamp, qsizetype cards)
{
    // Paths below the folder: the folder itself is written once.
    const qsizetype at = m_bytes.size();
    appendRecord(m_bytes, path.sliced(m_prefix), stamp, cards);
    noteRecord(at);
}

void VCardIndex::Builder::addCard(QStringView key, size_t textHash, const VCardSummary &summary)
{
    appendCard(m_bytes, key, textHash, summary);
    if (m_bytes.size() >= flushSize)
        flush();
}

void VCardIndex::Builder::addRecord(QByteArrayView record)
{
    const qsizetype at = m_bytes.size();
    m_bytes.append(record);
    noteRecord(at);
    if (m_bytes.size() >= flushSize)
        flush();
}

void VCardIndex::Builder::noteRecord(qsizetype at)
{
    Reader in(QByteArrayView(m_bytes).sliced(at));
    const QByteArrayView relative = in.view();
    const qint64 offset = m_written + at;
    // Slots hold the offset plus one in 32 bits: an index that large is not written.
    if (!in.ok() || offset >= qint64(0x7fffffff))
        m_failed = true;
    m_table.append({pathHash(relative), quint32(offset)});
    ++m_count;
}

void VCardIndex::appendRecord(QByteArray &bytes, QStringView relativePath, const VCardFileStamp &stamp, qsizetype cards)
{
    Writer out(bytes);
    writeStamp(out, relativePath, stamp, quint32(cards));
}

void VCardIndex::appendCard(QByteArray &bytes, QStringView key, size_t textHash, const VCardSummary &summary)
{
    Writer out(bytes);
    writeCard(out, key, textHash, summary);
}

void VCardIndex::Builder::flush()
{
    if (!m_failed && ::XXH3_64bits_update(m_checksum.get(), m_bytes.constData(), size_t(m_bytes.size())) != XXH_OK)
        m_failed = true;
    if (m_file.isOpen() && m_file.write(m_bytes) != m_bytes.size())
        m_failed = true;
    m_written += m_bytes.size();
    m_bytes.resize(0); // keeps the buffer for the next records
}

bool VCardIndex::Builder::commit()
{
    // The number of records is known only now: it closes the records. Then comes the table
    // that finds a record by its path without a pass over all of them at the start: open
    // addressing on the paths' hashes, at most half full, each bucket the record's offset
    // plus one (0: empty).
    Writer out(m_bytes);
    out.number(m_count);
    quint32 buckets = 1;
    while (buckets < 2 * quint64(m_count))
        buckets <<= 1;
    QList<quint32> table(buckets, 0);
    for (const auto &[hash, offset] : std::as_const(m_table)) {
        quint32 bucket = quint32(hash) & (buckets - 1);
        while (table.at(bucket) != 0)
            bucket = (bucket + 1) & (buckets - 1);
        table[bucket] = offset + 1;
    }
    for (const quint32 slot : std::as_const(table))
        out.number(slot);
    out.number(buckets);
    flush();
    if (!m_failed)
        Writer(m_bytes).number(quint64(::XXH3_64bits_digest(m_checksum.get())));
    // Not synced to disk: the index is a cache, and one torn by a crash fails its check and
    // is rebuilt; waiting for the disk would cost a start more than writing it.
    if (!m_file.isOpen() || m_failed || m_file.write(m_bytes) != m_bytes.size() || !m_file.flush()) {
        qCDebug(lcVCardIndex) << "could not write the card index" << m_path << ":" << m_file.errorString();
        return false;
    }
    m_file.close();
    if (::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0) {
        qCDebug(lcVCardIndex) << "could not write the card index" << m_path << ":" << qt_error_string(errno);
        return false;
    }
    m_file.setAutoRemove(false); // it is the index now
    return true;
}
