// The notifications list behind the sheet and the bell's count: the display
// rules, paging, the live head, marking read with its corrections, deleting.
// Pages come from a loopback server that answers with exact bytes, so every
// count and every failure is the one the case names.

#include "await.h"
#include "components/notifications/notification_bell_controller.h"
#include "components/notifications/notifications_drawer_controller.h"
#include "scripted_client.h"
#include "services/realtime_service.h"
#include "services/unified_notification_service.h"
#include "test_main.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace nimbrel;
using Drawer = NotificationsDrawerController;

namespace {

// Every age and order in the cases is worked out from this fixed UTC instant, so moving it means
// recalculating the expected texts and the createdAt values written out below.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-10T12:00:00Z"), Qt::ISODate);

// Builds one notification as the server would send it, with title, message and bookingId derived
// from the id: "a" gives "Title a", "Message a" and "b-a". Cases that need an unreadable record
// take this object and remove a key from it.
QJsonObject record(
    QAnyStringView idText, bool isRead, QAnyStringView createdAt, QAnyStringView type = u"BOOKING_APPROVED")
{
    const QString id = idText.toString();
    return {{QStringLiteral("id"), id}, {QStringLiteral("type"), type.toString()},
        {QStringLiteral("title"), QString(QStringLiteral("Title ") + id)},
        {QStringLiteral("message"), QString(QStringLiteral("Message ") + id)},
        {QStringLiteral("userId"), QStringLiteral("u1")},
        {QStringLiteral("bookingId"), QString(QStringLiteral("b-") + id)}, {QStringLiteral("isRead"), isRead},
        {QStringLiteral("createdAt"), createdAt.toString()}};
}

// Expected lists are written in the notation ids() produces, where a read record carries the
// suffix "(r)".
QStringList names(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromUtf8(item);
    return out;
}

// `count` unread records n<first>…, one minute apart, newest first.
QJsonArray records(int count, int first = 1)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        // The number in the id is also the age in minutes: records(20) gives n1 to n20, and
        // records(20, 21) gives n21 to n40, created 21 to 40 minutes before kNow. The second page
        // therefore continues the first without a gap or a shared id.
        const QDateTime at = kNow.addSecs(-60 * (first + i));
        list.append(record(QStringLiteral("n%1").arg(first + i), false, at.toString(Qt::ISODate)));
    }
    return list;
}

// Both unreadCount and total are simply the length of the list, even when some of its records are
// read. A case that needs another count has to write its body by hand, as bellFollowsTheHub does.
QByteArray pageBody(const QJsonArray& list)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("notifications"), list},
                             {QStringLiteral("unreadCount"), list.size()}, {QStringLiteral("total"), list.size()}})
        .toJson(QJsonDocument::Compact);
}

// Keeps the order of the list it is given, so one comparison checks order, membership and read
// state together.
QStringList ids(const QList<AppNotification>& list)
{
    QStringList out;
    for (const AppNotification& n : list)
        out << n.id + (n.isRead ? QStringLiteral("(r)") : QString());
    return out;
}

// A sheet's list over a scripted server, with a hub that shares the server access.
struct Sheet {
    // Members are destroyed in reverse order of declaration, so the client outlives the drawer,
    // the realtime service and the hub, which are all handed a pointer to its api. Keep it first.
    test::ScriptedClient client;
    UnifiedNotificationService hub;
    RealtimeService realtime {&client.api};
    // Held by pointer so that a case can destroy the sheet alone with reset() while the hub, the
    // realtime service and the server go on.
    std::unique_ptr<Drawer> drawer = std::make_unique<Drawer>();

