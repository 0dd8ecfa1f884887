/*
 * Passes console events on to the program: the system calls the console handler on a thread of its
 * own, which only queues the stored callback for the application's thread.
 */
#include "platform/termination.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <windows.h>

namespace nimbrel::host {

namespace {
std::function<void()> g_handler;

BOOL WINAPI onConsoleEvent(DWORD type)
{
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT || type == CTRL_CLOSE_EVENT) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                if (g_handler)
                    g_handler();
            },
            Qt::QueuedConnection);
        return TRUE;
    }
    return FALSE;
}
} // namespace

void onTerminationRequest(std::function<void()> handler)
{
    // Stored before the registration, so that the first event already finds it.
    g_handler = std::move(handler);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

} // namespace nimbrel::host
