// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

namespace AmicorBench
{

/*!
    A throw-away home for one benchmark process: XDG_DATA_HOME and its siblings point into
    a temporary folder, so that the merge store and the vCard folder are the benchmark's
    own. Create it before anything reads QStandardPaths: the vCard folder is fixed at its
    first use in a process.
*/
class DataHome
{
public:
    DataHome();
    ~DataHome();

    bool isValid() const { return m_dir.isValid(); }
    QString dataPath() const;
    //! The vCard folder of the system: the data path followed by "/amicorvcard".
    QString cardsPath() const;

    /*!
        Makes the vCard folder a link to \a tree, replacing an earlier link, so that one
        process can load trees of several sizes in turn. False with a warning on failure.
    */
    bool useCards(const QString &tree);
    //! Makes the vCard folder a copy of \a tree, which the benchmark may then change.
    bool copyCards(const QString &tree);

private:
    QTemporaryDir m_dir;
};

} // namespace AmicorBench
