// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavmultistatus_p.h"

#include <QtCore/QXmlStreamReader>

namespace
{
// Turns a WebDAV multi-status body into a CardDavMultiStatus while its pieces arrive. addData()
// feeds the XML reader and read() pulls tokens from it: open() pushes what an element means onto
// path, characters() gathers text, and close() pops the element and stores its value. Values move
// from propstat to response to result as those elements close. One text buffer is enough, because
// no element that collects text has a child that does. finish() gives the result, or just an error
// when the root element never closed.
const QString davNs = QStringLiteral("DAV:");
const QString cardDavNs = QStringLiteral("urn:ietf:params:xml:ns:carddav");

// An href, an ETag, a status line or a name longer than this is no honest server's.
constexpr qsizetype shortTextLimit = 8192;

// What an open element means here; Skipped covers everything not read, with its subtree.
enum class Element {
    Document,
    Multistatus,
    SyncToken,
    Response,
    ResponseHref,
    ResponseStatus,
    Propstat,
    PropstatStatus,
    Prop,
    Etag,
    AddressData,
    ResourceType,
    Principal,
    HomeSet,
    PrincipalHref,
    HomeSetHref,
    DisplayName,
    Skipped,
};

// Names the elements whose text becomes a value; characters elsewhere, such as white space between
// tags, are dropped. An element given a value in close() must be listed here too, or its value is
// always empty.
bool collectsText(Element element)
{
    switch (element) {
    case Element::SyncToken:
    case Element::ResponseHref:
    case Element::ResponseStatus:
    case Element::PropstatStatus:
    case Element::Etag:
    case Element::AddressData:
    case Element::PrincipalHref:
    case Element::HomeSetHref:
    case Element::DisplayName:
        return true;
    default:
        return false;
    }
}

// "HTTP/1.1 404 Not Found" -> 404; 0 for anything else.
int statusCode(const QString &line)
{
    // simplified() also folds line breaks, so a status line wrapped or indented by the server
    // still splits into version, code and reason. toInt() gives 0 when the second word is no
    // number.
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}
}

class CardDavMultiStatusReaderPrivate
{
public:
    explicit CardDavMultiStatusReaderPrivate(qsizetype cardLimit)
        : cardLimit(cardLimit)
    {
    }

    // Gives the start tag at the reader's position its meaning under parent, so one tag can mean
    // different things: an href is the response's own address under Response, but a principal's
    // under Principal. Namespaces are compared by URI, so the prefix a server picks does not
    // matter. Besides returning the meaning, it may mark propstat as an address book.
    Element childOf(Element parent)
    {
        const auto name = xml.name();
        const bool dav = xml.namespaceUri() == davNs;
        const bool cardDav = xml.namespaceUri() == cardDavNs;
        switch (parent) {
        case Element::Document:
            return dav && name == QLatin1String("multistatus") ? Element::Multistatus : Element::Skipped;
        case Element::Multistatus:
            if (dav && name == QLatin1String("response"))
                return Element::Response;
            if (dav && name == QLatin1String("sync-token"))
                return Element::SyncToken;
            break;
        case Element::Response:
            // The first href with text names the response; later ones are skipped.
            if (dav && name == QLatin1String("href") && response.href.isEmpty())
                return Element::ResponseHref;
            if (dav && name == QLatin1String("status"))
                return Element::ResponseStatus;
            if (dav && name == QLatin1String("propstat"))
                return Element::Propstat;
            break;
        case Element::Propstat:
            if (dav && name == QLatin1String("prop"))
                return Element::Prop;
            if (dav && name == QLatin1String("status"))
                return Element::PropstatStatus;
            break;
        case Element::Prop:
            if (dav && name == QLatin1String("getetag"))
                return Element::Etag;
            if (cardDav && name == QLatin1String("address-data"))
                return Element::AddressData;
            if (dav && name == QLatin1String("resourcetype"))
                return Element::ResourceType;
            if (dav && name == QLatin1String("current-user-principal"))
                return Element::Principal;
            if (cardDav && name == QLatin1String("addressbook-home-set"))
                return Element::HomeSet;
            if (dav && name == QLatin1String("displayname"))
                return Element::DisplayName;
            break;
        case Element::ResourceType:
            // This element's presence is the whole value, so the flag is set here and the element
            // itself is then skipped like an unknown one.
            if (cardDav && name == QLatin1String("addressbook"))
                propstat.isAddressBook = true;
            break;
        case Element::Principal:
            if (dav && name == QLatin1String("href"))
                return Element::PrincipalHref;
            break;
        case Element::HomeSet:
            if (dav && name == QLatin1String("href"))
                return Element::HomeSetHref;
            break;
        default:
            break;
        }
        return Element::Skipped;
    }

