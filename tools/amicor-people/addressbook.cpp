// SPDX-License-Identifier: LGPL-2.1-or-later
#include "addressbook.h"

#include "accountcommands.h"
#include "commandsupport.h"
#include "datafolder.h"
#include "output.h"
#include "peopletool.h"

#include <allcontactsmonitor.h>
#include <basepersonsdatasourcev2.h>
#include <carddavaccounts.h>
#include <carddaveditjob.h>
#include <personpluginmanager.h>

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>

using namespace Amicor;

namespace
{
// Turns a name, URL or contact URI into an address book, either the vCard folder or one CardDAV
// collection of a configured account, and lists, adds and removes cards in it. The static
// functions choose the book, and holds() is the membership test that ofContact(), uids() and
// remove() share. Changes to CardDAV books run as edit jobs under the book's account, while those
// to the vCard folder go through the data source plugin. Failures are returned as text for the
// caller to print. The functions at the end find and replace the UID directly in a card's bytes.
const QLatin1String s_vcardScheme("vcard:/");
const QLatin1String s_cardDavScheme("carddav://");

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// The folder part of a contact URI or a book's name, its percent-encoding undone: hrefs
// may come encoded one way in the accounts file and another in a card's URI.
QString folderOf(const QString &uri)
{
    return QUrl::fromPercentEncoding(uri.section(QLatin1Char('/'), 0, -2).toUtf8());
}

// The one book of the accounts whose URL or server path is \a name.
QUrl cardDavBookNamed(const QString &name, QString *error)
{
    const QUrl asUrl(name);
    QString accountId;
    QString path = name;
    if (name.startsWith(s_cardDavScheme)) {
        // As `sources` lists it: the account's id, then the book's path.
        accountId = name.mid(s_cardDavScheme.size()).section(QLatin1Char('/'), 0, 0);
        path = QLatin1Char('/') + name.mid(s_cardDavScheme.size()).section(QLatin1Char('/'), 1);
    }
    // url.path() below returns a decoded path, so the given one is decoded as well, and both get a
    // final slash before they are compared.
    path = withSlash(QUrl::fromPercentEncoding(path.toUtf8()));
    // Matches are collected over all accounts because two servers may use the same path; an
    // ambiguous name is refused rather than settled by order.
    QList<QUrl> matches;
    const QList<CardDavAccount> accounts = CardDavAccounts::accounts();
    for (const CardDavAccount &account : accounts) {
        if (!accountId.isEmpty() && account.id() != accountId)
            continue;
        const QList<QUrl> books = account.addressBooks();
        for (const QUrl &url : books) {
            const bool sameUrl = accountId.isEmpty() && !asUrl.scheme().isEmpty()
                && url.adjusted(QUrl::StripTrailingSlash) == asUrl.adjusted(QUrl::StripTrailingSlash);
            if (sameUrl || withSlash(url.path()) == path)
                matches.append(url);
        }
    }
    if (matches.size() == 1)
        return matches.constFirst();
    *error = matches.isEmpty() ? QStringLiteral("no CardDAV account syncs the address book \"%1\" (see \"amicor-people account list\")").arg(name)
                               : QStringLiteral("\"%1\" names %2 address books; give its whole URL").arg(name).arg(matches.size());
    return {};
}

// The vCard source, when it is installed and can write.
BasePersonsDataSourceV2 *vcardSource()
{
    // The cast gives null both when there is no such source and when it lacks the V2 interface
    // that writing needs, so callers must check the result.
    return qobject_cast<BasePersonsDataSourceV2 *>(PersonPluginManager::dataSource(QStringLiteral("vcard")));
}
} // namespace

AddressBook AddressBook::vcardFolder()
{
    AddressBook book;
    book.m_kind = Kind::VCardFolder;
    return book;
}

AddressBook AddressBook::cardDav(const QUrl &url)
{
    AddressBook book;
    // The account's id is kept with the URL because holds() builds contact URIs from it and the
    // edit jobs run under it. A URL that belongs to no account yields a default-constructed book.
    book.m_accountId = CardDavAccounts::accountOfAddressBook(url);
    if (book.m_accountId.isEmpty())
        return {};
    book.m_kind = Kind::CardDav;
    book.m_url = url;
    return book;
}

