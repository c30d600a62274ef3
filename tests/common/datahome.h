// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

/*
    A data home of the test's own: XDG_DATA_HOME points into a fresh temporary folder from
    construction on, so that the merge store and the vCard folder ("amicorvcard") live there
    and never in the user's home. Make it a member of the test object, so that it is in
    place before anything asks QStandardPaths.
*/
class DataHome
{
public:
    DataHome()
    {
        if (m_dir.isValid())
            qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path()));
    }

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &fileName) const { return m_dir.filePath(fileName); }
    //! Where the vCard source looks for cards in this data home.
    QString vcardFolder() const { return m_dir.filePath(QStringLiteral("amicorvcard")); }

private:
    QTemporaryDir m_dir;
};
