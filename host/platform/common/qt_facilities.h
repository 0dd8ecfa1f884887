/*
 * Implements the platform's screen, URL and window interfaces on top of Qt. The classes bound to a
 * window do not own it: they watch it through a QPointer, which becomes null when the window is
 * destroyed. The URL opener keeps no state.
 */
#pragma once

// Facility implementations that Qt itself provides on every desktop system.

#include "platform/screen_info.h"
#include "platform/url_opener.h"
#include "platform/window_manager.h"

#include <QtCore/QPointer>
#include <QtGui/QWindow>

namespace nimbrel::host {

// Looks the screen up at each call, so the values follow a window that moves to another monitor.
class QtScreenInfo final : public platform::ScreenInfo {
public:
    explicit QtScreenInfo(QWindow* window)
        : m_window(window)
    {
    }
    QString implementationName() const override { return QStringLiteral("QScreen"); }
    QSize logicalSize() const override;
    QRect availableGeometry() const override;
    double devicePixelRatio() const override;

private:
    QPointer<QWindow> m_window;
};

// open() applies canOpen() itself, so a caller need not ask beforehand.
class DesktopUrlOpener final : public platform::UrlOpener {
public:
    QString implementationName() const override;
    bool canOpen(const QUrl& url) const override;
    bool open(const QUrl& url) override;
};

// Once the window is gone, the getters return empty or false and the actions do nothing.
class QtWindowManager final : public platform::WindowManager {
public:
    explicit QtWindowManager(QWindow* window)
        : m_window(window)
    {
    }
    QString implementationName() const override { return QStringLiteral("QWindow"); }
    QString title() const override;
    QRect geometry() const override;
    bool isMinimized() const override;
    bool isVisible() const override;
    void bringToFront() override;
    void minimize() override;
    void setFullScreen(bool fullScreen) override;

    // Restores a minimised window, raises it and asks for the focus.
    static void bringToFront(QWindow* window);

private:
    QPointer<QWindow> m_window;
};

} // namespace nimbrel::host