// The vCard folder is tried first, then the accounts. On failure the returned book is
// default-constructed and the reason is in \a error.
AddressBook AddressBook::named(const QString &name, QString *error)
{
    const QString folder = DataFolder::cardsFolder();
    const QString asPath = name.startsWith(s_vcardScheme) ? name.mid(s_vcardScheme.size()) : name;
    // cleanPath() resolves ".." so that a path cannot climb out of the folder and still match. The
    // character after the prefix must be a slash: with the folder "/data/cards", "/data/cards/own"
    // is inside but "/data/cards2" is not.
    const bool inFolder = QDir::isAbsolutePath(asPath) && QDir::cleanPath(asPath + QLatin1Char('/')).startsWith(folder)
        && (asPath.size() == folder.size() || asPath.at(folder.size()) == QLatin1Char('/'));
    if (name == QLatin1String("vcard") || inFolder) {
        // The source writes new cards into one folder of its own; any of its folders names it.
        const QString own = QDir::cleanPath(folder + QLatin1String("/own"));
        const QString given = QDir::cleanPath(asPath);
        // Naming another subfolder is accepted, but the user is told that the card will land
        // elsewhere.
        if (inFolder && given != folder && given != own)
            Output::status(QStringLiteral("amicor-people: the vCard source puts new cards into \"%1\"").arg(own));
        return vcardFolder();
    }
    if (name.startsWith(s_vcardScheme)) {
        *error = QStringLiteral("\"%1\" is outside the vCard folder \"%2\"").arg(name, folder);
        return {};
    }
    const QUrl url = cardDavBookNamed(name, error);
    return url.isEmpty() ? AddressBook() : cardDav(url);
}

AddressBook AddressBook::forNewContacts()
{
    const QList<CardDavAccount> accounts = CardDavAccounts::accounts();
    // The first account with a default book wins, so the order of the accounts matters.
    for (const CardDavAccount &account : accounts) {
        if (!account.defaultAddressBook().isEmpty())
            return cardDav(account.defaultAddressBook());
    }
    return vcardFolder();
}

AddressBook AddressBook::ofContact(const QString &contactUri)
{
    if (contactUri.startsWith(s_vcardScheme))
        return vcardFolder();
    if (!CardDavCommands::isCardDavUri(contactUri))
        return {};
    // The first segment after the scheme is the account's id. Only that account's books are tried,
    // and a contact in none of them gives a default-constructed book.
    const CardDavAccount account = CardDavAccounts::account(contactUri.mid(s_cardDavScheme.size()).section(QLatin1Char('/'), 0, 0));
    const QList<QUrl> books = account.addressBooks();
    for (const QUrl &url : books) {
        AddressBook book = cardDav(url);
        if (book.holds(contactUri))
            return book;
    }
    return {};
}

QString AddressBook::name() const
{
    // There is no default label, so a compiler can warn here when a new Kind is added.
    switch (m_kind) {
    case Kind::Invalid:
        break;
    case Kind::VCardFolder:
        return QStringLiteral("the vCard folder");
    case Kind::CardDav:
        return m_url.toString();
    }
    return {};
}

bool AddressBook::holds(const QString &contactUri) const
{
    switch (m_kind) {
    case Kind::Invalid:
        break;
    case Kind::VCardFolder:
        return contactUri.startsWith(s_vcardScheme);
    case Kind::CardDav:
        // The folders must be equal, not just share a prefix: a card in "/books/work/sub/" is not
        // held by "/books/work/". The path is taken fully encoded because folderOf() decodes once;
        // an already decoded path would be decoded twice.
        return folderOf(contactUri) == folderOf(s_cardDavScheme + m_accountId + withSlash(m_url.path(QUrl::FullyEncoded)));
    }
    return false;
}

QSet<QString> AddressBook::uids() const
{
    QSet<QString> found;
    BasePersonsDataSource *source = PersonPluginManager::dataSource(m_kind == Kind::CardDav ? QStringLiteral("carddav") : QStringLiteral("vcard"));
    if (!source)
        return found;
    // The monitor covers the whole source, with the cards of other books too, hence the filter by
    // holds(). An invalid book also gets here through the vCard source, but holds nothing and so
    // returns an empty set.
    const QMap<QString, AbstractContact::Ptr> contacts = source->allContactsMonitor()->contacts();
    for (auto it = contacts.cbegin(); it != contacts.cend(); ++it) {
        if (!holds(it.key()))
            continue;
        const QString uid = uidOfCard(it.value()->propertyValue(AbstractContact::VCardTextProperty).toByteArray());
        // Cards without a UID are left out and equal UIDs collapse, so the set can be smaller than
        // the book.
        if (!uid.isEmpty())
            found.insert(uid);
    }
    return found;
}

