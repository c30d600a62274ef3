// SPDX-License-Identifier: LGPL-2.1-or-later
#include "apptranslations.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

void installAppTranslations()
{
    const auto install = [](const QLocale &locale, const QString &name, const QString &folder) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(locale, name, QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
        delete translator; // English, or a language without a catalogue
        return false;
    };
    install(QLocale(), QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The English catalogue holds the plural forms ("1 person", "2 persons"): the fallback
    // for every language without a catalogue of its own.
    const QString folder = QStringLiteral(":/org.vantor.amicor/translations");
    if (!install(QLocale(), QStringLiteral("amicor-people-app"), folder))
        install(QLocale(QLocale::English), QStringLiteral("amicor-people-app"), folder);
}
