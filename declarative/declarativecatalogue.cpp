// SPDX-License-Identifier: LGPL-2.1-or-later
// The module's catalogue (embedded at build time) for the languages of the system locale:
// for the module's own texts, and behind the "amicor6" domain for the texts of the core
// and the actions plug-in that a QML user interface shows.
#include "declarativecatalogue_p.h"

#include "amicordeclarative_debug_p.h"

#include <vxtranslatabletext.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

// The reasons of a match (Duplicates) and the actions' texts (PersonActions), written by
// the core and the actions plug-in in the "amicor6" domain: listed for lupdate.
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

void installDeclarativeCatalogue()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    // English is the language of the texts themselves: nothing to load for it.
    if (!translator->load(QLocale(), QStringLiteral("amicordeclarative"), QStringLiteral("_"),
                          QStringLiteral(":/org.vantor.amicor/translations"))) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    VxTranslations::installTranslator(QStringLiteral("amicor6"), translator);
    qCDebug(lcPeopleDeclarative) << "loaded the catalogue" << translator->filePath();
}