    void open()
    {
        // The path is empty only before the root opens, because reading stops once the root has
        // closed.
        const Element parent = path.isEmpty() ? Element::Document : path.constLast();
        // Below a skipped element everything is skipped: only the depth is counted.
        if (parent == Element::Skipped) {
            ++skippedDepth;
            return;
        }
        const Element element = childOf(parent);
        // Any other root, for example an html element, ends the reading: the raised error stops
        // read(), and finish() passes its text on.
        if (parent == Element::Document && element != Element::Multistatus) {
            xml.raiseError(QStringLiteral("no multistatus element"));
            return;
        }
        if (element == Element::Skipped)
            skippedDepth = 1;
        if (element == Element::Response)
            response = CardDavResponse();
        // Each propstat starts blank, so values or a status from an earlier one, perhaps a 404,
        // cannot leak into it.
        if (element == Element::Propstat) {
            propstat = CardDavResponse();
            propstatStatus = 0;
        }
        if (collectsText(element)) {
            text.clear();
            textTooLong = false;
        }
        path.append(element);
    }

    void characters()
    {
        if (path.isEmpty() || !collectsText(path.constLast()) || textTooLong)
            return;
        const qsizetype limit = path.constLast() == Element::AddressData ? cardLimit : shortTextLimit;
        // Checked before appending, so the buffer never grows past the limit: with a limit of 10
        // and 8 characters held, 3 more make 11 and the whole text is dropped. Sizes count UTF-16
        // units, not bytes. A negative limit, possible only for cards, turns the check off.
        if (limit >= 0 && text.size() + xml.text().size() > limit) {
            textTooLong = true;
            text = QString(); // the memory goes back at once
            return;
        }
        // One element's text can come in several tokens, as when it spans two pieces of the body,
        // so it is appended rather than set.
        text += xml.text();
    }

    void close()
    {
        if (path.isEmpty())
            return;
        // Only the end of the topmost skipped element pops the path. For an unknown a holding b,
        // the depth goes 1, 2, then 1 at the end of b, which returns here, and 0 at the end of a,
        // which goes on to takeLast().
        if (path.constLast() == Element::Skipped && --skippedDepth > 0)
            return;
        const Element element = path.takeLast();
        // An oversized value reads as empty; only for address data is the cause recorded as well.
        const QString value = textTooLong ? QString() : text;
        text.clear();
        switch (element) {
        case Element::SyncToken:
            result.syncToken = value.trimmed();
            break;
        case Element::ResponseHref:
            response.href = value.trimmed();
            break;
        case Element::ResponseStatus:
            response.status = statusCode(value);
            break;
        case Element::PropstatStatus:
            propstatStatus = statusCode(value);
            break;
        case Element::Etag:
            propstat.etag = value.trimmed();
            break;
        case Element::AddressData:
            propstat.addressData = value.toUtf8();
            // Tells a card that came empty or was dropped for its size from a response that had no
            // address data at all.
            propstat.hasAddressData = true;
            propstat.addressDataTooLarge = textTooLong;
            break;
        case Element::PrincipalHref:
            if (!value.trimmed().isEmpty())
                propstat.principalHrefs.append(value.trimmed());
            break;
        case Element::HomeSetHref:
            if (!value.trimmed().isEmpty())
                propstat.homeSetHrefs.append(value.trimmed());
            break;
        case Element::DisplayName:
            propstat.displayName = value.trimmed();
            break;
        case Element::Propstat:
            takePropstat();
            break;
        case Element::Response:
            result.responses.append(std::move(response));
            response = CardDavResponse();
            break;
        case Element::Multistatus:
            // The answer is whole; whatever a server sends after it is not read.
            rootClosed = true;
            break;
        default:
            break;
        }
        // Reset only after the switch, since the AddressData case still reads it.
        textTooLong = false;
    }

