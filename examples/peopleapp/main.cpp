// SPDX-License-Identifier: LGPL-2.1-or-later
// The desktop people app: lists the persons of all installed sources.
#include "peoplewindow.h"

#include <personsmodel.h>

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("amicor-people-app"));
    QApplication::setApplicationDisplayName(QStringLiteral("People"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the persons of all your contact sources."));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Use <dir> instead of your own data folder (holds amicorvcard/ and amicor/persondb)."),
                                     QStringLiteral("dir"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Write a picture of the window to <file> once the persons are loaded, then quit."),
                                        QStringLiteral("file"));
    parser.addOptions({dataDir, screenshot});
    parser.process(app);

    if (parser.isSet(dataDir)) {
        const QString dir = parser.value(dataDir);
        if (dir.isEmpty() || !QDir().mkpath(dir)) {
            std::fprintf(stderr, "amicor-people-app: cannot use the data folder \"%s\"\n", qPrintable(dir));
            return 1;
        }
        // Qt's standard paths read XDG_DATA_HOME whenever asked, so set it before anything asks.
        qputenv("XDG_DATA_HOME", QDir(dir).absolutePath().toLocal8Bit());
    }

    PeopleWindow window;
    window.show();
    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        const auto grab = [&window, file] {
            // From the event loop, once the window has been laid out and polished.
            QTimer::singleShot(0, &window, [&window, file] {
                const bool saved = window.grab().save(file);
                if (!saved)
                    std::fprintf(stderr, "amicor-people-app: cannot write \"%s\"\n", qPrintable(file));
                QCoreApplication::exit(saved ? 0 : 1);
            });
        };
        if (window.personsModel()->isInitialized())
            grab();
        else
            QObject::connect(window.personsModel(), &Amicor::PersonsModel::modelInitialized, &window, grab);
    }
    return app.exec();
}
