// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavmultistatus_p.h"

#include <QtCore/QXmlStreamReader>

namespace
{
// Turns a WebDAV multi-status body into plain structs in one forward pass. parse() checks the root
// and hands each response to readResponse(), which passes its propstats to readPropstat() and
// their properties to readProp(). All share one QXmlStreamReader, so every reader has to consume
// exactly the element it was called on, or its caller would lose its place in the tree. An XML
// error makes the nested loops end one after another, and parse() checks for it last.
const QString davNs = QStringLiteral("DAV:");
const QString cardDavNs = QStringLiteral("urn:ietf:params:xml:ns:carddav");

// Compares the namespace, not the prefix: "d:href" and "D:href" are the same element when both
// prefixes stand for "DAV:".
bool is(const QXmlStreamReader &xml, const QString &ns, QLatin1String name)
{
    return xml.namespaceUri() == ns && xml.name() == name;
}

// "HTTP/1.1 404 Not Found" -> 404; 0 for anything else.
int statusCode(const QString &line)
{
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    // A line of one word, or one whose second word is no number, gives 0.
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}

// The <href> children of the current element, which is consumed.
QStringList hrefsIn(QXmlStreamReader &xml)
{
    QStringList hrefs;
    // Returns false at the end tag of the current element, provided that each child was read or
    // skipped to its own end.
    while (xml.readNextStartElement()) {
        if (is(xml, davNs, QLatin1String("href")))
            hrefs.append(xml.readElementText().trimmed());
        else
            xml.skipCurrentElement();
    }
    return hrefs;
}

void readProp(QXmlStreamReader &xml, CardDavResponse &into)
{
    while (xml.readNextStartElement()) {
        if (is(xml, davNs, QLatin1String("getetag"))) {
            into.etag = xml.readElementText().trimmed();
        } else if (is(xml, cardDavNs, QLatin1String("address-data"))) {
            into.addressData = xml.readElementText().toUtf8();
            // Set apart from the text, so that an empty address-data element differs from one that
            // never came.
            into.hasAddressData = true;
        } else if (is(xml, davNs, QLatin1String("resourcetype"))) {
            while (xml.readNextStartElement()) {
                if (is(xml, cardDavNs, QLatin1String("addressbook")))
                    into.isAddressBook = true;
                // Runs for the matched element too, as nothing else consumes it.
                xml.skipCurrentElement();
            }
        } else if (is(xml, davNs, QLatin1String("current-user-principal"))) {
            into.principalHrefs = hrefsIn(xml);
        } else if (is(xml, cardDavNs, QLatin1String("addressbook-home-set"))) {
            into.homeSetHrefs = hrefsIn(xml);
        } else if (is(xml, davNs, QLatin1String("displayname"))) {
            into.displayName = xml.readElementText().trimmed();
        } else {
            xml.skipCurrentElement();
        }
    }
}

void readPropstat(QXmlStreamReader &xml, CardDavResponse &into)
{
    // The status may follow the prop, so the properties are read aside first.
    CardDavResponse read;
    // Stays 0 when the propstat has no status, and its properties are then dropped like those of a
    // 404.
    int status = 0;
    while (xml.readNextStartElement()) {
        if (is(xml, davNs, QLatin1String("prop")))
            readProp(xml, read);
        else if (is(xml, davNs, QLatin1String("status")))
            status = statusCode(xml.readElementText());
        else
            xml.skipCurrentElement();
    }
    if (status < 200 || status > 299)
        return; // the properties the server does not have
    // A response can hold several propstats, so each adds to what earlier ones gave: an empty
    // value here does not erase an etag already taken.
    if (!read.etag.isEmpty())
        into.etag = read.etag;
    if (read.hasAddressData) {
        into.addressData = read.addressData;
        into.hasAddressData = true;
    }
    into.isAddressBook = into.isAddressBook || read.isAddressBook;
    into.principalHrefs += read.principalHrefs;
    into.homeSetHrefs += read.homeSetHrefs;
    if (!read.displayName.isEmpty())
        into.displayName = read.displayName;
}

CardDavResponse readResponse(QXmlStreamReader &xml)
{
    CardDavResponse response;
    while (xml.readNextStartElement()) {
        // Only the first href with text names the response; a later one falls through to the
        // skipping branch.
        if (is(xml, davNs, QLatin1String("href")) && response.href.isEmpty())
            response.href = xml.readElementText().trimmed();
        else if (is(xml, davNs, QLatin1String("status")))
            response.status = statusCode(xml.readElementText());
        else if (is(xml, davNs, QLatin1String("propstat")))
            readPropstat(xml, response);
        else
            xml.skipCurrentElement();
    }
    return response;
}
}

CardDavMultiStatus CardDavMultiStatus::parse(const QByteArray &body)
{
    CardDavMultiStatus result;
    QXmlStreamReader xml(body);
    // False for broken or empty input as well as for another root; hasError() tells which message
    // fits.
    if (!xml.readNextStartElement() || !is(xml, davNs, QLatin1String("multistatus"))) {
        result.error = xml.hasError() ? xml.errorString() : QStringLiteral("no multistatus element");
        return result;
    }
    while (xml.readNextStartElement()) {
        if (is(xml, davNs, QLatin1String("response")))
            result.responses.append(readResponse(xml));
        else if (is(xml, davNs, QLatin1String("sync-token")))
            result.syncToken = xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    // The loop ends alike at the closing tag and at an error. The responses of a cut-off body are
    // cleared, so that a partial list is not taken for the whole.
    if (xml.hasError()) {
        result.error = xml.errorString();
        result.responses.clear();
        return result;
    }
    result.ok = true;
    return result;
}
