// SPDX-License-Identifier: LGPL-2.1-or-later
#include "datafolder.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace
{
const QLatin1String s_cardsFolderName("amicorvcard");
const QLatin1String s_cardScheme("vcard:/");
}

QString DataFolder::cardUri(const QString &absolutePath)
{
    return s_cardScheme + absolutePath;
}

QString DataFolder::cardFile(const QString &uri)
{
    if (!uri.startsWith(s_cardScheme))
        return {};
    // "#" and the card's name follow the path for every card of a file but its first.
    const QString path = uri.mid(s_cardScheme.size());
    const qsizetype hash = path.lastIndexOf(QLatin1Char('#'));
    return hash < 0 || QFile::exists(path) ? path : path.left(hash);
}

QString DataFolder::cardsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + s_cardsFolderName;
}

bool DataFolder::hasCards(const QString &folder)
{
    QDirIterator it(folder, {QStringLiteral("*.vcf"), QStringLiteral("*.vcard")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext();
}

QString DataFolder::misplacedCards(const QString &dataDir)
{
    const QDir dir(dataDir);
    if (dir.exists(s_cardsFolderName))
        return {};
    const QString path = QDir::cleanPath(dir.absolutePath());
    if (dir.dirName() == s_cardsFolderName && hasCards(dataDir)) {
        return QStringLiteral("\"%1\" is the card folder itself; --data-dir takes the folder that holds amicorvcard/: "
                              "use --data-dir \"%2\"")
            .arg(path, QFileInfo(path).absolutePath());
    }
    // Only the folder's own files: the data folder also holds other sources' caches, and a
    // walk of a large tree (a home folder given by mistake) would stall every command.
    if (dir.entryList({QStringLiteral("*.vcf"), QStringLiteral("*.vcard")}, QDir::Files).isEmpty())
        return {};
    return QStringLiteral("\"%1\" holds vCard files but no amicorvcard/ folder; --data-dir takes the folder that holds "
                          "amicorvcard/: move the cards into \"%1/amicorvcard\"")
        .arg(path);
}
