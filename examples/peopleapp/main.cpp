// SPDX-License-Identifier: LGPL-2.1-or-later
// The desktop people app: lists the persons of all installed sources.
#include "apptranslations.h"
#include "peoplewindow.h"

#include <datadiroption.h>
#include <screenshot.h>

#include <personsmodel.h>

#include <QtCore/QCommandLineParser>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

// Starts the application, applies the command line, then shows a PeopleWindow and runs the event
// loop. The options are parsed before the window exists, so a data folder that cannot be applied
// ends the program with 1 and no window. With a screenshot file given, a picture is taken once the
// persons model is initialized, and the program quits after that.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("amicor-people-app"));
    // Before the first translate() call: each text is looked up once, when the call runs, so a
    // catalogue installed later would not change it.
    installAppTranslations();
    QApplication::setApplicationDisplayName(QCoreApplication::translate("main", "People"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("main", "Shows the persons of all your contact sources."));
    parser.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QCoreApplication::translate("main", "Write a picture of the window to <file> once the persons are loaded, then quit."),
                                        QStringLiteral("file"));
    parser.addOptions({DataDirOption::option(), screenshot});
    parser.process(app);

    if (!DataDirOption::apply(parser, "amicor-people-app"))
        return 1;

    PeopleWindow window;
    window.show();
    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        const auto grab = [&window, file] {
            // From the event loop, once the window has been laid out and polished.
            QTimer::singleShot(0, &window, [&window, file] {
                Screenshot::saveAndQuit(window.grab().toImage(), file, "amicor-people-app");
            });
        };
        // A model that is initialized by now may not signal again, so waiting for the signal alone
        // could leave the program running without a picture.
        if (window.personsModel()->isInitialized())
            grab();
        else
            QObject::connect(window.personsModel(), &Amicor::PersonsModel::modelInitialized, &window, grab);
    }
    return app.exec();
}
