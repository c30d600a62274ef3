// SPDX-License-Identifier: LGPL-2.1-or-later
// Offers a "Send e-mail" action per e-mail address of a person and a call action per
// phone number, handing a mailto: or tel: URL to the desktop's handler when triggered.

#include <abstractcontact.h>
#include <abstractpersonaction.h>
#include <personactions.h>
#include <persondata.h>
#include <vxtranslatabletext.h>
#include <vxpluginfactory.h>

#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtGui/QIcon>

using namespace Amicor;

namespace
{

// Each value once, in first-seen order, without blanks around it and without empty ones.
QStringList distinctTexts(const QVariantList &values)
{
    QStringList texts;
    QSet<QString> seen;
    for (const QVariant &value : values) {
        QString text = value.toString().trimmed();
        if (text.isEmpty() || seen.contains(text))
            continue;
        seen.insert(text);
        texts.append(std::move(text));
    }
    return texts;
}

QStringList emailAddresses(const PersonData &person)
{
    QStringList addresses = person.allEmails();
    if (addresses.isEmpty())
        addresses.append(person.email());
    return distinctTexts(QVariant(addresses).toList());
}

QStringList phoneNumbers(const PersonData &person)
{
    QVariantList numbers = person.contactCustomProperty(AbstractContact::AllPhoneNumbersProperty).toList();
    if (numbers.isEmpty())
        numbers.append(person.contactCustomProperty(AbstractContact::PhoneNumberProperty));
    return distinctTexts(numbers);
}

/*
    The address or number becomes the URL's path as decoded text, so QUrl percent-encodes
    whatever would change the URL's meaning ("?", "#", "%", blanks): a contact's data can
    never add headers, a body or another target to the URL.
*/
QUrl actionUrl(const QString &scheme, const QString &target)
{
    QUrl url;
    url.setScheme(scheme);
    url.setPath(target, QUrl::DecodedMode);
    return url;
}

// Phone numbers are stored as people write them; tel: URLs take no blanks (RFC 3966).
QString dialString(const QString &number)
{
    QString digits;
    digits.reserve(number.size());
    for (const QChar c : number) {
        if (!c.isSpace())
            digits.append(c);
    }
    return digits;
}

QAction *makeAction(const QString &iconName, const QString &text, const QString &toolTip, const QUrl &url,
                    ActionType type, QObject *parent)
{
    auto *action = new QAction(QIcon::fromTheme(iconName), text, parent);
    action->setToolTip(toolTip);
    action->setData(url);
    action->setProperty("actionType", QVariant::fromValue(type));
    // Whoever triggered the action reads "failure" right after: empty when a handler took the URL.
    QObject::connect(action, &QAction::triggered, action, [action, url] {
        const bool opened = QDesktopServices::openUrl(url);
        action->setProperty("failure", opened ? QString()
                                              : vxTranslatableInContext("amicor6", "@info", "No application is set up to open %1 links.")
                                                    .subs(url.scheme())
                                                    .toString());
    });
    return action;
}

} // namespace

class ContactActions : public AbstractPersonAction
{
    Q_OBJECT
public:
    explicit ContactActions(QObject *parent)
        : AbstractPersonAction(parent)
    {
    }

    QList<QAction *> makeActions(const PersonData &person, QObject *parent) override
    {
        QList<QAction *> actions;
        const QStringList addresses = emailAddresses(person);
        for (const QString &address : addresses) {
            const QUrl url = actionUrl(QStringLiteral("mailto"), address);
            if (!url.isValid())
                continue;
            actions.append(makeAction(QStringLiteral("mail-message-new"),
                                      vxTranslatableInContext("amicor6", "@action", "Send e-mail").toString(),
                                      vxTranslatableInContext("amicor6", "@info:tooltip", "Write an e-mail to %1").subs(address).toString(),
                                      url, SendEmailAction, parent));
        }
        const QStringList numbers = phoneNumbers(person);
        for (const QString &number : numbers) {
            const QUrl url = actionUrl(QStringLiteral("tel"), dialString(number));
            if (!url.isValid())
                continue;
            actions.append(makeAction(QStringLiteral("call-start"),
                                      vxTranslatableInContext("amicor6", "@action", "Call %1").subs(number).toString(),
                                      vxTranslatableInContext("amicor6", "@info:tooltip", "Call %1").subs(number).toString(),
                                      url, AudioCallAction, parent));
        }
        return actions;
    }
};

VX_DECLARE_PLUGIN(ContactActions_factory, "contactactions.json", registerPlugin<ContactActions, Amicor::AbstractPersonAction>();)

#include "contactactions.moc"
