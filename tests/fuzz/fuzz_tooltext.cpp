// SPDX-License-Identifier: LGPL-2.1-or-later
// libFuzzer target for what amicor-people reads from users and mails, and what it writes
// of card data: the input is a search term, the editor's card form and a mail header.
// Aborts when a term does not find the name it was cut from, when a form that parses
// does not come back the same once written, when escaped text still holds a control
// character, or when the JSON of a value does not read back as the value.
#include "cardtemplate.h"
#include "mailsender.h"
#include "output.h"

#include <personsearch.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", what, qUtf8Printable(text));
    std::abort();
}

void checkSearch(const QString &text)
{
    const Amicor::PersonSearch search(text, QStringLiteral("DE"));
    if (!search.isEmpty() && !search.matches(text, {}, {}))
        fail("a term does not find itself as a name", text);
    if (search.isNumber() && !search.matches(QString(), {}, {text}))
        fail("a number does not find itself", text);
}

void checkCardForm(const QString &text)
{
    Amicor::ContactCard card;
    QString error;
    if (!CardTemplate::read(text, &card, &error)) {
        if (error.isEmpty())
            fail("a refused form gives no reason", text);
        return;
    }
    const QString written = CardTemplate::write(card);
    Amicor::ContactCard again;
    if (!CardTemplate::read(written, &again, &error))
        fail("the written form does not parse", written + QLatin1String("\n-> ") + error);
    if (CardTemplate::write(again) != written)
        fail("the form changes when read again", written + QLatin1String("\n-> ") + CardTemplate::write(again));
}

void checkEscapes(const QString &text)
{
    for (const QChar c : Output::escaped(text)) {
        if (c.category() == QChar::Other_Control || Output::isUnsafeCharacter(c.unicode()))
            fail("escaped text holds a control character", text);
    }
    const QByteArray json = Output::jsonText(QJsonDocument(QJsonArray{text}), QJsonDocument::Compact);
    for (qsizetype i = 0; i + 1 < json.size(); ++i) {
        if (uchar(json.at(i)) == 0xc2 && uchar(json.at(i + 1)) >= 0x80 && uchar(json.at(i + 1)) <= 0x9f)
            fail("JSON holds a raw C1 control", text);
    }
    // Qt's JSON reader drops a U+FEFF inside a string, which other readers keep: such a
    // text can't be read back here to be compared.
    if (!text.contains(QChar(0xfeff))
        && QJsonDocument::fromJson(json).array().at(0).toString() != QJsonDocument(QJsonArray{text}).array().at(0).toString())
        fail("the escaped JSON reads back as another text", text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    checkSearch(text);
    checkCardForm(text);
    checkEscapes(text);
    const MailSender sender = MailSender::of(bytes);
    if (!sender.address.isEmpty() && !sender.address.contains(u'@'))
        fail("a sender address without '@'", sender.address);
    return 0;
}
