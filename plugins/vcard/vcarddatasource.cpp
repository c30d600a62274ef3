// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcarddatasource.h"

#include "amicorvcard.h"
#include "vcardcardkeys.h"
#include "vcardfile.h"
#include "vcardfolderfile.h"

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
// Writes \a data into a new file of \a folder; never replaces an existing one.
bool writeNewCard(const QString &folder, const QByteArray &data)
{
    // Made below the vCard folder without following links: a linked own folder that
    // leads out is refused, or new cards would land where delete can't reach them.
    QString path = folder + QStringLiteral("contact.vcard");
    if (!VCardFolderFile(path, true).isValid()) {
        if (QFileInfo(folder).isDir()) // else it can't be made, which says enough
            qWarning() << "could not open file to write" << path;
        return false;
    }

    // The name is free when suggested, but another writer may take it before the file
    // is made: ask again rather than overwrite that card.
    constexpr int attempts = 8;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString name = VxFileUtils::suggestName(QUrl::fromLocalFile(folder), QStringLiteral("contact.vcard"));
        if (name.isEmpty())
            return false; // already reported
        path = folder + name;
        const VCardFolderFile file(path);
        if (file.create(data))
            return true;
        if (!QFileInfo::exists(path))
            break;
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
    const std::optional<QList<VCardFile::Card>> cards = VCardFile::cards(vcard);
    if (!cards)
        return false;
    if (cards->isEmpty()) {
        qWarning() << "not adding a contact that holds no vCard";
        return false;
    }

    const QString folder = AmicorVCard::ownLocation();
    if (!QDir().mkpath(AmicorVCard::vcardsLocation()))
        return false;
    // All the cards of the text go into one file; the monitor announces each of them
    // once the watcher reports the file.
    return writeNewCard(folder, vcard);
}

bool VCardDataSource::deleteContact(const QString &uri)
{
    QString path;
    QString key;
    if (!AmicorVCard::locateCard(uri, path, key))
        return false;

    // Checked and changed through one descriptor of the file's folder: a subfolder
    // swapped for a link meanwhile can't lead the removal out of the vCard folder.
    const VCardFolderFile file(path);
    QByteArray content;
    if (file.read(content) != VCardFolderFile::ReadResult::Read)
        return key.isEmpty() && file.remove(); // a link, or what can't be read, goes as a whole
    const std::optional<QList<VCardFile::Card>> parsed = VCardFile::cards(content);
    if (!parsed)
        return false;
    const QList<VCardFile::Card> &cards = *parsed;
    if (cards.isEmpty())
        return key.isEmpty() && file.remove();
    const qsizetype index = VCardCardKeys::instance().indexOf(path, cards, key);
    if (index < 0)
        return false;
    if (cards.size() < 2)
        return file.remove();
    // One card of an export: the file is written again without it.
    return file.replace(VCardFile::replaced(content, cards, index, QByteArray()));
}

VX_DECLARE_PLUGIN(AmicorVCard_factory, "vcard.json",
                            registerPlugin<VCardDataSource, Amicor::BasePersonsDataSourceV2>();)

#include "vcarddatasource.moc"
