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
quint64 checksumOf(QByteArrayView bytes)
{
    return quint64(qHash(bytes, size_t(0x9e3779b97f4a7c15ULL)));
}

} // namespace

// Beside the types, where the list streaming finds them.
static QDataStream &operator<<(QDataStream &out, const VCardIndex::Card &card)
{
    const VCardSummary &summary = card.summary;
    return out << card.key << quint64(card.textHash) << summary.name << summary.email << summary.emails
               << summary.numbers << summary.hasPhoto;
}

static QDataStream &operator>>(QDataStream &in, VCardIndex::Card &card)
{
    VCardSummary &summary = card.summary;
    quint64 hash = 0;
    in >> card.key >> hash >> summary.name >> summary.email >> summary.emails >> summary.numbers >> summary.hasPhoto;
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
    if (bytes.size() < qsizetype(sizeof(quint32) * 2 + sizeof(quint64)))
        return unusable("cut short");
    const QByteArrayView payload = QByteArrayView(bytes).first(bytes.size() - qsizetype(sizeof(quint64)));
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
    quint64 checksum = 0;
    in >> checksum;
    if (checksum != checksumOf(payload))
        return unusable("damaged");

    QDataStream records(payload.toByteArray());
    records.setVersion(streamVersion);
    records.skipRawData(2 * sizeof(quint32));
    QString indexedFolder;
    quint32 count = 0;
    records >> indexedFolder >> count;
    if (indexedFolder != folder)
        return unusable("of another folder");
    Files files;
    files.reserve(qsizetype(qMin(count, quint32(payload.size() / 16))));
    for (quint32 i = 0; i < count && records.status() == QDataStream::Ok; ++i) {
        QString filePath;
        File entry;
        records >> filePath >> entry.stamp >> entry.cards;
        if (entry.cards.isEmpty() || !entry.cards.constFirst().key.isEmpty())
            return unusable("damaged");
        files.insert(filePath, entry);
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
        out << magic << formatVersion << folder << quint32(files.size());
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            out << it.key() << it->stamp << it->cards;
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
