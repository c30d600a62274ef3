// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardindex.h"

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

#include <ctime>

#include <zlib.h>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcVCardIndex, "amicor.vcard.index", QtInfoMsg)

namespace
{
constexpr quint32 magic = 0x414d5649; // "AMVI"
// Fixed, so that a newer Qt reads what an older one wrote.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_4;
// A file system may keep times in whole seconds (two on FAT): a change this close to the
// moment a stamp is taken may be followed by another one the stamp can't tell apart.
constexpr qint64 racyNs = 2'000'000'000;

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// A check of the whole content: damage anywhere makes the index unusable, not wrong.
// The same in every process, unlike qHash(), which is seeded per process.
quint32 checksumOf(QByteArrayView bytes)
{
    return quint32(::crc32_z(0, reinterpret_cast<const Bytef *>(bytes.data()), size_t(bytes.size())));
}

// Texts as UTF-8: half the size of QDataStream's UTF-16 for the mostly Latin text of cards.
struct Utf8 {
    QString &text;
};
struct ConstUtf8 {
    const QString &text;
};

QDataStream &operator<<(QDataStream &out, ConstUtf8 value)
{
    return out << value.text.toUtf8();
}

QDataStream &operator>>(QDataStream &in, Utf8 value)
{
    QByteArray bytes;
    in >> bytes;
    value.text = QString::fromUtf8(bytes);
    return in;
}

QDataStream &writeList(QDataStream &out, const QStringList &list)
{
    out << quint32(list.size());
    for (const QString &text : list)
        out << ConstUtf8{text};
    return out;
}

QDataStream &readList(QDataStream &in, QStringList &list)
{
    quint32 count = 0;
    in >> count;
    list.clear();
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString text;
        in >> Utf8{text};
        list.append(text);
    }
    return in;
}

} // namespace

// Beside the types, where the list streaming finds them.
static QDataStream &operator<<(QDataStream &out, const VCardIndex::Card &card)
{
    const VCardSummary &summary = card.summary;
    out << ConstUtf8{card.key} << quint64(card.textHash) << ConstUtf8{summary.name} << ConstUtf8{summary.email};
    writeList(out, summary.emails);
    writeList(out, summary.numbers);
    return out << summary.hasPhoto;
}

static QDataStream &operator>>(QDataStream &in, VCardIndex::Card &card)
{
    VCardSummary &summary = card.summary;
    quint64 hash = 0;
    in >> Utf8{card.key} >> hash >> Utf8{summary.name} >> Utf8{summary.email};
    readList(in, summary.emails);
    readList(in, summary.numbers);
    in >> summary.hasPhoto;
    card.textHash = size_t(hash);
    return in;
}

static QDataStream &operator<<(QDataStream &out, const VCardFileStamp &stamp)
{
    return out << stamp.device << stamp.inode << stamp.size << stamp.modifiedNs << stamp.changedNs << stamp.racy;
}

static QDataStream &operator>>(QDataStream &in, VCardFileStamp &stamp)
{
    return in >> stamp.device >> stamp.inode >> stamp.size >> stamp.modifiedNs >> stamp.changedNs >> stamp.racy;
}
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

std::optional<VCardIndex::Files> VCardIndex::read(const QString &path, const QString &folder)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcVCardIndex) << "no index of the vCard folder, reading every card:" << file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    const auto unusable = [&](const char *why) {
        qCDebug(lcVCardIndex) << "ignoring the index of the vCard folder, reading every card:" << why << path;
        return std::nullopt;
    };
    if (bytes.size() < qsizetype(sizeof(quint32) * 3))
        return unusable("cut short");
    const QByteArrayView payload = QByteArrayView(bytes).first(bytes.size() - qsizetype(sizeof(quint32)));
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    quint32 fileMagic = 0;
    quint32 version = 0;
    in >> fileMagic >> version;
    if (fileMagic != magic)
        return unusable("not an index");
    if (version != formatVersion)
        return unusable("of another version");
    in.skipRawData(int(payload.size() - 2 * sizeof(quint32)));
    quint32 checksum = 0;
    in >> checksum;
    if (checksum != checksumOf(payload))
        return unusable("damaged");

    QDataStream records(payload.toByteArray());
    records.setVersion(streamVersion);
    records.skipRawData(2 * sizeof(quint32));
    QString indexedFolder;
    quint32 count = 0;
    records >> Utf8{indexedFolder} >> count;
    if (indexedFolder != folder)
        return unusable("of another folder");
    Files files;
    files.reserve(qsizetype(qMin(count, quint32(payload.size() / 16))));
    const QString prefix = folder + QLatin1Char('/');
    for (quint32 i = 0; i < count && records.status() == QDataStream::Ok; ++i) {
        QString relative;
        File entry;
        records >> Utf8{relative} >> entry.stamp >> entry.cards;
        if (entry.cards.isEmpty() || !entry.cards.constFirst().key.isEmpty())
            return unusable("damaged");
        files.insert(prefix + relative, entry);
    }
    if (records.status() != QDataStream::Ok || !records.atEnd())
        return unusable("damaged");
    return files;
}

bool VCardIndex::write(const QString &path, const QString &folder, const Files &files)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(streamVersion);
        out << magic << formatVersion << ConstUtf8{folder} << quint32(files.size());
        // Paths below the folder: the folder itself is written once.
        const qsizetype prefix = folder.size() + 1;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            out << ConstUtf8{it.key().sliced(prefix)} << it->stamp << it->cards;
        out << checksumOf(bytes);
    }
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCDebug(lcVCardIndex) << "could not write the index of the vCard folder:" << file.errorString();
        return false;
    }
    return true;
}
