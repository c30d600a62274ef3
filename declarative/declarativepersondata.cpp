// SPDX-License-Identifier: LGPL-2.1-or-later
#include "declarativepersondata.h"

#include <global.h>
#include <persondata.h>

// Keeps a URI and the core person object made for it in step, and reports changes of either to
// QML. The avatar URL depends on both, so its signal follows personChanged() as well as the
// person's own dataChanged().
DeclarativePersonData::DeclarativePersonData(QObject *parent)
    : QObject(parent)
{
    connect(this, &DeclarativePersonData::personChanged, this, &DeclarativePersonData::photoImageProviderUriChanged);
}

DeclarativePersonData::~DeclarativePersonData() = default;

QString DeclarativePersonData::personUri() const
{
    return m_personUri;
}

void DeclarativePersonData::setPersonUri(const QString &uri)
{
    if (uri == m_personUri)
        return;
    m_personUri = uri;
    // Deleting the old person also ends its dataChanged() connection, so late changes of it can't
    // reach this element.
    delete m_person;
    m_person = nullptr;
    if (!uri.isEmpty()) {
        m_person = new Amicor::PersonData(uri, this);
        connect(m_person, &Amicor::PersonData::dataChanged, this, &DeclarativePersonData::photoImageProviderUriChanged);
    }
    // Comes last, so that handlers read the new URI together with its person.
    Q_EMIT personChanged();
}

Amicor::PersonData *DeclarativePersonData::person() const
{
    return m_person;
}

QString DeclarativePersonData::photoImageProviderUri() const
{
    return Amicor::avatarImageUrl(m_personUri);
}
