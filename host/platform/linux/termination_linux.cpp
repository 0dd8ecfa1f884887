/*
 * Turns SIGTERM, SIGINT and SIGHUP into an ordinary call from the Qt event loop. The signal
 * handler just writes a byte to a socket pair, and a notifier on the other end runs the callback.
 * The application object must exist first, and once a pair is set up later calls are ignored.
 */
#include "platform/termination.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nimbrel::host {

namespace {
int g_pipe[2] = {-1, -1};

void forward(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &byte, 1); // async-signal-safe
}
} // namespace

void onTerminationRequest(std::function<void()> handler)
{
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)] {
        char buffer[16];
        // Empties the non-blocking socket, so signals that pile up lead to one call.
        while (::read(g_pipe[0], buffer, sizeof(buffer)) > 0) { }
        handler();
    });
    struct sigaction action { };
    action.sa_handler = forward;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace nimbrel::host
