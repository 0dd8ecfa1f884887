// Figures, not a test: the ticket conversation with a long history. A
// loopback server answers the ticket with N messages; the panel is shown in
// a window and the time to its first drawn frame with messages is taken;
// then the view is scrolled to the oldest message a step every frame (as a
// fast, steady drag would), paging older messages in on the way, and the
// longest frame and the number of frames over 16 and 50 ms are printed.
//   QT_QPA_PLATFORM=offscreen nimbrel-ticket-chat-bench [--messages N] [--step PX]

#include "providers/auth_provider.h"
#include "screens/ticket_chat/ticket_chat_controller.h"
#include "scripted_http_server.h"
#include "test_root.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>

using namespace nimbrel;

namespace {

// The same shape serves as ticket creator, message author and, in main(), the signed-in user, so a
// shared id is what ties these together.
QJsonObject person(const char* id, const char* name, const char* role)
{
    // The outer QString matters where QStringBuilder is on: there + yields a builder type, and C++
    // won't chain the two conversions from it to QJsonValue.
    return {{QStringLiteral("id"), QString::fromLatin1(id)},
        {QStringLiteral("email"), QString(QString::fromLatin1(id) + QStringLiteral("@zelvan.test"))},
        {QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("role"), QString::fromLatin1(role)},
        {QStringLiteral("createdAt"), QStringLiteral("2026-01-05T09:00:00.000Z")}};
}

// A ticket whose conversation alternates between the user and support, with
// texts of varying length and now and then a file.
QByteArray ticketBody(int count)
{
    const QJsonObject ana = person("u1", "Ana Souza", "USER");
    const QJsonObject max = person("a1", "Max Admin", "ADMIN");
    const QString words = QStringLiteral(
        "The badge printer stops after the first page and the screen shows an error about the paper tray. "
        "We restarted it twice and checked the cable, the driver and the queue on the desk computer.");
    // The start is fixed, so equal counts give the same bytes in every run. Messages follow 90 s
    // apart: number 5000 falls 450000 s later, on 6 June at 13:00 UTC.
    const QDateTime start(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC);
    QJsonArray messages;
    for (int n = 1; n <= count; ++n) {
        const QDateTime when = start.addSecs(90 * n);
        const QString stamp = when.toString(Qt::ISODateWithMs);
        QJsonArray attachments;
        // 5000 messages carry 200 files; a count below 25 gives none.
        if (n % 25 == 0) {
            attachments.append(QJsonObject {{QStringLiteral("id"), QStringLiteral("f%1").arg(n)},
                {QStringLiteral("fileName"), QStringLiteral("printer-log-%1.pdf").arg(n)},
                {QStringLiteral("fileUrl"), QStringLiteral("/uploads/log-%1.pdf").arg(n)},
                {QStringLiteral("fileSize"), 20480 + n},
                {QStringLiteral("mimeType"), QStringLiteral("application/pdf")},
                {QStringLiteral("uploadedById"), QStringLiteral("u1")}, {QStringLiteral("createdAt"), stamp}});
        }
        // The cut runs from 20 characters to one short of the whole text, so rows differ in
        // height: message 1 takes 20 + 37 = 57 characters, message 2 takes 94, and the remainder
        // wraps for later ones.
        const QString content = QStringLiteral("%1. ").arg(n) + words.left(20 + (n * 37) % (words.size() - 20));
        messages.append(
            QJsonObject {{QStringLiteral("id"), QStringLiteral("m%1").arg(n)}, {QStringLiteral("content"), content},
                {QStringLiteral("isInternal"), false}, {QStringLiteral("ticketId"), QStringLiteral("t1")},
                {QStringLiteral("author"), QJsonValue(n % 2 ? ana : max)}, {QStringLiteral("attachments"), attachments},
                {QStringLiteral("readAt"), stamp}, {QStringLiteral("createdAt"), stamp},
                {QStringLiteral("updatedAt"), stamp}});
    }
    const QJsonObject ticket {{QStringLiteral("id"), QStringLiteral("t1")},
        {QStringLiteral("title"), QStringLiteral("Badge printer stops after one page")},
        {QStringLiteral("description"), QStringLiteral("Only the first badge prints.")},
        {QStringLiteral("status"), QStringLiteral("IN_PROGRESS")}, {QStringLiteral("priority"), QStringLiteral("HIGH")},
        {QStringLiteral("category"), QStringLiteral("BUG")}, {QStringLiteral("createdBy"), ana},
        {QStringLiteral("messages"), messages}, {QStringLiteral("createdAt"), start.toString(Qt::ISODateWithMs)},
        {QStringLiteral("updatedAt"), start.toString(Qt::ISODateWithMs)}};
    return QJsonDocument(ticket).toJson(QJsonDocument::Compact);
}

// Searches depth first and returns the first match, or null. It follows childItems(), the visual
// tree, because items made by views and delegates need not be QObject children that findChild()
// would reach.
QQuickItem* findItem(QQuickItem* from, const QString& name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    const auto children = from->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* hit = findItem(child, name))
            return hit;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before any Controls are loaded, since the style is picked then; a fixed style keeps the
    // platform's own out of the figures.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("messages"), QStringLiteral("messages in the ticket"), QStringLiteral("N"),
        QStringLiteral("5000")});
    parser.addOption({QStringLiteral("step"), QStringLiteral("pixels scrolled a frame"), QStringLiteral("PX"),
        QStringLiteral("400")});
    parser.addHelpOption();
    parser.process(app);
    const int count = parser.value(QStringLiteral("messages")).toInt();
    // Text that is not a number gives 0, which leaves the view in place, so that the scroll ends
    // only by its time limit.
    const double step = parser.value(QStringLiteral("step")).toDouble();

    test::ScriptedHttpServer server;
    const QByteArray body = ticketBody(count);
    // The answer is in place before the root gets the server's address, so no request can come
    // ahead of it.
    server.respond(200, body);
    test::TestRoot root({false, 0, {QStringLiteral("--server-url"), server.baseUrl()}, nullptr, nullptr});
    (void)QTest::qWaitFor([&] { return !root.root()->authProvider()->isLoading(); }, 10000);
    // Set after the wait for the provider's loading, so that start-up does not overlap with it.
    // The id is that of the odd messages' author, which makes those the user's own.
    root.root()->authProvider()->updateUser(person("u1", "Ana Souza", "USER"));

    QQuickView view;
    QElapsedTimer clock;
    qint64 lastSwap = -1;
    double longest = 0;
    int frames = 0, over16 = 0, over50 = 0;
    bool measuring = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        const qint64 now = clock.nsecsElapsed();
        // A gap needs two swaps, so the first after a reset only sets lastSwap, and frames counts
        // gaps. The limits overlap: a gap of 60 ms adds one to both over16 and over50.
        if (measuring && lastSwap >= 0) {
            const double gap = (now - lastSwap) / 1e6;
            longest = std::max(longest, gap);
            over16 += gap > 16.7 ? 1 : 0;
            over50 += gap > 50 ? 1 : 0;
            ++frames;
        }
        lastSwap = now;
    });

    // Started before the QML is loaded, so the first-show figure includes loading it, the request
    // and reading the answer. The swap handler reads this clock too.
    clock.start();
    const QByteArray qml = R"(
