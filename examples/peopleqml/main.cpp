// SPDX-License-Identifier: LGPL-2.1-or-later
// The QML people app: every person of every contact source, searchable, with the
// details and the actions of the selected one.

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlError>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("amicor-people-qml"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("People"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the persons of all your contact sources."));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Use <dir> instead of your own data folder (holds amicorvcard/ and amicor/persondb)."),
                                     QStringLiteral("dir"));
    parser.addOption(dataDir);
    parser.process(app);

    if (parser.isSet(dataDir)) {
        const QString dir = parser.value(dataDir);
        // Qt's standard paths read XDG_DATA_HOME whenever asked, so set it before anything asks.
        if (dir.isEmpty() || !QDir().mkpath(dir)) {
            qCritical("amicor-people-qml: cannot use the data folder \"%s\"", qPrintable(dir));
            return 1;
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(dir).absolutePath()));
    }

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
    return app.exec();
}