    Sheet()
    {
        hub.attachRealtime(&realtime, &client.api);
        test::await(hub.initialize());
        drawer->setServices(&client.api, &hub);
        drawer->setClock([] { return kNow; });
    }
    // Starts the sheet on a first page of `list` and waits for it.
    void open(const QJsonArray& list)
    {
        // The answer has to be scripted before start(), which sends the request for the first
        // page.
        client.server.respond(200, pageBody(list));
        drawer->start();
        // The wait runs the event loop, which the loopback server and the client need in order to
        // exchange anything, and gives up after five seconds.
        QVERIFY(QTest::qWaitFor([&] { return !drawer->loading(); }, 5000));
    }
    QString lastTarget() const { return QString::fromUtf8(client.server.lastRequest().target); }
    // After a mark the hub asks for the count again without waiting: let that
    // request finish before the server access goes away.
    void settleCountRefresh()
    {
        QVERIFY(QTest::qWaitFor(
            [&] { return lastTarget().startsWith(QLatin1String("/api/notifications?isRead=false")); }, 5000));
        // The condition above only shows that the request reached the server. The extra 100 ms of
        // event loop gives its answer time to come back to the client.
        QTest::qWait(100);
    }
};

} // namespace

// Each _data slot supplies the rows for the slot of the same name. Cases that use a server create
// their own, so scripted answers and request counts never carry over from one row to the next.
class TestNotificationsDrawer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- rules --------------------------------------------------------------

    void relativeTime_data()
    {
        // The rows sit on both sides of each change of unit. Ages are cut down, not rounded: 59
        // min 59 s is still "59m ago", and 6 d 23 h is still "6d ago".
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("expected");
        // Now is 2026-03-10 12:00:00 UTC.
        QTest::newRow("59 s") << "2026-03-10T11:59:01Z"
                              << "Just now";
        // A createdAt half an hour ahead of now has a negative age, which reads like one under a
        // minute instead of giving a negative number.
        QTest::newRow("in the future") << "2026-03-10T12:30:00Z"
                                       << "Just now";
        QTest::newRow("60 s") << "2026-03-10T11:59:00Z"
                              << "1m ago";
        QTest::newRow("59 min 59 s") << "2026-03-10T11:00:01Z"
                                     << "59m ago";
        QTest::newRow("61 min") << "2026-03-10T10:59:00Z"
                                << "1h ago";
        QTest::newRow("23 h 59 min") << "2026-03-09T12:01:00Z"
                                     << "23h ago";
        QTest::newRow("24 h") << "2026-03-09T12:00:00Z"
                              << "1d ago";
        QTest::newRow("6 d 23 h") << "2026-03-03T13:00:00Z"
                                  << "6d ago";
        // Exactly seven days is the first age shown as a date; one hour less, in the row above,
        // still counts days.
        QTest::newRow("7 d") << "2026-03-03T12:00:00Z"
                             << "Mar 3, 2026";
        QTest::newRow("long ago") << "2025-01-05T10:00:00Z"
                                  << "Jan 5, 2025";
        // The day as received: late evening west of Greenwich stays on its own day.
        QTest::newRow("own offset") << "2025-01-05T23:30:00-05:00"
                                    << "Jan 5, 2025";
        // In UTC this instant is 22:30 on January 5, so converting before formatting would show
        // the wrong day. The row above errs the other way: 23:30 at -05:00 is already January 6 in
        // UTC.
        QTest::newRow("own offset east") << "2025-01-06T00:30:00+02:00"
                                         << "Jan 6, 2025";
    }
    void relativeTime()
    {
        QFETCH(QString, createdAt);
        QFETCH(QString, expected);
        // The timestamp goes through fromJson rather than being built directly, so the offset
        // written in the text must survive parsing for the two offset rows to pass.
        const AppNotification n = AppNotification::fromJson(record(QStringLiteral("x"), false, createdAt));
        QCOMPARE(Drawer::_formatTimestamp(n.createdAt, kNow), expected);
        // The same instant seen from a local clock gives the same age.
        QCOMPARE(Drawer::_formatTimestamp(n.createdAt, kNow.toLocalTime()), expected);
    }

    void displayOrder_data()
    {
        QTest::addColumn<QJsonArray>("stored");
        QTest::addColumn<QStringList>("expected");
        // Read state outranks time: a is the newest of the three but is read, so it comes last. Of
        // the unread ones, c from March 10 precedes b from March 9.
        QTest::newRow("unread first, newest first") << QJsonArray {record("a", true, "2026-03-10T11:00:00Z"),
            record("b", false, "2026-03-09T11:00:00Z"), record("c", false, "2026-03-10T10:00:00Z")}
                                                    << names({"c", "b", "a(r)"});
        QTest::newRow("read ones newest first")
            << QJsonArray {record("a", true, "2026-03-01T11:00:00Z"), record("b", true, "2026-03-09T11:00:00Z")}
            << names({"b(r)", "a(r)"});
        // 13:00 at +02:00 is 11:00 UTC, so the two are equal as instants although their texts
        // differ. The sort has to compare instants and be stable, or b could come first.
        QTest::newRow("the same instant keeps the stored order")
            << QJsonArray {record("a", false, "2026-03-10T11:00:00Z"), record("b", false, "2026-03-10T13:00:00+02:00")}
            << names({"a", "b"});
    }
    void displayOrder()
    {
        QFETCH(QJsonArray, stored);
        QFETCH(QStringList, expected);
        QList<AppNotification> list;
        for (const QJsonValue& v : stored)
            list.append(AppNotification::fromJson(v.toObject()));
        // The rule is checked on its own first and then through a loaded sheet, which tells a
        // wrong sort apart from a model that does not apply it.
        QCOMPARE(ids(Drawer::_sortNotifications(list)), expected);

        // The sheet's model lists the same order while its stored list keeps the page's.
        Sheet s;
        s.open(stored);
        QCOMPARE(ids(s.drawer->displayed()), expected);
        QCOMPARE(ids(s.drawer->notifications()), ids(list));
        QCOMPARE(s.drawer->rows()->rowCount(), expected.size());
        // IdRole holds the bare id, so the three characters of the "(r)" mark are cut from the
        // expected name first: "b(r)" becomes "b", while "c" stays as it is.
        QCOMPARE(s.drawer->rows()->data(s.drawer->rows()->index(0), NotificationListModel::IdRole).toString(),
            expected.first().chopped(expected.first().endsWith(QLatin1String("(r)")) ? 3 : 0));
    }

    void badgeText_data()
    {
        // Zero and negative counts give an empty text, 99 is the last count written in full, and
        // from 100 on the text stays "99+".
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("below zero") << -1 << "";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
        QTest::newRow("1000") << 1000 << "99+";
    }
    void badgeText()
    {
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(NotificationBellController::badgeText(count), expected);
    }

    // The bell starts from the hub's count and follows its badge stream.
    void bellFollowsTheHub()
    {
        test::ScriptedClient client;
        UnifiedNotificationService hub;
        RealtimeService realtime(&client.api);
        hub.attachRealtime(&realtime, &client.api);
        test::await(hub.initialize());
        // The list is empty while unreadCount says 7, so the hub can only have taken its count
        // from that field and not from counting records.
        client.server.respond(200, R"({"notifications":[],"unreadCount":7,"total":7})");
        test::await(hub.refreshUnreadCount());
        QCOMPARE(hub.unreadCount(), 7);

        NotificationBellController bell;
        // The hub already stands at 7 here, so the bell must read the current count when it is
        // attached; waiting for the next badge event would leave it at its old value.
        bell.setHub(&hub);
        QCOMPARE(bell.count(), 7);
        QVERIFY(bell.badgeVisible());
        realtime.onNotification(record(QStringLiteral("live"), false, QStringLiteral("2026-03-10T11:59:00Z")));
        QTRY_COMPARE(bell.count(), 8);
        // Disconnecting brings the bell down to 0, and with it the text becomes empty and the
        // badge is hidden.
        test::await(hub.disconnectWebSocket());
        QTRY_COMPARE(bell.count(), 0);
        QCOMPARE(bell.badgeText(), QString());
        QVERIFY(!bell.badgeVisible());
    }

    // --- the endpoints ------------------------------------------------------

    void requests_data()
    {
        // The op text is only a key that requests() compares to choose a call. Its last branch
        // takes anything it does not recognise as a delete, so a new op needs a branch of its own.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("first page") << "page 20 0"
                                    << "GET /api/notifications?limit=20&offset=0" << QByteArray();
        QTest::newRow("later page") << "page 20 40"
                                    << "GET /api/notifications?limit=20&offset=40" << QByteArray();
        QTest::newRow("unread only") << "unread"
                                     << "GET /api/notifications?isRead=false&limit=1&offset=0" << QByteArray();
        QTest::newRow("read only") << "read"
                                   << "GET /api/notifications?isRead=true&limit=5&offset=5" << QByteArray();
        QTest::newRow("mark one") << "mark"
                                  << "PATCH /api/notifications/n-1/read" << QByteArray();
        // This is the one request with a body, an empty JSON object; marking one record and
        // deleting send none.
        QTest::newRow("mark all") << "markAll"
                                  << "POST /api/notifications/mark-all-read" << QByteArray("{}");
        QTest::newRow("delete") << "delete"
                                << "DELETE /api/notifications/n-1" << QByteArray();
    }
    void requests()
    {
        QFETCH(QString, op);
        QFETCH(QString, request);
        QFETCH(QByteArray, body);
        test::ScriptedClient c;
        // The same page answers every op, including the marks and the delete. Its two records also
        // make unreadCount 2, which the unread branch expects.
        c.server.respond(200, pageBody(records(2)));
        ApiService& api = c.api;
        if (op == QLatin1String("page 20 0"))
            QCOMPARE(test::await(api.getNotifications(20, 0)).notifications.size(), 2);
        else if (op == QLatin1String("page 20 40"))
            test::await(api.getNotifications(20, 40));
        else if (op == QLatin1String("unread"))
            QCOMPARE(test::await(api.getNotifications(1, 0, false)).unreadCount, std::optional<int>(2));
        else if (op == QLatin1String("read"))
            test::await(api.getNotifications(5, 5, true));
        else if (op == QLatin1String("mark"))
            test::await(api.markNotificationAsRead(QStringLiteral("n-1")));
        else if (op == QLatin1String("markAll"))
            test::await(api.markAllNotificationsAsRead());
        else
            test::await(api.deleteNotification(QStringLiteral("n-1")));
        const auto sent = c.server.lastRequest();
        // Method and target are joined with a space to match the form used in the rows, so the
        // order of the query parameters is checked as well: isRead comes before limit and offset.
        QCOMPARE(QString::fromUtf8(sent.method + ' ' + sent.target), request);
        QCOMPARE(sent.body, body);
    }

    // --- the first page -----------------------------------------------------

    void firstPage_data()
    {
        // hasMore follows from the page being full, not from the total: pageBody(records(20))
        // reports a total of 20 and still expects more. After a failure it stays true and nothing
        // is listed.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<QString>("error");
        QTest::newRow("exactly 20: more may come") << 200 << pageBody(records(20)) << 20 << true << "";
        QTest::newRow("19: the end") << 200 << pageBody(records(19)) << 19 << false << "";
        QTest::newRow("none") << 200 << pageBody({}) << 0 << false << "";
        QTest::newRow("no list") << 200 << QByteArray(R"({"unreadCount":3})") << 0 << true
                                 << "Exception: No notifications data received";
        QTest::newRow("list of the wrong type")
            << 200 << QByteArray(R"({"notifications":{}})") << 0 << true << "Exception: No notifications data received";
        // One unreadable record rejects the whole page: the three good ones are not shown either,
        // so the expected count is 0 and not 3.
        QJsonArray withBroken = records(3);
        QJsonObject broken = record(QStringLiteral("x"), false, QString());
        broken.remove(QStringLiteral("createdAt"));
        withBroken.append(broken);
        QTest::newRow("one record without createdAt")
            << 200 << pageBody(withBroken) << 0 << true << "FormatException: notification record: \"createdAt\"";
        QTest::newRow("server error") << 500 << QByteArray(R"({"message":"Database is down"})") << 0 << true
                                      << "Database is down";
    }
    void firstPage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(int, count);
        QFETCH(bool, hasMore);
        QFETCH(QString, error);
        // This case does not use open(), because it needs its own status and has to look at
        // loading() before and right after start().
        Sheet s;
        QVERIFY(s.drawer->loading()); // a fresh sheet starts loading
        s.client.server.respond(status, answer);
        s.drawer->start();
        QVERIFY(s.drawer->loading());
        QVERIFY(QTest::qWaitFor([&] { return !s.drawer->loading(); }, 5000));
        QCOMPARE(s.lastTarget(), QStringLiteral("/api/notifications?limit=20&offset=0"));
        QCOMPARE(s.drawer->count(), count);
        QCOMPARE(s.drawer->hasMore(), hasMore);
        if (error.isEmpty()) {
            QVERIFY(!s.drawer->hasError());
            // The offset moves by the page size, not by the number of records received: it is 20
            // after a page of 19 and even after an empty one. A failed load leaves it at 0.
            QCOMPARE(s.drawer->offset(), 20);
        } else {
            QVERIFY(s.drawer->hasError());
            QVERIFY2(s.drawer->errorText().startsWith(error), qPrintable(s.drawer->errorText()));
            QCOMPARE(s.drawer->offset(), 0);
        }

        // "Retry" (and pull-to-refresh) loads the first page again and clears the error.
        s.client.server.respond(200, pageBody(records(2)));
        // This runs after every row, the successful ones too. After the page of 20 the count
        // becomes 2 and not 22, so a reload replaces the list rather than adding to it.
        test::await(s.drawer->_loadNotifications());
        QVERIFY(!s.drawer->hasError());
        QCOMPARE(s.drawer->count(), 2);
        QVERIFY(!s.drawer->hasMore());
    }

    // --- more pages ---------------------------------------------------------

    void loadMore()
    {
        Sheet s;
        // The first page must be full. With fewer than 20 records hasMore would be false and the
        // load-more calls below would send nothing.
        s.open(records(20));

        // A full second page: appended, the offset counts pages.
        s.client.server.respond(200, pageBody(records(20, 21)));
        test::await(s.drawer->_loadMoreNotifications());
        QCOMPARE(s.lastTarget(), QStringLiteral("/api/notifications?limit=20&offset=20"));
        QCOMPARE(s.drawer->count(), 40);
        QCOMPARE(s.drawer->offset(), 40);
        QVERIFY(s.drawer->hasMore());
        QCOMPARE(s.drawer->notifications().last().id, QStringLiteral("n40"));

        // A failing page: silent, the button stays.
        s.client.server.respond(500, R"({"message":"busy"})");
        test::await(s.drawer->_loadMoreNotifications());
        QCOMPARE(s.drawer->count(), 40);
        QCOMPARE(s.drawer->offset(), 40);
        QVERIFY(s.drawer->hasMore());
        QVERIFY(!s.drawer->loadingMore());
        QVERIFY(!s.drawer->hasError());

        // So does a page with an unreadable record.
        QJsonArray bad = records(1, 41);
        bad.append(QJsonObject {{QStringLiteral("id"), QStringLiteral("x")}});
        s.client.server.respond(200, pageBody(bad));
        test::await(s.drawer->_loadMoreNotifications());
        QCOMPARE(s.drawer->count(), 40);
        QVERIFY(s.drawer->hasMore());

        // An empty page: the list as it was, and the end.
        s.client.server.respond(200, pageBody({}));
        test::await(s.drawer->_loadMoreNotifications());
        // Asking for offset 40 again shows that neither of the two failed pages moved the paging,
        // so no records are skipped.
        QCOMPARE(s.lastTarget(), QStringLiteral("/api/notifications?limit=20&offset=40"));
        QCOMPARE(s.drawer->count(), 40);
        QVERIFY(!s.drawer->hasMore());

        // Nothing more is asked for.
        const auto asked = s.client.server.requests().size();
        test::await(s.drawer->_loadMoreNotifications());
        QCOMPARE(s.client.server.requests().size(), asked);
    }

    // One load-more at a time.
    void loadMoreOnceWhileLoading()
    {
        Sheet s;
        s.open(records(20));
        s.client.server.neverAnswer();
        const auto asked = s.client.server.requests().size();
        // Shortened only after the first page has loaded, so that page keeps the usual limits
        // while the unanswered request below gives up after about 300 ms.
        s.client.api.setTimeouts(
            {std::chrono::milliseconds(300), std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
        s.drawer->loadMore();
        // The flag is set before loadMore() returns, without any turn of the event loop, and that
        // is what turns the second call away.
        QVERIFY(s.drawer->loadingMore());
        s.drawer->loadMore();
        QTRY_COMPARE(s.client.server.requests().size(), asked + 1);
        // A second request would need some time to reach the server, so the count is checked again
        // after 100 ms, which is still well within the 300 ms timeout.
        QTest::qWait(100);
        QCOMPARE(s.client.server.requests().size(), asked + 1);
        // No answer in time: silent, and the button is offered again.
        QTRY_VERIFY(!s.drawer->loadingMore());
        QVERIFY(s.drawer->hasMore());
        QCOMPARE(s.drawer->count(), 20);
    }

    // --- live records -------------------------------------------------------

    void liveRecordsGoToTheHead()
    {
        Sheet s;
        s.open(records(20));
        // Created after the first page has loaded. By the check for three signals further down,
        // three live records have passed: the fresh one twice and the broken one.
        QSignalSpy badge(&s.hub, &UnifiedNotificationService::badge);

        // Through the hub, as the booking channel hands them over.
        const QJsonObject fresh = record(QStringLiteral("live"), false, QStringLiteral("2026-03-10T11:59:59Z"));
        s.realtime.onNotification(fresh);
        QTRY_COMPARE(s.drawer->count(), 21);
        QCOMPARE(s.drawer->notifications().first().id, QStringLiteral("live"));
        QCOMPARE(s.drawer->displayed().first().id, QStringLiteral("live"));
        QCOMPARE(s.drawer->offset(), 20); // live records do not move the paging

        // Not checked against the list: the same record twice is listed twice.
        s.realtime.onNotification(fresh);
        QTRY_COMPARE(s.drawer->count(), 22);

        // Unreadable (no createdAt): dropped, while the badge still rises.
        QJsonObject broken = fresh;
        broken.remove(QStringLiteral("createdAt"));
        const int before = s.hub.unreadCount();
        s.realtime.onNotification(broken);
        // Waiting for the hub's count and the badge signal first gives the unchanged list count
        // below its meaning: the record has been through the hub and the drawer still did not take
        // it.
        QTRY_COMPARE(s.hub.unreadCount(), before + 1);
        QTRY_COMPARE(badge.size(), 3);
        QCOMPARE(s.drawer->count(), 22);

        // A type in lower case or none at all reads as BOOKING_UPDATED.
        QJsonObject lower = record(
            QStringLiteral("lower"), false, QStringLiteral("2026-03-10T11:59:59Z"), QStringLiteral("booking_updated"));
        QJsonObject untyped = lower;
        untyped.remove(QStringLiteral("type"));
        untyped[QStringLiteral("id")] = QStringLiteral("untyped");
        s.realtime.onNotification(lower);
        s.realtime.onNotification(untyped);
        QTRY_COMPARE(s.drawer->count(), 24);
        // All four live records are unread and share 11:59:59, so the stored order decides, latest
        // arrival first. Rows 0 and 1 are "untyped" and "lower"; the two "live" records behind
        // them are BOOKING_APPROVED and would fail the comparison.
        for (int row = 0; row < 2; ++row)
            QCOMPARE(
                s.drawer->rows()->data(s.drawer->rows()->index(row), NotificationListModel::TypeNameRole).toString(),
                QStringLiteral("BOOKING_UPDATED"));
    }

    // --- marking read -------------------------------------------------------

    void markOneRead_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("staysRead");
        QTest::newRow("accepted") << 200 << true;
        QTest::newRow("refused: back as it was") << 500 << false;
        QTest::newRow("not found: back as it was") << 404 << false;
    }
    void markOneRead()
    {
        QFETCH(int, status);
        QFETCH(bool, staysRead);
        Sheet s;
        // The older record a is listed first only because it is unread. Once it is read, time
        // alone decides and b from 11:30 goes ahead of a from 11:00, which makes the change
        // visible as a move.
        s.open(QJsonArray {record("a", false, "2026-03-10T11:00:00Z"), record("b", true, "2026-03-10T11:30:00Z")});
        QVERIFY(s.drawer->hasUnread());
        QCOMPARE(ids(s.drawer->displayed()), (names({"a", "b(r)"})));
        QSignalSpy moved(s.drawer->rows(), &QAbstractItemModel::rowsMoved);

        s.client.server.respond(status, status == 200 ? QByteArray("{}") : QByteArray(R"({"message":"no"})"));
        // The call is kept and not awaited yet, so the state between the tap and the server's
        // answer can be checked.
        auto mark = s.drawer->_markAsRead(QStringLiteral("a"));
        // At once, before any answer: read, and shown after the newer read one.
        QCOMPARE(ids(s.drawer->displayed()), (names({"b(r)", "a(r)"})));
        QVERIFY(!s.drawer->hasUnread());
        // Exactly one move signal means the model shifts the existing row to its new place instead
        // of resetting the list.
        QCOMPARE(moved.size(), 1);
        test::await(std::move(mark));
        // Request 0 is the first page and request 1 the mark. The last request will not do here,
        // since the hub's count refresh may already have followed; the size check keeps at(1)
        // within range.
        QVERIFY(s.client.server.requests().size() >= 2);
        QCOMPARE(s.client.server.requests().at(1).target, QByteArray("/api/notifications/a/read"));
        QCOMPARE(s.drawer->notifications().first().isRead, staysRead);
        QCOMPARE(s.drawer->hasUnread(), !staysRead);
        QCOMPARE(ids(s.drawer->notifications()).first(), staysRead ? QStringLiteral("a(r)") : QStringLiteral("a"));

        // Needed for the check below too: a count refresh arriving late would raise the number of
        // requests and look like a second mark.
        s.settleCountRefresh();

        // A read record is not sent again.
        const auto asked = s.client.server.requests().size();
        test::await(s.drawer->_markAsRead(QStringLiteral("b")));
        QCOMPARE(s.client.server.requests().size(), asked);
    }

    void markAllRead_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("accepted") << 200;
        QTest::newRow("refused") << 500;
    }
    void markAllRead()
    {
        QFETCH(int, status);
        Sheet s;
        // b is read from the start, so a refusal has to return only a and c to unread; setting
        // every record back to unread would be wrong.
        s.open(QJsonArray {record("a", false, "2026-03-10T11:00:00Z"), record("b", true, "2026-03-10T11:30:00Z"),
            record("c", false, "2026-03-10T10:00:00Z")});
        QCOMPARE(ids(s.drawer->notifications()), (names({"a", "b(r)", "c"})));
        s.client.server.respond(status, status == 200 ? QByteArray("{}") : QByteArray(R"({"message":"no"})"));
        auto mark = s.drawer->_markAllAsRead();
        QCOMPARE(ids(s.drawer->notifications()), (names({"a(r)", "b(r)", "c(r)"})));
        QVERIFY(!s.drawer->hasUnread());
        // A record that arrives while the request is under way is kept either way.
        s.realtime.onNotification(record("live", false, "2026-03-10T11:59:00Z"));
        QTRY_COMPARE(s.drawer->count(), 4);
        test::await(std::move(mark));
        // In both outcomes "live" stays at the head and stays unread. A refusal therefore cannot
        // simply put back the list saved before the request, which did not contain it.
        if (status == 200)
            QCOMPARE(ids(s.drawer->notifications()), (names({"live", "a(r)", "b(r)", "c(r)"})));
        else
            QCOMPARE(ids(s.drawer->notifications()), (names({"live", "a", "b(r)", "c"})));
        s.settleCountRefresh();
    }

    // --- deleting -----------------------------------------------------------

    void deleting()
    {
        Sheet s;
        s.open(QJsonArray {record("a", false, "2026-03-10T11:00:00Z"), record("b", true, "2026-03-10T11:30:00Z")});
        // Live records are not checked against the list, so this gives a second record with the id
        // "a" and a count of 3 for the delete below.
        s.realtime.onNotification(record("a", false, "2026-03-10T11:00:00Z"));
        QTRY_COMPARE(s.drawer->count(), 3);
        QSignalSpy failed(s.drawer.get(), &Drawer::deleteFailed);
        const int unread = s.hub.unreadCount();

        // Refused: the record stays and its card is told to come back.
        s.client.server.respond(500, R"({"message":"no"})");
        test::await(s.drawer->_deleteNotification(QStringLiteral("a")));
        QCOMPARE(s.drawer->count(), 3);
        QCOMPARE(failed.size(), 1);
        // The signal carries the id, which is how the sheet finds the card to bring back.
        QCOMPARE(failed.first().first().toString(), QStringLiteral("a"));

        // Accepted: every record with that id goes, the count stays.
        s.client.server.respond(200, "{}");
        test::await(s.drawer->_deleteNotification(QStringLiteral("a")));
        QCOMPARE(s.client.server.lastRequest().method, QByteArray("DELETE"));
        // Both records named "a" go with one request, taking the list from 3 to 1.
        QCOMPARE(ids(s.drawer->notifications()), names({"b(r)"}));
        QCOMPARE(s.drawer->rows()->rowCount(), 1);
        // Two unread records have left the list and the hub's count is still the same: deleting
        // does not lower the badge.
        QCOMPARE(s.hub.unreadCount(), unread);
        QCOMPARE(failed.size(), 1);
    }

    // --- the sheet goes away ------------------------------------------------

    // Answers that arrive after the sheet was closed touch nothing.
    void answersAfterClosing()
    {
        Sheet s;
        s.open(records(20));
        s.client.server.neverAnswer();
        // The short timeouts make the pending requests fail while the case is still running, after
        // the sheet has been destroyed.
        s.client.api.setTimeouts(
            {std::chrono::milliseconds(300), std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
        s.drawer->loadMore();
        s.drawer->reload();
        s.drawer->_handleNotificationTap(QStringLiteral("n1"));
        s.drawer->deleteNotification(QStringLiteral("n2"));
        // Five is the first page plus load more, reload, the mark from the tap and the delete.
        // Waiting for them all makes sure each kind of request is pending when the sheet goes.
        QTRY_VERIFY(s.client.server.requests().size() >= 5);
        s.drawer.reset();
        // The hub's stream goes on without the sheet.
        s.realtime.onNotification(record("live", false, "2026-03-10T11:59:00Z"));
        // Every request now fails (no answer in time) after the sheet is gone.
        QTest::qWait(1000);
    }
};

// The class is declared in a .cpp file, so the .moc include after this line has to stay: it
// supplies the meta-object code that Q_OBJECT requires.
NIMBREL_TEST_GUILESS_MAIN(TestNotificationsDrawer)
#include "tst_notifications_drawer.moc"
