// SPDX-License-Identifier: LGPL-2.1-or-later
// Puts the library's own catalogue (embedded at build time) behind the "amicor6" domain,
// for the languages of the system locale, as soon as the application exists.
#include "amicorwidgets_debug_p.h"

#include <vxtranslatabletext.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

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