    // The status may follow the prop, so a propstat's properties are taken at its end.
    void takePropstat()
    {
        // A propstat without a readable status keeps 0 and is dropped here as well.
        if (propstatStatus < 200 || propstatStatus > 299)
            return; // the properties the server does not have
        // A response may have several successful propstats. A later non-empty ETag or name
        // replaces the earlier one, the href lists add up, and the address book flag stays set
        // once it is true.
        if (!propstat.etag.isEmpty())
            response.etag = propstat.etag;
        if (propstat.hasAddressData) {
            response.addressData = std::move(propstat.addressData);
            response.hasAddressData = true;
            response.addressDataTooLarge = propstat.addressDataTooLarge;
        }
        response.isAddressBook = response.isAddressBook || propstat.isAddressBook;
        response.principalHrefs += propstat.principalHrefs;
        response.homeSetHrefs += propstat.homeSetHrefs;
        if (!propstat.displayName.isEmpty())
            response.displayName = propstat.displayName;
    }

    // Reads what was given; a premature end only means that the next piece is still to come.
    void read()
    {
        // After a premature end, readNext() picks up where it stopped if data was added; with
        // nothing new it raises the same error again and the loop returns. Every other error is
        // final.
        while (!rootClosed && (!xml.hasError() || xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (xml.hasError())
                return;
            switch (token) {
            case QXmlStreamReader::StartElement:
                open();
                break;
            case QXmlStreamReader::EndElement:
                close();
                break;
            case QXmlStreamReader::Characters:
                characters();
                break;
            case QXmlStreamReader::DTD:
                // No server needs one; refusing it leaves no room for entity expansion at all.
                xml.raiseError(QStringLiteral("the answer declares a document type"));
                break;
            default:
                break;
            }
        }
    }

    qsizetype cardLimit;
    QXmlStreamReader xml;
    //! The elements open at the reader's position; a skipped subtree is one entry.
    QList<Element> path;
    // Counts the open elements of the subtree being skipped, its topmost included; 0 when nothing
    // is skipped.
    int skippedDepth = 0;
    // Only chooses between the two messages for an unfinished answer in finish().
    bool gotData = false;
    bool rootClosed = false;
    QString text;
    bool textTooLong = false;
    CardDavResponse response;
    // Holds the properties of the open propstat until its status is known; its href and status
    // members stay unused.
    CardDavResponse propstat;
    int propstatStatus = 0;
    CardDavMultiStatus result;
};

CardDavMultiStatusReader::CardDavMultiStatusReader(qsizetype cardLimit)
    : d(new CardDavMultiStatusReaderPrivate(cardLimit))
{
}

CardDavMultiStatusReader::~CardDavMultiStatusReader() = default;

void CardDavMultiStatusReader::addData(const QByteArray &data)
{
    if (d->rootClosed || (d->xml.hasError() && d->xml.error() != QXmlStreamReader::PrematureEndOfDocumentError))
        return; // the answer is over, or lost already: the rest is not read
    d->gotData = d->gotData || !data.isEmpty();
    d->xml.addData(data);
    d->read();
}

CardDavMultiStatus CardDavMultiStatusReader::finish()
{
    d->read();
    CardDavMultiStatus result = std::move(d->result);
    d->result = CardDavMultiStatus();
    // The closed root alone decides success: a body cut off before it fails even if many responses
    // were complete.
    if (d->rootClosed) {
        result.ok = true;
        return result;
    }
    if (d->xml.hasError() && d->xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        result.error = d->xml.errorString();
    else
        result.error = d->gotData ? QStringLiteral("the answer ends early") : QStringLiteral("the answer is empty");
    // Responses read before the failure are dropped, so that a partial list cannot pass for a
    // whole one.
    result.responses.clear();
    result.syncToken.clear();
    return result;
}

CardDavMultiStatus CardDavMultiStatus::parse(const QByteArray &body, qsizetype cardLimit)
{
    CardDavMultiStatusReader reader(cardLimit);
    reader.addData(body);
    return reader.finish();
}
