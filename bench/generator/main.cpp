// SPDX-License-Identifier: LGPL-2.1-or-later
// Writes a generated vCard folder tree: amicor-bench-generate [options] COUNT FOLDER

#include "cardgenerator.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

using AmicorBench::CardGenerator;

// Turns the command line into one CardGenerator::Options, checks it as a whole, and has
// writeTree() create the tree. Exit code 2 means unusable arguments, with the help text on stderr;
// 1 means the tree could not be written; 0 comes with a one-line summary on stdout.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a deterministic tree of generated vCard files."));
    parser.addHelpOption();
    const QCommandLineOption versionOption(QStringLiteral("card-version"),
                                           QStringLiteral("vCard version: 2.1, 3.0, 4.0 or mixed (default 3.0)."),
                                           QStringLiteral("version"), QStringLiteral("3.0"));
    const QCommandLineOption noPhotosOption(QStringLiteral("no-photos"), QStringLiteral("Embed no photos."));
    const QCommandLineOption photoSizeOption(QStringLiteral("photo-kib"),
                                             QStringLiteral("Size of each photo's JPEG in KiB, about (default: about 10 KB)."),
                                             QStringLiteral("kib"), QStringLiteral("0"));
    const QCommandLineOption perFolderOption(QStringLiteral("per-folder"),
                                             QStringLiteral("Cards per subfolder; 0 for one flat folder (default 250)."),
                                             QStringLiteral("count"), QStringLiteral("250"));
    // Option defaults are strings, so the seed of a default Options is printed here and parsed
    // back below, which keeps the two defaults the same.
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the generator."),
                                        QStringLiteral("seed"), QString::number(CardGenerator::Options().seed));
    parser.addOptions({versionOption, noPhotosOption, photoSizeOption, perFolderOption, seedOption});
    parser.addPositionalArgument(QStringLiteral("count"), QStringLiteral("Number of cards."));
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Folder to create; must not exist."));
    // Ends the program itself for --help and for unknown options.
    parser.process(app);

    QTextStream err(stderr);
    const QStringList arguments = parser.positionalArguments();
    CardGenerator::Options options;
    bool countOk = false;
    bool perFolderOk = false;
    bool seedOk = false;
    bool photoSizeOk = false;
    // With any other number of arguments countOk stays false, so the check below also guards the
    // later at(1).
    if (arguments.size() == 2)
        options.count = arguments.at(0).toInt(&countOk);
    // A failed toInt() returns 0, which is a valid value here (one flat folder); only the flag
    // tells "abc" from "0".
    options.cardsPerFolder = parser.value(perFolderOption).toInt(&perFolderOk);
    options.seed = parser.value(seedOption).toUInt(&seedOk);
    options.photos = !parser.isSet(noPhotosOption);
    options.photoKiB = parser.value(photoSizeOption).toInt(&photoSizeOk);
    // A count of 0 passes, while -1 parses well and is refused by its sign. parseVersion() comes
    // last, so it runs only once the numbers are accepted.
    if (!countOk || options.count < 0 || !perFolderOk || options.cardsPerFolder < 0 || !seedOk || !photoSizeOk || options.photoKiB < 0
        || !CardGenerator::parseVersion(parser.value(versionOption), &options.version)) {
        err << parser.helpText();
        return 2;
    }

    CardGenerator::Summary summary;
    if (!CardGenerator(options).writeTree(arguments.at(1), &summary))
        return 1;
    // JPEG bytes are counted before Base64, so the photos take about a third more than that within
    // the total.
    QTextStream(stdout) << summary.cards << " cards in " << summary.folders << " folders, " << summary.bytes
                        << " bytes; " << summary.photos << " photos (" << summary.photoBytes << " JPEG bytes), "
                        << summary.duplicateNames << " repeated names\n";
    return 0;
}
