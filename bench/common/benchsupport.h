// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <functional>

namespace AmicorBench
{

/*!
    Sets what a benchmark needs before its application object exists: the built plug-ins
    (unless QT_PLUGIN_PATH names others), the offscreen platform, and quiet debug output.
*/
void prepareEnvironment();

struct Options {
    int runs = 5;
    QString cacheFolder;
    QList<int> sizes;
};

//! Reads --runs N, --cache FOLDER and --sizes N,N,...; prints the usage and exits on anything else.
Options parseOptions(const QStringList &arguments, const QList<int> &defaultSizes);

double median(QList<double> values);

inline double msecsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

/*!
    The content of the file \a path, read the least way Qt offers: opened unbuffered and
    read whole by its size. Empty when it can't be read.
*/
QByteArray readWhole(const QString &path);
//! Calls \a fn with the path of every card file (*.vcf, *.vcard) below \a root.
void forEachCardFile(const QString &root, const std::function<void(const QString &)> &fn);
//! Opens and reads whole every card file below \a root (no parsing); the bytes read.
qint64 readTree(const QString &root, int *files = nullptr);
//! The contents of every card file below \a root, in the order readTree() reads them.
QList<QByteArray> loadTree(const QString &root);

//! Peak resident memory of the process in KiB (VmHWM), and a reset of it; 0 and false where unknown.
qint64 peakResidentKiB();
qint64 residentKiB();
bool resetPeakResident();

/*!
    One line of bench/run's table: a median \a value against a \a baseline measured in the
    same run. The ratio is value / baseline; \a target says what it must meet and \a met
    whether it does.
*/
struct Result {
    QString scenario;
    int n = 0;
    double value = 0;
    QString unit;
    QString baseline;
    double baselineValue = 0;
    QString target;
    bool met = false;
    //! Shown for comparison only: no target applies.
    bool informative = false;
};

//! Prints \a result as a tab-separated RESULT line on standard output (and flushes it).
void report(const Result &result);
/*!
    Reports \a value in milliseconds against \a baselineValue, with the target of at most
    \a allowed times the baseline; with \a allowed 0 or less, for comparison only.
*/
void reportRatio(const QString &scenario, int n, double value, const QString &baseline, double baselineValue,
                 double allowed);
//! As reportRatio() above, for a figure in \a unit (memory in "MiB").
void reportRatio(const QString &scenario, int n, double value, const QString &unit, const QString &baseline,
                 double baselineValue, double allowed);

/*!
    Times a persons model, with the data sources found by discovery, from its construction
    to modelInitialized (its destruction is not timed); \a rows gets its number of rows.
*/
double timePersonsModelLoad(int *rows);

//! Runs the event loop until \a sender emits \a signal or \a timeoutMs passes; false on time-out.
template<typename Sender, typename Signal>
bool waitFor(Sender *sender, Signal signal, int timeoutMs)
{
    QEventLoop loop;
    bool fired = false;
    const QMetaObject::Connection connection = QObject::connect(sender, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return fired;
}

} // namespace AmicorBench
