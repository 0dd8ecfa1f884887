// Figures, not a test: the longest frame of a window while the calendar
// reloads a large list, as it does at every live booking event. A small HTTP
// server on its own thread answers with N bookings; the window runs an
// endless animation; each reload goes request → reading → sort and index →
// the visible month page and the day list. Two ways of reading are timed in
// turn: ApiService's own (large bodies are read on a worker thread), and the
// same bytes read on the UI thread, as a reading without a worker would.
//   QT_QPA_PLATFORM=offscreen nimbrel-calendar-frames-bench [--bookings N] [--runs N]

#include "bookings_body.h"
#include "screens/calendar/calendar_screen_controller.h"
#include "services/api_service.h"
#include "services/preference_store.h"
#include "services/token_storage.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <qcoronetworkreply.h>
#include <qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace nimbrel;

namespace {

// Answers every GET with the same JSON body, keeping connections open.
class BodyServer : public QTcpServer {
public:
    explicit BodyServer(QByteArray body)
        : m_response("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_pending[socket] += socket->readAll();
                    while (m_pending[socket].contains("\r\n\r\n")) {
                        m_pending[socket].remove(0, m_pending[socket].indexOf("\r\n\r\n") + 4);
                        socket->write(m_response);
                    }
                });
            }
        });
    }

private:
    QByteArray m_response;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

// The gaps between the frames the window shows.
struct FrameClock {
    QElapsedTimer clock;
    qint64 last = -1;
    double longest = 0;
    int over50 = 0;
    int frames = 0;
    void reset()
    {
        last = -1;
        longest = 0;
        over50 = 0;
        frames = 0;
    }
    void swapped()
    {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) {
            const double gap = (now - last) / 1e6;
            longest = std::max(longest, gap);
            over50 += gap > 50 ? 1 : 0;
        }
        last = now;
        ++frames;
    }
};

struct Run {
    double total = 0;
    double longestFrame = 0;
    int over50 = 0;
};

void print(const char* what, QList<Run> runs)
{
    const auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    QList<double> totals, longest;
    int over50 = 0;
    for (const Run& r : runs) {
        totals << r.total;
        longest << r.longestFrame;
        over50 += r.over50;
    }
    std::printf("%-44s reload median %7.1f ms   longest frame median %6.1f ms, worst %6.1f ms   frames over 50 ms: "
                "%d in %lld reloads\n",
        what, median(totals), median(longest), *std::max_element(longest.cbegin(), longest.cend()), over50,
        static_cast<long long>(runs.size()));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("bookings"), QStringLiteral("bookings in the answer"), QStringLiteral("N"),
        QStringLiteral("10000")});
    parser.addOption(
        {QStringLiteral("runs"), QStringLiteral("reloads of each kind"), QStringLiteral("N"), QStringLiteral("9")});
    parser.addHelpOption();
    parser.process(app);
    const int count = parser.value(QStringLiteral("bookings")).toInt();
    const int runs = parser.value(QStringLiteral("runs")).toInt();

    const QByteArray body = bench::answerBody(count);
    QThread serverThread;
    auto* server = new BodyServer(body);
    server->moveToThread(&serverThread);
    QObject::connect(&serverThread, &QThread::finished, server, &QObject::deleteLater);
    serverThread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        server,
        [&] {
            server->listen(QHostAddress::LocalHost);
            port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);

    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.ini")));
    TokenStorage tokens(nullptr, &prefs);
    ApiService api(QStringLiteral("http://127.0.0.1:%1").arg(port), &tokens);

    // A window that wants a frame all the time.
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QFile scene(dir.filePath(QStringLiteral("scene.qml")));
    if (!scene.open(QIODevice::WriteOnly) || scene.write(R"(import QtQuick
Rectangle {
    width: 640; height: 480; color: "white"
    Rectangle {
        anchors.centerIn: parent; width: 120; height: 120; color: "steelblue"
        RotationAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite }
    }
})") < 0)
        return 1;
    scene.close();
    view.setSource(QUrl::fromLocalFile(scene.fileName()));
    view.show();
    FrameClock frames;
    frames.clock.start();
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { frames.swapped(); });
    QTest::qWait(500);
    // The window's own pace, with nothing else to do.
    frames.reset();
    QTest::qWait(1000);
    const double idleLongest = frames.longest;
    const int idleFrames = frames.frames;

    CalendarScreenController calendar;
    QNetworkAccessManager network;
    const auto showPage = [&] {
        calendar.monthCells(calendar.monthPage());
        calendar.dayItems();
    };

    QList<Run> product, inlineRead;
    bool ok = true;
    // The first reload of each kind warms the allocator and is not counted.
    for (int run = -2; run < runs * 2 && ok; ++run) {
        const bool worker = (run + 2) % 2 == 0;
        frames.reset();
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        [&]() -> QCoro::Task<> {
            try {
                if (worker) {
                    auto get = api.getCalendarBookings(true);
                    calendar.setBookings(co_await std::move(get));
                } else {
                    // The same request; its bytes read here, on the UI thread.
                    QNetworkRequest request(QUrl(api.baseUrl() + QStringLiteral("/api/bookings/availability-admin")));
                    QNetworkReply* reply = network.get(request);
                    co_await qCoro(reply).waitForFinished();
                    const QByteArray bytes = reply->readAll();
                    reply->deleteLater();
                    calendar.setBookings(ApiService::readBookingList("application/json", bytes));
                }
                showPage();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "reload failed: %s\n", e.what());
                ok = false;
            }
            done = true;
        }();
        if (!QTest::qWaitFor([&] { return done; }, 60000))
            return 1;
        const double total = timer.nsecsElapsed() / 1e6;
        QTest::qWait(100); // the frame after the work
        if (run >= 0)
            (worker ? product : inlineRead).append({total, frames.longest, frames.over50});
    }
    if (!ok)
        return 1;
    std::printf("%d bookings, %.1f MB a reload; idle window: %d frames a second, longest %.1f ms\n", count,
        body.size() / 1e6, idleFrames, idleLongest);
    print("ApiService (large lists read on a worker)", product);
    print("read on the UI thread", inlineRead);

    serverThread.quit();
    serverThread.wait();
    return 0;
}