AddressBook::Written AddressBook::add(PeopleTool &tool, const QByteArray &vcard) const
{
    Written written;
    if (m_kind == Kind::CardDav) {
        const CardDavCommands::Outcome outcome = CardDavCommands::run(CardDavEditJob::addCard(vcard, m_url), m_accountId);
        written.failure = outcome.failure;
        written.uri = outcome.uri;
    } else if (m_kind == Kind::VCardFolder) {
        BasePersonsDataSourceV2 *source = vcardSource();
        if (!source)
            return {QString(), QStringLiteral("the vCard source is not installed")};
        // The source names the new file: it is found by its text when the source reads it back.
        const QSharedPointer<AllContactsMonitor> monitor = source->allContactsMonitor();
        // Surrounding whitespace is ignored on both sides, so a different line end at the end of
        // the file does not hide the card.
        const QByteArray wanted = vcard.trimmed();
        // Connected before addContact(), so that a signal sent during that call is not missed. The
        // first card with the same text is taken.
        const QMetaObject::Connection finding = QObject::connect(monitor.data(), &AllContactsMonitor::contactAdded, &tool,
                                                                 [&](const QString &uri, const AbstractContact::Ptr &contact) {
            if (written.uri.isEmpty() && contact->propertyValue(AbstractContact::VCardTextProperty).toByteArray().trimmed() == wanted)
                written.uri = uri;
        });
        // The wait starts only once the source has accepted the card, and ends when the handler
        // above has filled in the URI or the time is up.
        if (!source->addContact({{AbstractContact::VCardProperty, vcard}}))
            written.failure = QStringLiteral("the vCard source could not write it (see --verbose)");
        else if (!waitFor(monitor.data(), &AllContactsMonitor::contactAdded, s_changeTimeoutMs, [&] { return !written.uri.isEmpty(); }))
            written.failure = QStringLiteral("the new card did not appear within %1 s").arg(s_changeTimeoutMs / 1000);
        // The handler refers to locals of this function but is bound to the tool, which outlives
        // them; left connected, it would write to dead variables at the next added contact.
        QObject::disconnect(finding);
    } else {
        written.failure = QStringLiteral("there is no such address book");
    }
    // A failure is never returned together with a URI, so callers can test either field.
    if (!written.failure.isEmpty())
        written.uri.clear();
    // Also done after a failure, since a card that missed the time limit may still have been
    // written.
    tool.refreshContactUris();
    return written;
}

// Returns an empty string on success and the reason otherwise. The test with holds() comes first,
// so a contact of another book is refused before anything is deleted, and an invalid book refuses
// every contact.
QString AddressBook::remove(const QString &contactUri) const
{
    if (!holds(contactUri))
        return QStringLiteral("it is no card of %1").arg(name());
    if (m_kind == Kind::CardDav)
        return CardDavCommands::run(CardDavEditJob::removeCard(contactUri), m_accountId).failure;
    BasePersonsDataSourceV2 *source = vcardSource();
    return source && source->deleteContact(contactUri) ? QString() : QStringLiteral("the vCard source could not delete it (see --verbose)");
}

namespace
{
// The extent of the UID property of \a vcard, folded lines included; begin -1 when it has none.
QPair<qsizetype, qsizetype> uidLine(const QByteArray &vcard)
{
    // Accepts a group prefix and parameters in any case, as in "item1.uid;VALUE=text:abc". The
    // character required after UID keeps longer names such as "UIDX:" out, and folded lines start
    // with a blank, so they cannot match.
    static const QRegularExpression uid(QStringLiteral("^(?:[A-Za-z0-9-]+\\.)?UID[;:]"),
                                        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    // Latin-1 maps each byte to one character. Decoded as UTF-8, a two-byte letter before the UID
    // would shift the offsets used on the byte array.
    const QString text = QString::fromLatin1(vcard); // byte offsets stay offsets
    const QRegularExpressionMatch match = uid.match(text);
    if (!match.hasMatch())
        return {-1, -1};
    // Goes on past each newline while the next line starts with a space or tab. For "UID:ab\r\n
    // c\r\nFN:X" the end moves to 8, where a space follows, then to 12, where "F" stops it. A last
    // line without a newline ends at the card's size.
    qsizetype end = match.capturedStart();
    do {
        end = vcard.indexOf('\n', end);
        end = end < 0 ? vcard.size() : end + 1;
    } while (end < vcard.size() && (vcard.at(end) == ' ' || vcard.at(end) == '\t'));
    return {match.capturedStart(), end};
}
} // namespace

QString uidOfCard(const QByteArray &vcard)
{
    const auto [begin, end] = uidLine(vcard);
    if (begin < 0)
        return {};
    QByteArray line = vcard.mid(begin, end - begin);
    // The CRLF forms go first; replacing "\n " earlier would leave a stray carriage return inside
    // the value. "UID:ab\r\n c\r\n" becomes "UID:abc\r\n", which yields "abc".
    line.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "").replace("\n\t", "");
    // Cuts at the first colon only, so the colons in a value such as "urn:uuid:1" are kept.
    return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
}

QByteArray withUid(const QByteArray &vcard, const QString &uid)
{
    // The new line follows the card's own line ends, so that the result does not mix two styles.
    const QByteArray newline = vcard.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    const QByteArray line = "UID:" + uid.toUtf8() + newline;
    QByteArray result = vcard;
    const auto [begin, end] = uidLine(vcard);
    // The extent includes parameters, folded lines and the final newline, so the old property goes
    // completely and the new line has to bring its own newline.
    if (begin >= 0)
        return result.replace(begin, end - begin, line);
    // None yet: after BEGIN:VCARD and VERSION, where readers look first.
    qsizetype at = result.indexOf('\n') + 1;
    // In "BEGIN:VCARD\nVERSION:3.0\n" the first position is 12, where the eight characters of
    // "VERSION:" are found, and the UID goes in at 24. Without VERSION there it stays at 12.
    if (result.mid(at, 8).toUpper() == "VERSION:")
        at = result.indexOf('\n', at) + 1;
    return result.insert(at, line);
}
