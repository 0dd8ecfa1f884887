// Stands in for a desktop's notification service on the session bus and
// prints every alert it is given, for watching the client's desktop alerts
// where no desktop runs (a virtual screen, a private bus):
//
//   scripts/with-session-bus --keyring -- bash -c 'build/bin/nimbrel-notification-recorder & ...'
#include "notification_recorder.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    nimbrel::test::RecorderOnBus onBus(QStringLiteral("nimbrel-notification-recorder"));
    if (!onBus.isRegistered()) {
        std::fprintf(stderr, "nimbrel-notification-recorder: no session bus, or another notification service runs\n");
        return 1;
    }
    std::fprintf(stdout, "nimbrel-notification-recorder: listening as org.freedesktop.Notifications\n");
    std::fflush(stdout);
    QObject::connect(&onBus.recorder, &nimbrel::test::NotificationRecorder::notified, &app, [&onBus] {
        const auto& call = onBus.recorder.calls.last();
        std::fprintf(stdout, "alert from \"%s\": %s\n%s\n---\n", qPrintable(call.appName), qPrintable(call.summary),
            qPrintable(call.body));
        std::fflush(stdout);
    });
    return app.exec();
}
