// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcarddatasource.h"

#include "amicorvcard.h"

#include <vxfileutils.h>
#include <vxpluginfactory.h>

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

using Amicor::AbstractContact;

namespace
{
bool isWithin(const QString &path, const QString &folder)
{
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

// Writes \a data into a new file of \a folder; never replaces an existing one.
bool writeNewCard(const QString &folder, const QByteArray &data)
{
    // The name is free when suggested, but another writer may take it before the file
    // is made: ask again rather than overwrite that card.
    constexpr int attempts = 8;
    QString path;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString name = VxFileUtils::suggestName(QUrl::fromLocalFile(folder), QStringLiteral("contact.vcard"));
        if (name.isEmpty())
            return false; // already reported
        path = folder + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFile::exists(path))
                continue;
            break;
        }
        if (file.write(data) == data.size() && file.flush())
            return true;
        qWarning() << "could not write file" << path;
        file.remove();
        return false;
    }
    qWarning() << "could not open file to write" << path;
    return false;
}
}

VCardDataSource::VCardDataSource(QObject *parent)
    : BasePersonsDataSourceV2(parent)
{
}

VCardDataSource::~VCardDataSource() = default;

QString VCardDataSource::sourceIdentifier() const
{
    return QStringLiteral("vcard");
}

Amicor::AllContactsMonitor *VCardDataSource::createGlobalMonitor()
{
    return new AmicorVCard;
}

bool VCardDataSource::addContact(const QVariantMap &properties)
{
    // Without card text (no entry, or an empty one) there is no contact to make; an
    // empty file would only become a nameless contact.
    const QByteArray vcard = properties.value(AbstractContact::VCardProperty).toByteArray();
    if (vcard.isEmpty())
        return false;

    const QString folder = AmicorVCard::ownLocation();
    if (!QDir().mkpath(folder))
        return false;
    // The monitor announces the new card once the watcher reports the file.
    return writeNewCard(folder, vcard);
}

bool VCardDataSource::deleteContact(const QString &uri)
{
    const QString prefix = AmicorVCard::contactUri(QString());
    if (!uri.startsWith(prefix))
        return false;

    const QString path = QDir::cleanPath(uri.mid(prefix.size()));
    const QString folder = AmicorVCard::vcardsLocation();
    if (!path.startsWith(folder + QLatin1Char('/')))
        return false;

    // The text of the path can't tell where symbolic links lead: a linked folder inside
    // the tree may point anywhere. Only what really lies inside the folder is removed.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo file(path);
    const QString parent = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (root.isEmpty() || parent.isEmpty() || !isWithin(parent, root))
        return false;
    if (file.isSymLink() && !isWithin(file.canonicalFilePath(), root))
        return false;
    // Removed through the resolved folder, so that the path checked is the path removed.
    return QFile::remove(parent + QLatin1Char('/') + file.fileName());
}

VX_PLUGIN_FACTORY_WITH_JSON(AmicorVCard_factory, "vcard.json",
                            registerPlugin<VCardDataSource, Amicor::BasePersonsDataSourceV2>();)

#include "vcarddatasource.moc"
