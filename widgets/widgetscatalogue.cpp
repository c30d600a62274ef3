// SPDX-License-Identifier: LGPL-2.1-or-later
// Puts the library's own catalogue (embedded at build time) behind the "amicor6" domain,
// for the languages of the system locale, as soon as the application exists.
#include "amicorwidgets_debug_p.h"

#include <vxtranslatabletext.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

// Texts that the core library and the actions plug-in write in the "amicor6" domain and
// that the widgets show (the reasons of a match, the action buttons and their failures): listed for lupdate,
// so that this catalogue carries them too.
[[maybe_unused]] static const char *const shownForeignTexts[] = {
    QT_TRANSLATE_NOOP("@title:column", "Name"),
    QT_TRANSLATE_NOOP("@title:column", "E-mail"),
    QT_TRANSLATE_NOOP("@title:column", "Phone"),
    QT_TRANSLATE_NOOP("@title:column", "Similar name"),
    QT_TRANSLATE_NOOP("@title:column", "Nickname"),
    QT_TRANSLATE_NOOP("@title:column", "compatible names"),
    QT_TRANSLATE_NOOP("@action", "Send e-mail"),
    QT_TRANSLATE_NOOP("@action", "Call %1"),
    QT_TRANSLATE_NOOP("@info:tooltip", "Write an e-mail to %1"),
    QT_TRANSLATE_NOOP("@info:tooltip", "Call %1"),
    QT_TRANSLATE_NOOP("@info", "No application is set up to open %1 links."),
};

static void installWidgetsCatalogue()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    // English is the language of the texts themselves: nothing to load for it.
    if (translator->load(QLocale(), QStringLiteral("amicorwidgets"), QStringLiteral("_"),
                         QStringLiteral(":/org.vantor.amicor/translations"))) {
        VxTranslations::installTranslator(QStringLiteral("amicor6"), translator);
        qCDebug(lcPeopleWidgets) << "loaded the catalogue" << translator->filePath();
    } else {
        delete translator;
    }
}
Q_COREAPP_STARTUP_FUNCTION(installWidgetsCatalogue)
