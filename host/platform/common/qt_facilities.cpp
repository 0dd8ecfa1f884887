/*
 * Answers questions about the screen, URLs and the window with Qt's own classes. The window is
 * held through a guarded pointer that is tested on each call, so a destroyed window gives empty
 * values or no action, and screen queries turn to the primary screen. Opening a URL passes through
 * canOpen() first.
 */
#include "qt_facilities.h"

#include <QtCore/QStandardPaths>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace nimbrel::host {

namespace {
// The result can still be null when there is no primary screen either, which is why the callers
// test it.
QScreen* screenOf(const QPointer<QWindow>& window)
{
    if (window && window->screen())
        return window->screen();
    return QGuiApplication::primaryScreen();
}
} // namespace

QSize QtScreenInfo::logicalSize() const
{
    QScreen* s = screenOf(m_window);
    return s ? s->size() : QSize();
}

QRect QtScreenInfo::availableGeometry() const
{
    QScreen* s = screenOf(m_window);
    return s ? s->availableGeometry() : QRect();
}

double QtScreenInfo::devicePixelRatio() const
{
    QScreen* s = screenOf(m_window);
    // 1.0 stands for an unscaled screen, so sizes multiplied by it stay as they are.
    return s ? s->devicePixelRatio() : 1.0;
}

QString DesktopUrlOpener::implementationName() const
{
#ifdef Q_OS_WIN
    return QStringLiteral("ShellExecute");
#else
    return QStringLiteral("xdg-open");
#endif
}

bool DesktopUrlOpener::canOpen(const QUrl& url) const
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    static const QStringList schemes {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
        QStringLiteral("file"), QStringLiteral("tel")};
    // Schemes outside the list, such as ftp, are refused even if the desktop has a handler for
    // them.
    if (!schemes.contains(url.scheme().toLower()))
        return false;
#ifndef Q_OS_WIN
    // Looked up on each call, so installing or removing the tool takes effect without a restart.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
#endif
    return true;
}

bool DesktopUrlOpener::open(const QUrl& url)
{
    return canOpen(url) && QDesktopServices::openUrl(url);
}

QString QtWindowManager::title() const
{
    return m_window ? m_window->title() : QString();
}

QRect QtWindowManager::geometry() const
{
    return m_window ? m_window->geometry() : QRect();
}

bool QtWindowManager::isMinimized() const
{
    return m_window && (m_window->windowStates() & Qt::WindowMinimized);
}

bool QtWindowManager::isVisible() const
{
    return m_window && m_window->isVisible();
}

void QtWindowManager::bringToFront(QWindow* window)
{
    if (!window)
        return;
    // Clears the minimised bit alone: a window that is both maximised and minimised comes back
    // maximised.
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    if (!window->isVisible())
        window->show();
    // raise() only changes the stacking order; the keyboard focus is a separate request, which the
    // window system may decline.
    window->raise();
    window->requestActivate();
}

void QtWindowManager::bringToFront()
{
    bringToFront(m_window);
}

void QtWindowManager::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void QtWindowManager::setFullScreen(bool fullScreen)
{
    if (!m_window)
        return;
    if (fullScreen)
        m_window->showFullScreen();
    else
        m_window->showNormal();
}

} // namespace nimbrel::host
