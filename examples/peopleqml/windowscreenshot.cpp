// SPDX-License-Identifier: LGPL-2.1-or-later
#include "windowscreenshot.h"

#include <screenshot.h>

#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickWindow>

WindowScreenshot::WindowScreenshot(QQuickWindow *window, QObject *persons, const QString &file)
    : QObject(window)
    , m_window(window)
    , m_file(file)
{
    const QQmlProperty loaded(persons, QStringLiteral("isInitialized"));
    if (loaded.read().toBool())
        personsLoaded();
    else
        loaded.connectNotifySignal(this, SLOT(personsLoaded()));
}

void WindowScreenshot::personsLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    // The scene may have been drawn before the load was reported, and nothing in it has
    // to change with the report: ask for the frame. frameSwapped may come from the render
    // thread; the picture is taken on this one.
    connect(m_window, &QQuickWindow::frameSwapped, this,
            [this] { Screenshot::saveAndQuit(m_window->grabWindow(), m_file, "amicor-people-qml"); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    m_window->update();
}
