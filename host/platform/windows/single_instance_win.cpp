// Windows: the named mutex and a search for the first copy's window by title.

#include "single_instance.h"

#include <windows.h>

namespace nimbrel::host {

namespace {

// FindWindowW compares the whole title, so this text must match the title of the first copy's
// window; otherwise activateRunning() finds nothing.
constexpr wchar_t kWindowTitle[] = L"Zelvan Nimbrel Scheduler";

class WindowsSingleInstance final : public SingleInstance {
public:
    explicit WindowsSingleInstance(const QString& name)
        : m_name(name)
    {
    }

    ~WindowsSingleInstance() override
    {
        // Null when acquire() never ran or activateRunning() has already let the mutex go.
        if (m_mutex) {
            ReleaseMutex(m_mutex);
            CloseHandle(m_mutex);
        }
    }

    Role acquire() override
    {
        m_mutex = CreateMutexW(nullptr, TRUE, reinterpret_cast<LPCWSTR>(m_name.utf16()));
        // An existing mutex still yields a handle, so only the last error tells the two roles
        // apart. It must be read before another system call replaces it.
        if (GetLastError() == ERROR_ALREADY_EXISTS)
            return Role::Secondary;
        return Role::Primary;
    }

    bool activateRunning() override
    {
        HWND window = FindWindowW(nullptr, kWindowTitle);
        bool found = false;
        if (window) {
            // Bringing a window to the front does not restore it from the taskbar, so a minimized
            // one is restored first.
            if (IsIconic(window))
                ShowWindow(window, SW_RESTORE);
            SetForegroundWindow(window);
            found = true;
        }
        if (m_mutex) {
            ReleaseMutex(m_mutex);
            CloseHandle(m_mutex);
            // Clearing the handle keeps the destructor from closing it a second time.
            m_mutex = nullptr;
        }
        return found;
    }

    // The second copy finds the window itself; nothing to listen for.
    bool listen(std::function<void()>) override { return true; }

    QString describe() const override { return m_name; }

private:
    QString m_name;
    HANDLE m_mutex = nullptr;
};

} // namespace

std::unique_ptr<SingleInstance> SingleInstance::create(const QString& name)
{
    return std::make_unique<WindowsSingleInstance>(name);
}

} // namespace nimbrel::host
