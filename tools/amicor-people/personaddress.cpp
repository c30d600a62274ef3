// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personaddress.h"

#include "datafolder.h"
#include "output.h"
#include "peopletool.h"

#include <apartstore.h>
#include <global.h>
#include <personmanager.h>
#include <personsearch.h>
#include <personsmodel.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

using namespace Amicor;

namespace
{
// A list of candidates stays short enough to read; the rest is counted.
constexpr qsizetype s_listedCandidates = 10;

// The forms a user may give the card part of a contact URI in: as printed (keys are
// percent-encoded as the vCard source encodes them) or as read ("#Anna Becker").
QStringList fragmentForms(const QString &fragment)
{
    QStringList forms{fragment};
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(fragment, "@:!$&'()*+,;="));
    if (encoded != fragment)
        forms.append(encoded);
    return forms;
}
}

PersonAddress::PersonAddress(const PeopleTool &tool)
    : m_tool(tool)
{
}

// The slash after the colon is part of the test, so "Smith: Anna" remains a search term.
bool PersonAddress::looksLikeUri(const QString &argument)
{
    // A term never looks like that.
    static const QRegularExpression uri(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:/"));
    return uri.match(argument).hasMatch();
}

// A URI that is no person's comes back as it is, without a check that such a contact exists.
QStringList PersonAddress::contactsOf(const QString &uri)
{
    return isPersonUri(uri) ? PersonManager::instance()->contactsForPersonUri(uri) : QStringList{uri};
}

bool PersonAddress::isPersonUri(const QString &uri)
{
    // The qualification is needed: the bare name would find this member and recurse.
    return Amicor::isPersonUri(uri);
}

QSet<QString> PersonAddress::personsNamed(const QString &term) const
{
    // A URI or a card as the listings print it names its person, and only that one.
    // A card file names the persons of all its cards.
    auto handle = m_handles.constFind(term);
    if (handle == m_handles.cend()) {
        QStringList named = cardsOfFile(term);
        if (named.isEmpty() && !QFileInfo::exists(term)) {
            if (const Target target = resolveHandle(term); target.isValid())
                named.append(target.uri);
        }
        QSet<QString> owners;
        for (const QString &uri : std::as_const(named)) {
            const QString merged = isPersonUri(uri) ? QString() : PersonManager::instance()->personUriForContact(uri);
            owners.insert(merged.isEmpty() ? uri : merged);
        }
        handle = m_handles.insert(term, owners);
    }
    return *handle;
}

PersonAddress::Target PersonAddress::resolve(const QString &argument) const
{
    if (argument.isEmpty())
        return {QString(), QStringLiteral("an empty argument names no person")};
    const Target handle = resolveHandle(argument);
    if (handle.isValid() || !handle.error.isEmpty())
        return handle;
    return resolveTerm(argument);
}

PersonAddress::Target PersonAddress::resolveHandle(const QString &argument) const
{
    // Any source's contact URI as it stands ("json:ada" has no "/" after its scheme).
    if (m_tool.isContactUri(argument))
        return {argument, QString()};
    if (looksLikeUri(argument)) {
        // The sources write "vcard:/" + absolute path; "vcard:///home/..." is how URL-minded users write it.
        QString uri = argument;
        static const QRegularExpression emptyAuthority(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*:)///"));
        if (!isPersonUri(uri))
            uri.replace(emptyAuthority, QStringLiteral("\\1//"));
        if (isPersonUri(uri) ? m_tool.personIndex(uri).isValid() : m_tool.isContactUri(uri))
            return {uri, QString()};
        if (const QString card = knownCard(uri); !card.isEmpty())
            return {card, QString()};
        return {QString(), QStringLiteral("unknown URI \"%1\"").arg(argument)};
    }
    // A card of a file as the listings print it, relative to the card folder: "phone.vcf#Anna%20Becker".
    if (const qsizetype hash = argument.indexOf(QLatin1Char('#')); hash > 0 && !QFileInfo::exists(argument)) {
        const QString file = QDir::cleanPath(QDir(DataFolder::cardsFolder()).absoluteFilePath(argument.left(hash)));
        if (const QString card = knownCard(DataFolder::cardUri(file) + argument.mid(hash)); !card.isEmpty())
            return {card, QString()};
    }
    return resolvePath(argument);
}

QString PersonAddress::knownCard(const QString &uri) const
{
    const qsizetype hash = uri.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return m_tool.isContactUri(uri) ? uri : QString();
    for (const QString &fragment : fragmentForms(uri.mid(hash + 1))) {
        const QString candidate = uri.left(hash + 1) + fragment;
        if (m_tool.isContactUri(candidate))
            return candidate;
    }
    return QString();
}

QString PersonAddress::shownUri(const QString &uri) const
{
    return m_tool.out().shownCell(uri);
}

QString PersonAddress::describe(const QModelIndex &person) const
{
    QStringList parts{shownUri(person.data(PersonsModel::PersonUriRole).toString()), person.data().toString()};
    for (const QString &key : {AbstractContact::EmailProperty, AbstractContact::PhoneNumberProperty}) {
        const QString value = PeopleTool::propertyOf(person, key).toString();
        if (!value.isEmpty())
            parts.append(value);
    }
    // Where its cards are, so that two of one name can be told apart.
    QStringList files;
    for (const AbstractContact::Ptr &contact : person.data(PersonsModel::ContactsVCardRole).value<AbstractContact::List>()) {
        const QString file = DataFolder::cardFile(m_tool.contactUriOf(contact));
        if (!file.isEmpty())
            files.append(QDir(DataFolder::cardsFolder()).relativeFilePath(file));
    }
    files.removeDuplicates();
    if (!files.isEmpty())
        parts.append(QLatin1Char('(') + files.join(QLatin1String(", ")) + QLatin1Char(')'));
    return parts.join(QLatin1String("  "));
}

bool PersonAddress::resolveAll(const QStringList &arguments, QStringList *uris) const
{
    for (const QString &argument : arguments) {
        const Target target = resolve(argument);
        if (!target.isValid()) {
            // An ambiguous argument already brings its list of candidates, so the hint to the
            // listing is for the other errors. URIs resolved before this one stay in the list.
            target.ambiguous ? PeopleTool::fail(target.error) : PeopleTool::failUnknown(target.error);
            return false;
        }
        uris->append(target.uri);
    }
    return true;
}

QStringList PersonAddress::cardsOfFile(const QString &argument) const
{
    // A path as typed, or relative to the card folder (as the listings show card URIs).
    QFileInfo file(argument);
    if (!file.exists() && QFileInfo(argument).isRelative())
        file = QFileInfo(QDir(DataFolder::cardsFolder()), argument);
    if (!file.exists() || file.isDir())
        return {};
    // Resolved once, into the form the card URIs are made of: a path through a link,
    // or from outside the folder, names its cards too. No file is looked at per contact.
    QStringList wanted{QDir::cleanPath(file.absoluteFilePath())};
    const QString canonical = file.canonicalFilePath();
    const QString canonicalFolder = QFileInfo(DataFolder::cardsFolder()).canonicalFilePath();
    if (!canonicalFolder.isEmpty() && canonical.startsWith(canonicalFolder + QLatin1Char('/')))
        wanted.append(DataFolder::cardsFolder() + canonical.mid(canonicalFolder.size()));
    wanted.removeDuplicates();
    QStringList cards;
    for (const QString &path : std::as_const(wanted)) {
        const QString fileUri = DataFolder::cardUri(path);
        const QString cardPrefix = fileUri + QLatin1Char('#');
        for (const QString &uri : m_tool.contactUrisStartingWith(fileUri)) {
            if (uri == fileUri || uri.startsWith(cardPrefix))
                cards.append(uri);
        }
    }
    cards.sort();
    return cards;
}

PersonAddress::Target PersonAddress::resolvePath(const QString &argument) const
{
    if (!QFileInfo::exists(argument) && !QFileInfo::exists(QDir(DataFolder::cardsFolder()).filePath(argument)))
        return {};
    const QStringList candidates = cardsOfFile(argument);
    if (candidates.isEmpty())
        return {QString(), QStringLiteral("\"%1\" is no card of the address book in \"%2\"").arg(argument, DataFolder::cardsFolder())};
    if (candidates.size() == 1)
        return {candidates.constFirst(), QString()};
    // The file's own URI is how the listings print its card that has it: that card.
    // Sorted, it comes first: the others are it followed by "#".
    const QString &first = candidates.constFirst();
    if (candidates.at(1).startsWith(first + QLatin1Char('#'))) {
        Output::status(QStringLiteral("amicor-people: \"%1\" names one card of the %2 it holds; "
                                      "'amicor-people contacts %1' lists them all")
                           .arg(argument)
                           .arg(candidates.size()));
        return {first, QString()};
    }
    QString list;
    for (const QString &uri : candidates.first(std::min(candidates.size(), s_listedCandidates))) {
        // A merged card is shown under its person's name.
        const QString personUri = PersonManager::instance()->personUriForContact(uri);
        const QModelIndex person = m_tool.personIndex(personUri.isEmpty() ? uri : personUri);
        list += QLatin1String("\n  ") + shownUri(uri);
        if (person.isValid())
            list += QLatin1String("  ") + person.data().toString();
    }
    if (candidates.size() > s_listedCandidates)
        list += QStringLiteral("\n  … and %1 more").arg(candidates.size() - s_listedCandidates);
    return {QString(),
            QStringLiteral("\"%1\" holds %2 cards; name one of them as 'amicor-people contacts %1' lists them, "
                           "or give a name or an e-mail address:%3")
                .arg(argument)
                .arg(candidates.size())
                .arg(list),
            true};
}

PersonAddress::Target PersonAddress::resolveTerm(const QString &term) const
{
    const QList<QModelIndex> found = m_tool.personsMatching({term});
    if (found.isEmpty())
        return {QString(), QStringLiteral("no person matches \"%1\"").arg(term)};
    const auto uriOf = [](const QModelIndex &person) { return person.data(PersonsModel::PersonUriRole).toString(); };
    if (found.size() == 1)
        return {uriOf(found.constFirst()), QString()};
    // A term that is a whole name picks that person among those it merely occurs in.
    QList<QModelIndex> exact;
    for (const QModelIndex &person : found) {
        if (PersonSearch::folded(person.data().toString()) == PersonSearch::folded(term))
            exact.append(person);
    }
    if (exact.size() == 1)
        return {uriOf(exact.constFirst()), QString()};
    QString list;
    for (const QModelIndex &person : found.first(std::min(found.size(), s_listedCandidates)))
        list += QLatin1String("\n  ") + describe(person);
    if (found.size() > s_listedCandidates)
        list += QStringLiteral("\n  … and %1 more").arg(found.size() - s_listedCandidates);
    return {QString(), QStringLiteral("\"%1\" matches %2 persons; give a more exact term or a URI:%3").arg(term).arg(found.size()).arg(list), true};
}
