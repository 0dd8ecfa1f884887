// Windows: "AppsUseLightTheme" under the user's Personalize key decides the
// immersive dark mode of the title bar; re-read on every colourisation change.

#include "platform/title_bar_color_mode.h"

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QWindow>

#include <dwmapi.h>
#include <windows.h>

#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif

namespace nimbrel::host {

namespace {

// Reads the desktop's setting and applies it to one window. A value of 0 gives a dark title bar
// and the property "dark"; 1, or another number, gives "light". A missing value, or one that is
// not a DWORD, leaves title bar and property as they were. The window must not be null, and
// winId() creates the native window if there is none yet.
void applyFromRegistry(QWindow* window)
{
    DWORD light = 1;
    DWORD size = sizeof(light);
    const LSTATUS status
        = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (status != ERROR_SUCCESS)
        return; // keep the system default
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window->winId()), DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof(dark));
    window->setProperty(kTitleBarModeProperty, dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

class WindowsTitleBarColorMode final : public TitleBarColorMode, public QAbstractNativeEventFilter {
public:
    ~WindowsTitleBarColorMode() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    void attach(QWindow* window) override
    {
        // Only one window is followed: attaching another replaces it.
        m_window = window;
        applyFromRegistry(window);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // The guarded pointer is null before attach() and after the window is destroyed; messages
        // are ignored then.
        if (type != "windows_generic_MSG" || !m_window)
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        // The filter sees messages for other windows of the program too, hence the comparison of
        // handles.
        if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED && msg->hwnd == reinterpret_cast<HWND>(m_window->winId()))
            applyFromRegistry(m_window);
        // Returning false lets the message travel on to Qt and the window even when it was used
        // here.
        return false;
    }

private:
    QPointer<QWindow> m_window;
};

} // namespace

std::unique_ptr<TitleBarColorMode> TitleBarColorMode::create()
{
    return std::make_unique<WindowsTitleBarColorMode>();
}

} // namespace nimbrel::host
