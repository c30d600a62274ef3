// SPDX-License-Identifier: LGPL-2.1-or-later
// The QML people app: every person of every contact source, searchable, with the
// details and the actions of the selected one.

#include "windowscreenshot.h"

#include <datadiroption.h>

#include <QtCore/QCommandLineParser>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlError>
#include <QtQuick/QQuickWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("amicor-people-qml"));

    // The app's texts, and Qt's own (the dialogs' standard buttons), for the system locale.
    // The English catalogue holds the plural forms ("1 person", "2 persons"): the fallback
    // for every language without a catalogue of its own.
    QTranslator appCatalogue;
    const QString catalogues = QStringLiteral(":/org.vantor.amicor/translations");
    if (appCatalogue.load(QLocale(), QStringLiteral("peopleqml"), QStringLiteral("_"), catalogues)
        || appCatalogue.load(QLocale(QLocale::English), QStringLiteral("peopleqml"), QStringLiteral("_"), catalogues))
        QCoreApplication::installTranslator(&appCatalogue);
    QTranslator qtCatalogue;
    if (qtCatalogue.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtCatalogue);
    QGuiApplication::setApplicationDisplayName(QCoreApplication::translate("Main", "People"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the persons of all your contact sources."));
    parser.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Write a picture of the window to <file> once the persons are loaded, then quit."),
                                        QStringLiteral("file"));
    parser.addOptions({DataDirOption::option(), screenshot});
    parser.process(app);

    if (!DataDirOption::apply(parser, "amicor-people-qml"))
        return 1;

    QQmlApplicationEngine engine;
    // The avatar provider answers a person without a picture with no image, which Qt
    // Quick reports as a failure; the avatars then show initials, so those reports are
    // noise. Every other warning is printed as usual.
    engine.setOutputWarningsToStandardError(false);
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings) {
            if (!warning.description().contains(QLatin1String("Failed to get image from provider: image://amicor-avatar/")))
                qWarning().noquote() << warning.toString();
        }
    });
    // Run from the build tree, the module sits in <build>/qml beside <build>/bin.
    engine.addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../qml"));
    engine.load(QUrl(QStringLiteral("qrc:/peopleqml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    if (parser.isSet(screenshot)) {
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QObject *persons = window ? window->findChild<QObject *>(QStringLiteral("allPersons")) : nullptr;
        if (!persons) {
            std::fprintf(stderr, "amicor-people-qml: the window has no persons to wait for\n");
            return 1;
        }
        new WindowScreenshot(window, persons, parser.value(screenshot));
    }
    return app.exec();
}
