// Stands in for a desktop's notification service on the session bus and
// prints every alert it is given, for watching the client's desktop alerts
// where no desktop runs (a virtual screen, a private bus):
//
//   scripts/with-session-bus --keyring -- bash -c 'build/bin/nimbrel-notification-recorder & ...'
//
// It reports the "actions" capability and prints each alert's actions. Lines
// on its standard input act as the user would:
//   invoke N KEY   picks the action KEY of alert N (ActionInvoked, then NotificationClosed)
//   close N        dismisses alert N (NotificationClosed)
#include "notification_recorder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>

#include <cstdio>

#include <unistd.h>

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
        std::fprintf(stdout, "alert %d from \"%s\": %s\n%s\n", static_cast<int>(onBus.recorder.calls.size()),
            qPrintable(call.appName), qPrintable(call.summary), qPrintable(call.body));
        const QStringList keys = nimbrel::test::NotificationRecorder::actionKeys(call);
        const QStringList labels = nimbrel::test::NotificationRecorder::actionLabels(call);
        for (qsizetype i = 0; i < keys.size(); ++i)
            std::fprintf(stdout, "action %s: %s\n", qPrintable(keys.at(i)), qPrintable(labels.at(i)));
        std::fprintf(stdout, "---\n");
        std::fflush(stdout);
    });

    const auto command = [&onBus](const QString& line) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        bool ok = false;
        const uint id = words.size() >= 2 ? words.at(1).toUInt(&ok) : 0;
        if (ok && words.size() == 3 && words.at(0) == QLatin1String("invoke"))
            ok = onBus.invokeAction(id, words.at(2));
        else if (ok && words.size() == 2 && words.at(0) == QLatin1String("close"))
            ok = onBus.close(id);
        else
            ok = false;
        std::fprintf(ok ? stdout : stderr, "%s: %s\n", ok ? "done" : "not understood", qPrintable(line));
        std::fflush(ok ? stdout : stderr);
    };
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input, &pending, &command] {
        char chunk[512];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input.setEnabled(false); // the input ended; alerts are still recorded
            return;
        }
        pending.append(chunk, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            command(QString::fromUtf8(pending.left(end)).trimmed());
            pending.remove(0, end + 1);
        }
    });
    return app.exec();
}
