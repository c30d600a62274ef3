// SPDX-License-Identifier: LGPL-2.1-or-later
#include "datahome.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace AmicorBench
{

// Points four XDG variables into one temporary folder and fills the vCard folder there, either
// with a link to a tree or with a copy of it. The constructor changes the environment of the whole
// process, so it has to run before those variables are read. useCards() and copyCards() both clear
// what stands at cardsPath() first, so they can follow each other in any order.
DataHome::DataHome()
{
    if (!m_dir.isValid()) {
        qWarning() << "no temporary folder for the benchmark's data:" << m_dir.errorString();
        return;
    }
    const QString root = m_dir.path();
    const struct {
        const char *variable;
        const char *folder;
    } locations[] = {
        {"XDG_DATA_HOME", "/data"},
        {"XDG_CONFIG_HOME", "/config"},
        {"XDG_CACHE_HOME", "/cache"},
        {"XDG_RUNTIME_DIR", "/runtime"},
    };
    for (const auto &location : locations) {
        const QString path = root + QLatin1String(location.folder);
        QDir().mkpath(path);
        qputenv(location.variable, QFile::encodeName(path));
    }
    // The XDG specification wants the runtime folder accessible to its owner alone, and Qt checks
    // this.
    QFile::setPermissions(root + QLatin1String("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

DataHome::~DataHome()
{
    // The link goes first, so that nothing below the cached tree it points to is touched.
    if (QFileInfo(cardsPath()).isSymLink())
        QFile::remove(cardsPath());
}

QString DataHome::dataPath() const
{
    return m_dir.path() + QLatin1String("/data");
}

QString DataHome::cardsPath() const
{
    return dataPath() + QLatin1String("/amicorvcard");
}

bool DataHome::useCards(const QString &tree)
{
    const QString link = cardsPath();
    const QFileInfo current(link);
    // The link is tested first because exists() follows it and is false for a dangling one, which
    // would then block the new link.
    if (current.isSymLink())
        QFile::remove(link);
    else if (current.exists())
        QDir(link).removeRecursively();
    // A relative target would be resolved from the link's own folder, hence the absolute path.
    if (!QFile::link(QFileInfo(tree).absoluteFilePath(), link)) {
        qWarning() << "could not link" << link << "to" << tree;
        return false;
    }
    return true;
}

bool DataHome::copyCards(const QString &tree)
{
    const QString target = cardsPath();
    const QFileInfo current(target);
    if (current.isSymLink())
        QFile::remove(target);
    else if (current.exists())
        QDir(target).removeRecursively();

    const QDir source(tree);
    QDirIterator it(tree, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    if (!QDir().mkpath(target))
        return false;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString copy = target + QLatin1Char('/') + source.relativeFilePath(path);
        // Parents are made for files too, so the copy doesn't depend on the iterator's order: with
        // tree "/t", "/t/a/b.vcf" first creates "a" below the target.
        const bool ok = it.fileInfo().isDir() ? QDir().mkpath(copy)
                                              : QDir().mkpath(QFileInfo(copy).path()) && QFile::copy(path, copy);
        if (!ok) {
            qWarning() << "could not copy" << path << "to" << copy;
            return false;
        }
    }
    return true;
}

} // namespace AmicorBench
