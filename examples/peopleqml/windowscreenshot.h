// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class QQuickWindow;

/*
    The QML app's --screenshot: writes the window to a file after the first frame drawn
    once the persons are loaded (the rows, their delegates and the count in it), then quits
    the event loop. The persons model is reached by its properties only, as the app uses
    the library through the QML module alone.
*/
class WindowScreenshot : public QObject
{
    Q_OBJECT
public:
    //! Waits for \a persons (a PersonsModel of \a window's scene); a child of \a window.
    WindowScreenshot(QQuickWindow *window, QObject *persons, const QString &file);

private Q_SLOTS:
    void personsLoaded();

private:
    QQuickWindow *const m_window;
    const QString m_file;
    bool m_loaded = false;
};
