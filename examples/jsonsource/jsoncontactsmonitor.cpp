// SPDX-License-Identifier: LGPL-2.1-or-later
#include "jsoncontactsmonitor.h"
#include "jsoncontact.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using Amicor::AbstractContact;

JsonContactsMonitor::JsonContactsMonitor(const QString &fileName)
    : m_fileName(fileName)
{
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { reload(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { reload(); });
    watch();
    // Reported once, from the constructor: listeners read isInitialFetchComplete() first.
    // A file that does not parse still counts as done, with success false.
    emitInitialFetchComplete(reload());
}

JsonContactsMonitor::~JsonContactsMonitor() = default;

QMap<QString, AbstractContact::Ptr> JsonContactsMonitor::contacts()
{
    return m_contacts;
}

QString JsonContactsMonitor::contactUri(const QString &id)
{
    // The scheme is the source identifier: that is how the libraries find a contact's source.
    return QStringLiteral("json:") + id;
}

void JsonContactsMonitor::watch()
{
    // The folder tells when the file appears or is replaced by a new one (as editors save).
    const QString folder = QFileInfo(m_fileName).absolutePath();
    if (QFileInfo::exists(folder) && !m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
    if (QFileInfo::exists(m_fileName) && !m_watcher.files().contains(m_fileName))
        m_watcher.addPath(m_fileName);
}

bool JsonContactsMonitor::reload()
{
    watch();
    QMap<QString, QJsonObject> entries;
    bool ok = true;
    QFile file(m_fileName);
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isArray()) {
            qWarning() << "cannot read the contacts of" << m_fileName << error.errorString();
            return false; // keep what was there rather than drop every contact
        }
        const QJsonArray array = document.array();
        for (const QJsonValue &value : array) {
            const QString id = value.toObject().value(QLatin1String("id")).toString();
            if (id.isEmpty() || entries.contains(id)) {
                qWarning() << "skipping a contact without a unique \"id\" in" << m_fileName;
                ok = false;
                continue;
            }
            entries.insert(id, value.toObject());
        }
    } else if (file.exists()) {
        qWarning() << "cannot open" << m_fileName << file.errorString();
        return false;
    } // no file: no contacts

    // Announce the difference: the removed contacts first, then the changed (in place) and the new ones.
    const QStringList known = m_contacts.keys();
    for (const QString &uri : known) {
        if (!entries.contains(uri.mid(contactUri(QString()).size()))) {
            m_contacts.remove(uri);
            Q_EMIT contactRemoved(uri);
        }
    }
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QString uri = contactUri(it.key());
        const AbstractContact::Ptr existing = m_contacts.value(uri);
        if (!existing) {
            const AbstractContact::Ptr contact(new JsonContact(it.value()));
            m_contacts.insert(uri, contact);
            Q_EMIT contactAdded(uri, contact);
        } else if (auto *contact = static_cast<JsonContact *>(existing.data()); contact->data() != it.value()) {
            contact->setData(it.value());
            Q_EMIT contactChanged(uri, existing);
        }
    }
    return ok;
}
