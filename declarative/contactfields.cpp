// SPDX-License-Identifier: LGPL-2.1-or-later
#include "contactfields_p.h"

#include "personcontactsmodel.h"

#include <basepersonsdatasource.h>
#include <contactmonitor.h>
#include <personpluginmanager.h>

#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

// Gathers the displayable values of one contact, reading the plain properties of m_contact where
// they are enough and the parsed card for the rest. value() maps a model role to name(), to a
// field of the card or to values(), which chooses between the card's list and a plain property.
// The card is parsed on first demand and then kept, so one object goes on showing the card as
// first read. The static functions need no object: they work from a contact URI, whose scheme
// selects the data source and whose remainder may name a card file.
ContactFields::ContactFields(const Amicor::AbstractContact::Ptr &contact)
    : m_contact(contact)
{
}

const Amicor::ContactCard &ContactFields::card() const
{
    // The optional tells "not read yet" from "read, but null", so a contact whose card is null is
    // not parsed again for each field.
    if (!m_card)
        m_card = Amicor::ContactCard::fromContact(m_contact);
    return *m_card;
}

static QVariantMap valueObject(const QString &text, const QStringList &types)
{
    return {{QStringLiteral("text"), text}, {QStringLiteral("types"), types}};
}

QVariantList ContactFields::values(const QList<Amicor::ContactCardValue> &cardValues, const QString &allKey) const
{
    QVariantList list;
    // A card that exists decides alone: if it lists no values the result is an empty list, and the
    // plain property is not consulted.
    if (!card().isNull()) {
        for (const Amicor::ContactCardValue &value : cardValues)
            list.append(valueObject(value.text, value.types));
        return list;
    }
    const QStringList texts = m_contact ? m_contact->propertyValue(allKey).toStringList() : QStringList();
    // Plain properties carry no types, so each object gets an empty "types" list and keeps the
    // same shape for QML.
    for (const QString &text : texts)
        list.append(valueObject(text, {}));
    return list;
}

QString ContactFields::name() const
{
    return m_contact ? m_contact->propertyValue(Amicor::AbstractContact::NameProperty).toString() : QString();
}

QString ContactFields::email() const
{
    // Tried first because it needs no card; only an empty property leads to card() and its
    // parsing.
    const QString preferred = m_contact ? m_contact->propertyValue(Amicor::AbstractContact::EmailProperty).toString() : QString();
    if (!preferred.isEmpty())
        return preferred;
    const QVariantList all = values(card().emails(), Amicor::AbstractContact::AllEmailsProperty);
    return all.isEmpty() ? QString() : all.constFirst().toMap().value(QStringLiteral("text")).toString();
}

QString ContactFields::phoneNumber() const
{
    // Unlike email(), the list comes first here, and the single property is used only when the
    // list is empty.
    const QVariantList all = values(card().phoneNumbers(), Amicor::AbstractContact::AllPhoneNumbersProperty);
    if (!all.isEmpty())
        return all.constFirst().toMap().value(QStringLiteral("text")).toString();
    return m_contact ? m_contact->propertyValue(Amicor::AbstractContact::PhoneNumberProperty).toString() : QString();
}

QVariant ContactFields::value(int role) const
{
    switch (role) {
    case PersonContactsModel::NameRole:
        return name();
    case PersonContactsModel::EmailsRole:
        return values(card().emails(), Amicor::AbstractContact::AllEmailsProperty);
    case PersonContactsModel::PhoneNumbersRole:
        return values(card().phoneNumbers(), Amicor::AbstractContact::AllPhoneNumbersProperty);
    case PersonContactsModel::AddressesRole: {
        QVariantList list;
        const QList<Amicor::ContactCardAddress> addresses = card().addresses();
        for (const Amicor::ContactCardAddress &address : addresses)
            list.append(valueObject(address.formatted(), address.types));
        return list;
    }
    // Organization, title, birthday and note are read from the card alone, with no plain property
    // to fall back on.
    case PersonContactsModel::OrganizationRole:
        return card().organization();
    case PersonContactsModel::TitleRole:
        return card().title();
    case PersonContactsModel::BirthdayRole:
        return birthdayText(card().birthday(), card().birthdayHasYear());
    case PersonContactsModel::NoteRole:
        return card().note();
    }
    return {};
}

Amicor::ContactCard ContactFields::card(const QString &contactUri, const Amicor::AbstractContact::Ptr &contact)
{
    // A file of several cards names each but its first with "#": those come from the source.
    constexpr qint64 maxCardSize = 16 * 1024 * 1024;
    const QString file = cardFile(contactUri);
    // A file that can't be opened, is larger than 16 MiB or parses to a null card falls through to
    // the contact's own card below.
    if (!file.isEmpty() && !contactUri.contains(QLatin1Char('#'))) {
        QFile card(file);
        if (card.open(QIODevice::ReadOnly) && card.size() <= maxCardSize) {
            const Amicor::ContactCard own = Amicor::ContactCard::fromVCard(card.readAll());
            if (!own.isNull())
                return own;
        }
    }
    return Amicor::ContactCard::fromContact(contact);
}

QSharedPointer<Amicor::ContactMonitor> ContactFields::monitor(const QString &contactUri)
{
    Amicor::BasePersonsDataSource *dataSource = Amicor::PersonPluginManager::dataSource(source(contactUri));
    return dataSource ? dataSource->contactMonitor(contactUri) : QSharedPointer<Amicor::ContactMonitor>();
}

QString ContactFields::source(const QString &contactUri)
{
    return contactUri.section(QLatin1Char(':'), 0, 0);
}

QString ContactFields::cardFile(const QString &contactUri)
{
    // The vCard folder names its contacts "vcard:/" and the card's absolute path, with
    // "#" and the card's name after it for every card of a file but its first.
    static const QLatin1String scheme("vcard:/");
    if (!contactUri.startsWith(scheme))
        return {};
    const QString path = contactUri.mid(scheme.size());
    const qsizetype hash = path.lastIndexOf(QLatin1Char('#'));
    return hash < 0 || QFile::exists(path) ? path : path.left(hash);
}

QString ContactFields::birthdayText(const QDate &date, bool hasYear)
{
    if (!date.isValid())
        return {};
    const QLocale locale;
    // The locale's long form, without the weekday (a birthday's weekday changes every
    // year) and, for a birthday known without its year, without the year.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // For example, "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy" here, and "MMMM d" once the year
    // goes too. The punctuation and spaces beside each removed part go with it, and trimmed()
    // drops spaces left at the ends.
    format.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    if (!hasYear)
        format.remove(QRegularExpression(QStringLiteral("[,.]?\\s*y+\\S*")));
    return locale.toString(date, format.trimmed());
}