import QtQuick
import Nimbrel.App
Rectangle {
    color: Theme.current.pageBackground
    TicketChatPanel { objectName: "panel"; anchors.fill: parent; ticketId: "t1" }
}
)";
    if (!root.loadQml(view, qml, {}))
        return 1;
    view.resize(1280, 720);
    view.show();
    QQuickItem* panel = findItem(view.contentItem(), QStringLiteral("panel"));
    // The controller is not a visual item, so it is looked up among the panel's QObject children.
    auto* chat = panel ? panel->findChild<TicketChatController*>() : nullptr;
    if (!chat)
        return 1;
    if (!QTest::qWaitFor([&] { return chat->firstFrame(); }, 30000)) {
        std::fprintf(stderr, "the conversation did not show: %s\n", qPrintable(chat->errorText()));
        return 1;
    }
    // The first frame after the load set the flag; the next one shows the list.
    QEventLoop shown;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &shown, &QEventLoop::quit);
    // A still window draws nothing by itself; without this request exec() could wait forever.
    view.update();
    shown.exec();
    const double firstShow = clock.nsecsElapsed() / 1e6;

    QQuickItem* list = findItem(view.contentItem(), QStringLiteral("ticketChatMessages"));
    if (!list)
        return 1;
    // One step up a frame until the oldest message is reached and nothing is left to page in.
    QEventLoop scrolled;
    QElapsedTimer scrolling;
    measuring = true;
    // Forgets the last swap, so the pause before scrolling is not counted as a long frame.
    lastSwap = -1;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &scrolled, [&] {
        const double toOldest = list->property("toOldest").toDouble();
        // Half a pixel allows for fractional positions. At the top with pages still to come, the
        // loop keeps drawing until they are in.
        if (toOldest <= 0.5 && !chat->hasMore()) {
            scrolled.quit();
            return;
        }
        // Read anew each frame, because a list's origin can move as rows are added above. With
        // origin -1000, position -800 and step 400, the result is -1000, not -1200.
        const double originY = list->property("originY").toDouble();
        list->setProperty("contentY", std::max(originY, list->property("contentY").toDouble() - step));
        // Each swap asks for the next frame; when contentY is already at the origin, nothing else
        // would keep the chain going.
        view.update();
    });
    // Ends a scroll that never gets to the oldest message; the figures are still printed.
    QTimer::singleShot(180000, &scrolled, &QEventLoop::quit);
    scrolling.start();
    view.update();
    scrolled.exec();
    measuring = false;

    std::printf("ticket conversation, %d messages (%.1f MB answer), 1280x720, %s\n", count,
        body.size() / (1024.0 * 1024.0), qPrintable(QGuiApplication::platformName()));
    std::printf("  time to first show (window made → first frame with messages): %8.1f ms\n", firstShow);
    std::printf("  scrolling to the oldest, %.0f px a frame: %d frames in %.1f ms, %d rows shown\n", step, frames,
        scrolling.nsecsElapsed() / 1e6, chat->messages()->rowCount());
    std::printf("  longest frame %.1f ms; frames over 16.7 ms: %d, over 50 ms: %d\n", longest, over16, over50);
    // The exit code depends on paging alone: 1 when older messages were left to load, as after a
    // time-out midway.
    return chat->hasMore() ? 1 : 0;
}
