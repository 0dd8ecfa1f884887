// The meeting rooms page against a loopback server that answers with the
// exact bytes each case names: the day's load, failures and "Retry", the
// week strip, the refresh that runs only while today is shown, booking from
// the form (taken and refused), the page drawn offscreen and worked from the
// keyboard, and pictures of it in both themes and two widths. Then against
// the real server with its demo week: the day as the server has it, a
// request taken, and one refused over an approved booking in the server's words.

#include "await.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "my_app.h"
#include "page_driver.h"
#include "providers/auth_provider.h"
#include "providers/theme_provider.h"
#include "screens/rooms/room_booking_form_controller.h"
#include "screens/rooms/rooms_screen_controller.h"
#include "screenshot.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/toast_notification.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace nimbrel;

namespace {

// Wednesday 16 December 2026, 10:15.
const QDateTime kNow(QDate(2026, 12, 16), QTime(10, 15));
const QDate kThursday(2026, 12, 17);

QJsonObject bookedSlot(const char* id, const char* start, const char* end, const char* status,
    const char* purpose = nullptr, const char* bookedBy = nullptr)
{
    QJsonObject s {{QStringLiteral("id"), QString::fromUtf8(id)},
        {QStringLiteral("startTime"), QString::fromUtf8(start)}, {QStringLiteral("endTime"), QString::fromUtf8(end)},
        {QStringLiteral("status"), QString::fromUtf8(status)}};
    if (purpose)
        s.insert(QStringLiteral("purpose"), QString::fromUtf8(purpose));
    if (bookedBy)
        s.insert(QStringLiteral("bookedByName"), QString::fromUtf8(bookedBy));
    return s;
}

QJsonObject roomEntry(const char* room, const QJsonArray& booked)
{
    return {{QStringLiteral("room"), QString::fromUtf8(room)}, {QStringLiteral("bookedSlots"), booked}};
}

// A busy day: at 10:15 the Conference Room and the first phone booth are in
// use; the Agile Space has no free hour left but is free right now.
QJsonArray busyDay()
{
    return {roomEntry("CONFERENCE_ROOM",
                {bookedSlot("c1", "09:00", "10:30", "APPROVED", "Quarterly review", "Ana Souza"),
                    bookedSlot("c2", "10:00", "12:00", "APPROVED", "Design sprint", "Ben Okafor"),
                    bookedSlot("c3", "14:00", "15:00", "PENDING", "Client call")}),
        roomEntry("THINKING_SPACE",
            {bookedSlot("t1", "12:00", "19:00", "APPROVED", "Workshop", "Chen Li"),
                bookedSlot("t2", "16:00", "17:00", "PENDING")}),
        roomEntry("AGILE_SPACE",
            {bookedSlot("a1", "07:00", "10:00", "APPROVED"), bookedSlot("a2", "11:00", "20:00", "APPROVED")}),
        roomEntry("PODCAST_ROOM", {bookedSlot("p1", "13:00", "14:30", "APPROVED", "Episode 12", "Dana")}),
        roomEntry("GREEN_ROOM", {bookedSlot("g1", "15:00", "16:00", "PENDING")}),
        roomEntry("PHONE_BOOTH_1", {bookedSlot("b1", "10:00", "10:30", "APPROVED")}),
        QJsonObject {{QStringLiteral("room"), QStringLiteral("PHONE_BOOTH_2")}}};
}

QByteArray answer(const QJsonArray& availability)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("availability"), availability}}).toJson(QJsonDocument::Compact);
}

QByteArray message(const char* text)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("message"), QString::fromUtf8(text)}}).toJson();
}

QStringList textList(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

// The badges of a busy day in display order, at 10:15 today and on another day.
const QStringList kBusyTodayBadges
    = textList({"BUSY", "5h free", "0h free", "11h free", "Available", "Available", "BUSY", "Available"});
// On another day the first booth's half hour from 10:00 books no whole hour
// (the hours ignore minutes), so it shows "Available".
const QStringList kBusyOtherDayBadges
    = textList({"9h free", "5h free", "0h free", "11h free", "Available", "Available", "Available", "Available"});

// The rooms page loaded on its own in a window, its server scripted and its
// clock set to `now`.
struct Page {
    test::ScriptedHttpServer server;
    std::unique_ptr<test::TestRoot> root;
    QQuickView view;
    test::PageDriver pages {&view};
    QDateTime now = kNow;

    explicit Page(const QByteArray& availability = answer(busyDay()), bool dark = false, QSize size = {1280, 720})
    {
        server.respond(200, availability);
        test::TestRoot::Options options;
        options.storedDarkTheme = dark;
        options.arguments = {QStringLiteral("--server-url"), server.baseUrl()};
        root = std::make_unique<test::TestRoot>(options);
        view.resize(size);
        if (!root->load(view, QStringLiteral("RoomsScreen.qml")))
            qFatal("the rooms page did not load");
        view.show();
        controller()->setClock([this] { return now; });
    }

    MyApp* app() const { return root->root(); }
    QQuickItem* item(const QString& name) const { return pages.item(name); }
    RoomsScreenController* controller() const
    {
        return view.rootObject()->findChild<RoomsScreenController*>(QStringLiteral("roomsController"));
    }
    bool settled() const
    {
        return QTest::qWaitFor([&] { return !controller()->loading(); }, 10000);
    }
    // The availability requests, by day, in the order they were made.
    QStringList dayRequests() const
    {
        QStringList days;
        for (const auto& r : server.requests())
            if (r.target.startsWith("/api/rooms/availability/"))
                days << QString::fromUtf8(r.target.mid(int(qstrlen("/api/rooms/availability/"))));
        return days;
    }
    QStringList badges() const
    {
        QStringList out;
        for (const QString& room : textList({"CONFERENCE_ROOM", "THINKING_SPACE", "AGILE_SPACE", "PODCAST_ROOM",
                 "IMMERSIVE_ROOM", "GREEN_ROOM", "PHONE_BOOTH_1", "PHONE_BOOTH_2"})) {
            QQuickItem* card = item(QStringLiteral("roomCard_") + room);
            QQuickItem* text = card ? test::findItem(card, QStringLiteral("roomBadgeText")) : nullptr;
            out << (text ? text->property("text").toString() : QStringLiteral("(none)"));
        }
        return out;
    }
    bool visible(const QString& name) const
    {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
    bool sheetOpen(const QString& sheet) const
    {
        return QTest::qWaitFor(
            [&] {
                QQuickItem* s = item(sheet + QStringLiteral("Sheet"));
                return s && s->isVisible() && s->property("fraction").toDouble() > 0
                    && qAbs(s->property("fraction").toDouble() - s->property("openFraction").toDouble()) < 1e-3;
            },
            8000);
    }
    bool sheetGone(const QString& sheet) const
    {
        return QTest::qWaitFor(
            [&] {
                QQuickItem* s = item(sheet + QStringLiteral("Sheet"));
                return !s || !s->isVisible();
            },
            8000);
    }
    // Presses Tab until `name` has the keyboard; false after `most` presses.
    bool tabTo(const QString& name, int most = 40)
    {
        for (int i = 0; i <= most; ++i) {
            if (QQuickItem* target = item(name); target && target->hasActiveFocus())
                return true;
            QTest::keyClick(&view, Qt::Key_Tab);
        }
        qWarning() << "Tab never reached" << name << "; the keyboard is on" << view.activeFocusItem();
        return false;
    }
    bool type(const QString& text)
    {
        for (const QChar ch : text)
            QTest::keyClick(&view, ch.toLatin1());
        return true;
    }
    QString lastToast() const
    {
        auto* toasts = ToastNotification::forRoot(app());
        return toasts->count() ? toasts->messageAt(0) : QString();
    }
    // The open form's controller (the form sheet is made for each booking).
    RoomBookingFormController* form() const { return view.rootObject()->findChild<RoomBookingFormController*>(); }
    bool activate()
    {
        view.requestActivate();
        return QTest::qWaitForWindowActive(&view);
    }
};

// A form over a page's controller, as the form sheet makes it.
std::unique_ptr<RoomBookingFormController> formFor(Page& page, const char* room)
{
    auto form = std::make_unique<RoomBookingFormController>();
    form->setRoom(QString::fromUtf8(room));
    form->setScreen(page.controller());
    return form;
}

} // namespace

class TestRoomsScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- the day's load -------------------------------------------------------

    void loadsTheDayAndShowsEachRoomsBadge()
    {
        Page page;
        QVERIFY(page.settled());
        RoomsScreenController* c = page.controller();
        QCOMPARE(page.dayRequests().last(), QStringLiteral("2026-12-16"));
        QVERIFY(c->error().isEmpty());
        QCOMPARE(c->monthTitle(), QStringLiteral("December 2026"));
        // Every listed room is in the map, a room without bookedSlots with none.
        QCOMPARE(c->slotMap().size(), 7);
        QCOMPARE(c->slotMap().value(QStringLiteral("CONFERENCE_ROOM")).size(), 3);
        QVERIFY(c->slotMap().value(QStringLiteral("PHONE_BOOTH_2")).isEmpty());
        QCOMPARE(c->roomCards()->rowCount(), 8);
        QTRY_COMPARE(page.badges(), kBusyTodayBadges);
        // The busy room's card: its usage and its counts of the day.
        const QModelIndex conference = c->roomCards()->index(0);
        QCOMPARE(conference.data(RoomCardModel::UsageTextRole).toString(), QStringLiteral("25% used"));
        QCOMPARE(conference.data(RoomCardModel::ApprovedRole).toInt(), 2);
        QCOMPARE(conference.data(RoomCardModel::PendingRole).toInt(), 1);
        QCOMPARE(conference.data(RoomCardModel::CapacityTextRole).toString(), QStringLiteral("Capacity: 20"));
        // Four columns at this width.
        QQuickItem* grid = page.item(QStringLiteral("roomGrid"));
        QCOMPARE(grid->property("cellWidth").toDouble(), grid->width() / 4);
    }

    // A new answer updates the cards in place: the same delegates, only the
    // rows that changed, no reset.
    void reloadUpdatesCardsInPlace()
    {
        Page page;
        QVERIFY(page.settled());
        QTRY_COMPARE(page.badges(), kBusyTodayBadges);
        QQuickItem* podcast = page.item(QStringLiteral("roomCard_PODCAST_ROOM"));
        QAbstractItemModel* cards = page.controller()->roomCards();
        QSignalSpy reset(cards, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(cards, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(cards, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(cards, &QAbstractItemModel::dataChanged);

        QJsonArray day = busyDay();
        day.replace(3, roomEntry("PODCAST_ROOM", {bookedSlot("p1", "11:00", "19:00", "APPROVED")}));
        page.server.respond(200, answer(day));
        page.controller()->reload();
        QVERIFY(page.settled());
        QCOMPARE(reset.size(), 0);
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 3);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 3);
        QTRY_COMPARE(page.badges().at(3), QStringLiteral("4h free"));
        QCOMPARE(page.item(QStringLiteral("roomCard_PODCAST_ROOM")), podcast);
    }

    // A failed load shows the error with its text instead of the grid, never
    // a crash; "Retry" loads again.
    void failedLoadShowsTheErrorAndRetries_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // text the error must hold
        QTest::newRow("the server's words")
            << 503 << message("Room service is down for maintenance") << "Room service is down for maintenance";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>gateway</html>") << "";
        QTest::newRow("availability of the wrong type")
            << 200 << QByteArray(R"({"availability":"none"})") << "availability";
        QTest::newRow("a slot without its times")
            << 200 << QByteArray(R"({"availability":[{"room":"GREEN_ROOM","bookedSlots":[{"status":"APPROVED"}]}]})")
            << "startTime";
        QTest::newRow("an entry without its room")
            << 200 << QByteArray(R"({"availability":[{"bookedSlots":[]}]})") << "room";
    }
    void failedLoadShowsTheErrorAndRetries()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        Page page;
        QVERIFY(page.settled());
        page.server.respond(status, body);
        page.controller()->reload();
        QVERIFY(page.settled());
        const QString error = page.controller()->error();
        QVERIFY2(!error.isEmpty() && error.contains(expected), qPrintable(error));
        QTRY_VERIFY(page.visible(QStringLiteral("roomsError")));
        QVERIFY(!page.visible(QStringLiteral("roomGrid")));
        QCOMPARE(page.item(QStringLiteral("roomsErrorText"))->property("text").toString(), error);

        page.server.respond(200, answer(busyDay()));
        const qsizetype before = page.dayRequests().size();
        QVERIFY(page.pages.click(QStringLiteral("roomsRetry")));
        QVERIFY(page.settled());
        QCOMPARE(page.dayRequests().size(), before + 1);
        QVERIFY(page.controller()->error().isEmpty());
        QTRY_VERIFY(page.visible(QStringLiteral("roomGrid")));
        QVERIFY(!page.visible(QStringLiteral("roomsError")));
        QTRY_COMPARE(page.badges(), kBusyTodayBadges);
    }

    // Pulling the grid down past its top loads the day again, and so does F5.
    void pullAndF5Reload()
    {
        Page page;
        QVERIFY(page.settled());
        QVERIFY(page.activate());
        QQuickItem* grid = page.item(QStringLiteral("roomGrid"));
        QTRY_VERIFY(grid->isVisible());
        qsizetype before = page.dayRequests().size();

        // A short pull springs back without a load.
        const QPoint from = grid->mapToScene(QPointF(grid->width() / 2, 40)).toPoint();
        const auto pull = [&](int distance) {
            QTest::mousePress(&page.view, Qt::LeftButton, {}, from);
            for (int dy = 8; dy <= distance; dy += 8)
                QTest::mouseMove(&page.view, from + QPoint(0, dy));
            QTest::mouseRelease(&page.view, Qt::LeftButton, {}, from + QPoint(0, distance));
        };
        pull(40);
        QVERIFY(page.settled());
        QTRY_VERIFY(!grid->property("moving").toBool());
        QCOMPARE(page.dayRequests().size(), before);
        pull(240);
        QTRY_COMPARE(page.dayRequests().size(), before + 1);
        QVERIFY(page.settled());

        before = page.dayRequests().size();
        grid->forceActiveFocus();
        QTest::keyClick(&page.view, Qt::Key_F5);
        QVERIFY(page.controller()->loading());
        QVERIFY(page.settled());
        QCOMPARE(page.dayRequests().size(), before + 1);
    }

    // --- the week strip ---------------------------------------------------------

    void selectingADay()
    {
        Page page;
        QVERIFY(page.settled());
        RoomsScreenController* c = page.controller();
        QVERIFY(!page.item(QStringLiteral("roomsTodayButton"))->isEnabled()); // today is shown
        // A past day of the week and next week's Monday are not offered.
        const qsizetype before = page.dayRequests().size();
        QVERIFY(!c->selectDay(QDate(2026, 12, 14)));
        QVERIFY(!c->selectDay(QDate(2026, 12, 21)));
        QVERIFY(!page.item(QStringLiteral("dayCell_MON"))->isEnabled());
        QCOMPARE(page.item(QStringLiteral("dayCell_MON"))->opacity(), 0.3);
        QCOMPARE(page.item(QStringLiteral("dayCell_SUN"))->opacity(), 1.0);
        QCOMPARE(page.dayRequests().size(), before);
        QCOMPARE(c->selectedDay(), kNow.date());

        // A tap on Thursday loads Thursday: nobody is busy on another day.
        QVERIFY(page.pages.click(QStringLiteral("dayCell_THU")));
        QCOMPARE(c->selectedDay(), kThursday);
        QVERIFY(page.settled());
        QCOMPARE(page.dayRequests().last(), QStringLiteral("2026-12-17"));
        QTRY_COMPARE(page.badges(), kBusyOtherDayBadges);
        QVERIFY(page.item(QStringLiteral("roomsTodayButton"))->isEnabled());
        // Sunday of this week is offered.
        QVERIFY(c->selectDay(QDate(2026, 12, 20)));
        QVERIFY(page.settled());
        QCOMPARE(page.dayRequests().last(), QStringLiteral("2026-12-20"));

        // "Today" comes back and loads today.
        QVERIFY(page.pages.click(QStringLiteral("roomsTodayButton")));
        QCOMPARE(c->selectedDay(), kNow.date());
        QVERIFY(page.settled());
        QCOMPARE(page.dayRequests().last(), QStringLiteral("2026-12-16"));
        QTRY_COMPARE(page.badges(), kBusyTodayBadges);
        QTRY_VERIFY(!page.item(QStringLiteral("roomsTodayButton"))->isEnabled());
    }

    // --- the refresh --------------------------------------------------------------

    // Every period the page loads today again (and sees who is busy by then);
    // on another day a period passes without a load.
    void refreshesOnlyWhileTodayIsShown()
    {
        Page page;
        QVERIFY(page.settled());
        RoomsScreenController* c = page.controller();
        QCOMPARE(c->refreshInterval(), 30000);
        auto* timer = c->findChild<QTimer*>(QStringLiteral("roomsRefreshTimer"));
        QVERIFY(timer && timer->isActive());
        c->setRefreshInterval(20);
        QSignalSpy ticks(timer, &QTimer::timeout);

        // Today: the clock has moved on to 12:30, the tick loads and the
        // Conference Room is free again.
        page.now = QDateTime(kNow.date(), QTime(12, 30));
        qsizetype before = page.dayRequests().size();
        QVERIFY(ticks.wait(5000));
        QVERIFY(c->loading()); // the tick started a load
        c->setRefreshInterval(RoomsScreenController::kRefreshMs); // no more ticks while it ends
        QVERIFY(page.settled());
        QTRY_VERIFY(page.dayRequests().size() > before);
        QCOMPARE(page.dayRequests().last(), QStringLiteral("2026-12-16"));
        QTRY_COMPARE(page.badges().first(), QStringLiteral("9h free"));

        // Another day: ticks pass without a load.
        QVERIFY(c->selectDay(kThursday));
        QVERIFY(page.settled());
        before = page.dayRequests().size();
        c->setRefreshInterval(20);
        ticks.clear();
        QVERIFY(ticks.wait(5000));
        QVERIFY(!c->loading());
        QVERIFY(ticks.wait(5000));
        QVERIFY(!c->loading());
        QCOMPARE(page.dayRequests().size(), before);
    }

    // The page goes while a load is on its way: nothing is touched when the
    // answer arrives, and the timer went with it.
    void pageGoesAwayDuringALoad()
    {
        Page page;
        QVERIFY(page.settled());
        auto controller = std::make_unique<RoomsScreenController>();
        QPointer<QTimer> timer = controller->findChild<QTimer*>(QStringLiteral("roomsRefreshTimer"));
        controller->setRoot(page.app()); // opens: loads today and starts the timer
        QVERIFY(timer && timer->isActive());
        QVERIFY(controller->loading());
        controller.reset();
        QVERIFY(timer.isNull());
        // A later request on the same client has its answer after the first.
        const RoomDayAvailability day = test::await(page.app()->apiService()->getRoomAvailability(kThursday));
        QCOMPARE(day.slotsByRoom.size(), 7);
    }

    // --- booking -------------------------------------------------------------------

    // Taken: the message bar says so for four seconds, the form is told and
    // the day loads again. Refused: the server's words after "Failed to book
    // room: ", the form keeps its values, nothing reloads.
    void submitBooking_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("toast");
        QTest::newRow("taken") << 201 << answer(busyDay()) << true << "Room booking submitted successfully";
        QTest::newRow("refused") << 409 << message("Conference Room is already booked from 09:00 to 10:30") << false
                                 << "Failed to book room: Conference Room is already booked from 09:00 to 10:30";
        QTest::newRow("not allowed") << 403 << message("Only staff can book rooms") << false
                                     << "Failed to book room: Only staff can book rooms";
    }
    void submitBooking()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, taken);
        QFETCH(QString, toast);
        Page page;
        QVERIFY(page.settled());
        QVERIFY(page.controller()->selectDay(kThursday));
        QVERIFY(page.settled());
        auto form = formFor(page, "CONFERENCE_ROOM");
        QCOMPARE(form->day(), kThursday);
        QCOMPARE(form->startText(), QStringLiteral("09:00")); // another day
        form->setPurpose(QStringLiteral("Board prep"));
        form->setAttendees(QStringLiteral("8"));
        QSignalSpy submitted(form.get(), &RoomBookingFormController::submitted);
        page.server.respond(status, body);
        const qsizetype requestsBefore = page.server.requests().size();
        form->submit();
        QVERIFY(form->submitting());
        QTRY_VERIFY(!form->submitting());
        QCOMPARE(submitted.size(), taken ? 1 : 0);
        QCOMPARE(page.lastToast(), toast);
        auto* toasts = ToastNotification::forRoot(page.app());
        QCOMPARE(toasts->durationAt(0), 4000);
        QCOMPARE(toasts->typeAt(0), taken ? ToastType::Success : ToastType::Error);
        QCOMPARE(form->purpose(), QStringLiteral("Board prep"));

        const auto& requests = page.server.requests();
        const auto& post = requests.at(requestsBefore);
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.target, QByteArray("/api/rooms"));
        QCOMPARE(QJsonDocument::fromJson(post.body).object(),
            (QJsonObject {{QStringLiteral("room"), QStringLiteral("CONFERENCE_ROOM")},
                {QStringLiteral("date"), QStringLiteral("2026-12-17")},
                {QStringLiteral("startTime"), QStringLiteral("09:00")},
                {QStringLiteral("endTime"), QStringLiteral("10:00")},
                {QStringLiteral("purpose"), QStringLiteral("Board prep")}, {QStringLiteral("attendees"), 8}}));
        if (taken) {
            QVERIFY(page.settled());
            QTRY_COMPARE(page.server.requests().size(), requestsBefore + 2);
            QCOMPARE(page.dayRequests().last(), QStringLiteral("2026-12-17"));
        } else {
            QCOMPARE(page.server.requests().size(), requestsBefore + 1);
        }
    }

    // The form's rules against the page's clock: the opening times, the
    // wheels that cannot open, the checks that stop a request before it goes.
    void formRulesOnThePagesClock_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("opensWith");
        QTest::addColumn<bool>("startWheel");
        QTest::addColumn<QString>("attendees");
        QTest::addColumn<QString>("refusal"); // the message of a submit, "" when it is sent
        QTest::newRow("07:10") << QTime(7, 10) << "08:00-08:30" << true << "2"
                               << "";
        QTest::newRow("13:05") << QTime(13, 5) << "13:30-14:00" << true << "20"
                               << "";
        QTest::newRow("19:45: refused as past, no start wheel") << QTime(19, 45) << "19:30-20:00" << false << "2"
                                                                << "Cannot book a time in the past";
        QTest::newRow("25 for the Conference Room") << QTime(13, 5) << "13:30-14:00" << true << "25"
                                                    << "Attendees exceeds room capacity of 20";
    }
    void formRulesOnThePagesClock()
    {
        QFETCH(QTime, now);
        QFETCH(QString, opensWith);
        QFETCH(bool, startWheel);
        QFETCH(QString, attendees);
        QFETCH(QString, refusal);
        Page page;
        QVERIFY(page.settled());
        page.now = QDateTime(kNow.date(), now);
        auto form = formFor(page, "CONFERENCE_ROOM");
        QCOMPARE(form->startText() + QLatin1Char('-') + form->endText(), opensWith);
        QCOMPARE(form->openWheel(true), startWheel);
        if (!startWheel)
            QCOMPARE(page.lastToast(), QStringLiteral("No available time slots for this date"));
        form->setPurpose(QStringLiteral("Sync"));
        form->setAttendees(attendees);
        page.server.respond(201, answer(busyDay()));
        const qsizetype before = page.server.requests().size();
        form->submit();
        if (refusal.isEmpty()) {
            QTRY_VERIFY(page.lastToast() == QLatin1String("Room booking submitted successfully"));
            QCOMPARE(page.server.requests().at(before).method, QByteArray("POST"));
        } else {
            QCOMPARE(page.lastToast(), refusal);
            QCOMPARE(ToastNotification::forRoot(page.app())->durationAt(0), 4000);
            QVERIFY(!form->submitting());
            QCOMPARE(page.server.requests().size(), before);
        }
    }

    // Fields that fail show their errors and nothing is sent; fixing them
    // clears the errors.
    void fieldErrorsStopTheRequest()
    {
        Page page;
        QVERIFY(page.settled());
        auto form = formFor(page, "GREEN_ROOM");
        QVERIFY(form->purposeError().isEmpty()); // not checked yet
        form->setAttendees(QStringLiteral("0"));
        const qsizetype before = page.server.requests().size();
        form->submit();
        QCOMPARE(form->purposeError(), QStringLiteral("Required"));
        QCOMPARE(form->attendeesError(), QStringLiteral("Must be at least 1"));
        QVERIFY(!form->submitting());
        form->setAttendees(QString());
        QCOMPARE(form->attendeesError(), QStringLiteral("Required"));
        form->setPurpose(QStringLiteral("Rehearsal"));
        form->setAttendees(QStringLiteral("3"));
        QVERIFY(form->purposeError().isEmpty());
        QVERIFY(form->attendeesError().isEmpty());
        QCOMPARE(page.server.requests().size(), before);
        QCOMPARE(form->attendeesHint(), QStringLiteral("Max: 6"));
        QCOMPARE(form->title(), QStringLiteral("Book Green Room"));
        QCOMPARE(form->dayText(), QStringLiteral("Wednesday, December 16, 2026"));
    }

    // --- the page on screen ------------------------------------------------------

    // Tab reaches the week strip, the arrows change the day; Tab reaches the
    // grid, the arrows move between rooms, Enter opens one, Escape closes it
    // and the keyboard is back on the grid; a block of the timeline opens its
    // details by Enter.
    void keyboardOnly()
    {
        Page page;
        QVERIFY(page.settled());
        QVERIFY(page.activate());
        RoomsScreenController* c = page.controller();
        QVERIFY(page.tabTo(QStringLiteral("dayStrip")));
        QTest::keyClick(&page.view, Qt::Key_Right);
        QCOMPARE(c->selectedDay(), kThursday);
        QVERIFY(page.settled());
        QTest::keyClick(&page.view, Qt::Key_Left);
        QCOMPARE(c->selectedDay(), kNow.date());
        QTest::keyClick(&page.view, Qt::Key_Left); // Tuesday is past
        QCOMPARE(c->selectedDay(), kNow.date());
        QVERIFY(page.settled());

        QVERIFY(page.tabTo(QStringLiteral("roomGrid")));
        QTest::keyClick(&page.view, Qt::Key_Right);
        QCOMPARE(page.item(QStringLiteral("roomGrid"))->property("currentIndex").toInt(), 1);
        QTest::keyClick(&page.view, Qt::Key_Left);
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(page.sheetOpen(QStringLiteral("roomDay")));
        QCOMPARE(c->openRoom(), QStringLiteral("CONFERENCE_ROOM"));
        QCOMPARE(page.item(QStringLiteral("roomDaySubtitle"))->property("text").toString(),
            QStringLiteral("Capacity: 20 | Wed, Dec 16"));
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(page.sheetGone(QStringLiteral("roomDay")));
        QTRY_VERIFY(page.item(QStringLiteral("roomGrid"))->hasActiveFocus());
        QVERIFY(c->openRoom().isEmpty());

        // Again, into the timeline: the first block, its details, back.
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(page.sheetOpen(QStringLiteral("roomDay")));
        QVERIFY(page.tabTo(QStringLiteral("timelineBlock_09:00")));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(page.sheetOpen(QStringLiteral("roomSlot")));
        QVERIFY(
            test::saveScreenshot(page.view, test::screenshotPath(QStringLiteral("rooms-booking-details-light-1280"))));
        QCOMPARE(page.item(QStringLiteral("roomSlotChip"))->property("text").toString(), QStringLiteral("Approved"));
        QCOMPARE(page.item(QStringLiteral("roomSlot_Date"))->property("text").toString(),
            QStringLiteral("Wed, Dec 16, 2026"));
        QCOMPARE(
            page.item(QStringLiteral("roomSlot_Time"))->property("text").toString(), QStringLiteral("09:00 - 10:30"));
        QCOMPARE(page.item(QStringLiteral("roomSlot_Purpose"))->property("text").toString(),
            QStringLiteral("Quarterly review"));
        QCOMPARE(
            page.item(QStringLiteral("roomSlot_Booked by"))->property("text").toString(), QStringLiteral("Ana Souza"));
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(page.sheetGone(QStringLiteral("roomSlot")));
        QTRY_VERIFY(page.item(QStringLiteral("timelineBlock_09:00"))->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(page.sheetGone(QStringLiteral("roomDay")));
        QTRY_VERIFY(page.item(QStringLiteral("roomGrid"))->hasActiveFocus());
    }

    // The form from the room sheet: the wheels set the times, a refusal
    // keeps the form open with its values, a taken request closes it; the
    // request carries what the wheels and fields say.
    void bookingThroughTheForm()
    {
        Page page;
        QVERIFY(page.settled());
        QVERIFY(page.activate());
        QVERIFY(page.pages.click(QStringLiteral("roomCard_CONFERENCE_ROOM")));
        QVERIFY(page.sheetOpen(QStringLiteral("roomDay")));
        QVERIFY(page.pages.click(QStringLiteral("roomDayBook")));
        QVERIFY(page.sheetOpen(QStringLiteral("roomBookingForm")));
        QVERIFY(page.sheetGone(QStringLiteral("roomDay")));
        RoomBookingFormController* form = page.form();
        QVERIFY(form);
        QCOMPARE(page.item(QStringLiteral("roomFormTitle"))->property("text").toString(),
            QStringLiteral("Book Conference Room"));
        QCOMPARE(page.item(QStringLiteral("roomFormDay"))->property("text").toString(),
            QStringLiteral("Wednesday, December 16, 2026"));
        // 10:15 today: the form opens on 10:30-11:00.
        QCOMPARE(page.item(QStringLiteral("roomFormStartText"))->property("text").toString(), QStringLiteral("10:30"));

        // The start wheel from 10 o'clock: two hours down, Enter; the end follows.
        QVERIFY(page.tabTo(QStringLiteral("roomFormStartButton")));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(page.sheetOpen(QStringLiteral("roomTimeWheel")));
        QCOMPARE(
            page.item(QStringLiteral("roomWheelTitle"))->property("text").toString(), QStringLiteral("Start Time"));
        QCOMPARE(form->wheelHourTexts().first(), QStringLiteral("10"));
        QTRY_VERIFY(page.item(QStringLiteral("roomWheelHours"))->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Down);
        QTest::keyClick(&page.view, Qt::Key_Down);
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(page.sheetGone(QStringLiteral("roomTimeWheel")));
        QCOMPARE(page.item(QStringLiteral("roomFormStartText"))->property("text").toString(), QStringLiteral("12:30"));
        QCOMPARE(page.item(QStringLiteral("roomFormEndText"))->property("text").toString(), QStringLiteral("13:00"));
        QTRY_VERIFY(page.item(QStringLiteral("roomFormStartButton"))->hasActiveFocus());

        // Escape closes a wheel without touching its field.
        QTest::keyClick(&page.view, Qt::Key_Tab);
        QTRY_VERIFY(page.item(QStringLiteral("roomFormEndButton"))->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Space);
        QVERIFY(page.sheetOpen(QStringLiteral("roomTimeWheel")));
        QTest::keyClick(&page.view, Qt::Key_Down);
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(page.sheetGone(QStringLiteral("roomTimeWheel")));
        QCOMPARE(page.item(QStringLiteral("roomFormEndText"))->property("text").toString(), QStringLiteral("13:00"));
        QTRY_VERIFY(page.item(QStringLiteral("roomFormEndButton"))->hasActiveFocus());
        QVERIFY(page.visible(QStringLiteral("roomBookingFormSheet")));

        // The end wheel by mouse: one hour on, ":30", "Done".
        QVERIFY(page.pages.click(QStringLiteral("roomFormEndButton")));
        QVERIFY(page.sheetOpen(QStringLiteral("roomTimeWheel")));
        QCOMPARE(page.item(QStringLiteral("roomWheelTitle"))->property("text").toString(), QStringLiteral("End Time"));
        QVERIFY(test::saveScreenshot(page.view, test::screenshotPath(QStringLiteral("rooms-time-wheel-light-1280"))));
        page.item(QStringLiteral("roomWheelHours"))->setProperty("currentIndex", 1);
        page.item(QStringLiteral("roomWheelMinutes"))->setProperty("currentIndex", 1);
        QVERIFY(page.pages.click(QStringLiteral("roomWheelDone")));
        QVERIFY(page.sheetGone(QStringLiteral("roomTimeWheel")));
        QCOMPARE(page.item(QStringLiteral("roomFormEndText"))->property("text").toString(), QStringLiteral("14:30"));

        QVERIFY(page.pages.click(QStringLiteral("roomFormPurpose")));
        page.type(QStringLiteral("Design review"));
        QVERIFY(page.tabTo(QStringLiteral("roomFormAttendees")));
        QTest::keyClick(&page.view, Qt::Key_A, Qt::ControlModifier);
        page.type(QStringLiteral("6"));
        QVERIFY(page.tabTo(QStringLiteral("roomFormVertical")));
        QTest::keyClick(&page.view, Qt::Key_Down); // the first vertical
        QCOMPARE(form->vertical(), QStringLiteral("BFSI"));

        // Refused: the form stays with its values and says why.
        page.server.respond(409, message("Conference Room is already booked from 12:00 to 13:00"));
        QVERIFY(page.tabTo(QStringLiteral("roomFormSubmit")));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(form->submitting()); // the button turns into a spinner while the request is out
        QVERIFY(page.visible(QStringLiteral("roomFormSubmitProgress")));
        QVERIFY(!page.item(QStringLiteral("roomFormSubmit"))->isEnabled());
        QTRY_COMPARE(page.lastToast(),
            QStringLiteral("Failed to book room: Conference Room is already booked from 12:00 to 13:00"));
        QTRY_VERIFY(!form->submitting());
        QVERIFY(page.visible(QStringLiteral("roomBookingFormSheet")));
        QVERIFY(!page.item(QStringLiteral("roomBookingFormSheet"))->property("closing").toBool());
        QCOMPARE(
            page.item(QStringLiteral("roomFormPurpose"))->property("text").toString(), QStringLiteral("Design review"));
        const QJsonObject expected {{QStringLiteral("room"), QStringLiteral("CONFERENCE_ROOM")},
            {QStringLiteral("date"), QStringLiteral("2026-12-16")},
            {QStringLiteral("startTime"), QStringLiteral("12:30")},
            {QStringLiteral("endTime"), QStringLiteral("14:30")},
            {QStringLiteral("purpose"), QStringLiteral("Design review")}, {QStringLiteral("attendees"), 6},
            {QStringLiteral("vertical"), QStringLiteral("BFSI")}};
        QCOMPARE(QJsonDocument::fromJson(page.server.lastRequest().body).object(), expected);

        // Taken: the form closes, the keyboard is back on the grid.
        page.server.respond(201, answer(busyDay()));
        QVERIFY(page.pages.click(QStringLiteral("roomFormSubmit")));
        QTRY_COMPARE(page.lastToast(), QStringLiteral("Room booking submitted successfully"));
        QVERIFY(page.sheetGone(QStringLiteral("roomBookingForm")));
        QTRY_VERIFY(!page.form());
        QTRY_VERIFY(page.item(QStringLiteral("roomGrid"))->hasActiveFocus());
        const auto& requests = page.server.requests();
        const auto post = std::find_if(requests.crbegin(), requests.crend(),
            [](const test::ScriptedHttpServer::Request& r) { return r.method == "POST"; });
        QCOMPARE(QJsonDocument::fromJson(post->body).object(), expected);
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("light wide") << false << QSize(1280, 720);
        QTest::newRow("dark wide") << true << QSize(1280, 720);
        QTest::newRow("light narrow") << false << QSize(700, 720);
        QTest::newRow("dark narrow") << true << QSize(700, 720);
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        Page page(answer(busyDay()), dark, size);
        QVERIFY(page.settled());
        QTRY_COMPARE(page.badges().mid(0, 4), kBusyTodayBadges.mid(0, 4)); // the rows in view
        QQuickItem* grid = page.item(QStringLiteral("roomGrid"));
        QCOMPARE(grid->property("cellWidth").toDouble(), grid->width() / (size.width() > 900 ? 4 : 2));
        const QString suffix
            = (dark ? QStringLiteral("-dark-") : QStringLiteral("-light-")) + QString::number(size.width());
        QTest::qWait(300);
        QVERIFY(test::saveScreenshot(page.view, test::screenshotPath(QStringLiteral("rooms-busy-day") + suffix)));

        QVERIFY(page.pages.click(QStringLiteral("roomCard_CONFERENCE_ROOM")));
        QVERIFY(page.sheetOpen(QStringLiteral("roomDay")));
        QVERIFY(test::saveScreenshot(page.view, test::screenshotPath(QStringLiteral("rooms-room-sheet") + suffix)));

        QVERIFY(page.pages.click(QStringLiteral("roomDayBook")));
        QVERIFY(page.sheetOpen(QStringLiteral("roomBookingForm")));
        QVERIFY(page.sheetGone(QStringLiteral("roomDay")));
        page.form()->setAttendees(QString());
        QVERIFY(page.pages.click(QStringLiteral("roomFormSubmit")));
        QTRY_COMPARE(page.form()->purposeError(), QStringLiteral("Required"));
        QTest::qWait(300);
        QVERIFY(test::saveScreenshot(page.view, test::screenshotPath(QStringLiteral("rooms-form-error") + suffix)));
    }

    // --- the real server ------------------------------------------------------

    // A user's page shows the day as the server has it; a request goes in as
    // PENDING; once a manager has approved it, the same request is refused
    // and the message bar shows the server's words.
    void againstTheServer()
    {
        test::ServerProcess server;
        QVERIFY2(server.start({QStringLiteral("--seed-demo")}), server.log().constData());
        const auto accounts = test::demoAccountsOf(server.dataDir());
        QVERIFY(accounts.contains(QStringLiteral("user")) && accounts.contains(QStringLiteral("manager")));
        const auto signedIn = [&](const char* name) {
            test::TestRoot::Options options;
            options.storedDarkTheme = false;
            options.arguments = {QStringLiteral("--server-url"), server.baseUrl().toString()};
            auto root = std::make_unique<test::TestRoot>(options);
            AuthProvider* auth = root->root()->authProvider();
            if (!QTest::qWaitFor([auth] { return !auth->isLoading(); }, 10000))
                return std::unique_ptr<test::TestRoot>();
            const test::DemoAccount& account = accounts[QString::fromUtf8(name)];
            test::await(auth->login(account.name, account.password));
            return auth->user() ? std::move(root) : std::unique_ptr<test::TestRoot>();
        };
        auto user = signedIn("user");
        auto manager = signedIn("manager");
        QVERIFY(user && manager);
        QQuickView view;
        view.resize(1280, 720);
        QVERIFY(user->load(view, QStringLiteral("RoomsScreen.qml")));
        view.show();
        auto* page = view.rootObject()->findChild<RoomsScreenController*>(QStringLiteral("roomsController"));
        QVERIFY(QTest::qWaitFor([page] { return page->loaded() && !page->loading(); }, 10000));
        QVERIFY2(page->error().isEmpty(), qPrintable(page->error()));

        // The day as the server answers it, every room listed; today the
        // Conference Room holds an approved booking.
        ApiService* api = user->root()->apiService();
        const RoomDayAvailability today = test::await(api->getRoomAvailability(page->selectedDay()));
        QCOMPARE(page->slotMap(), today.slotsByRoom);
        QCOMPARE(page->slotMap().size(), 8);
        QVERIFY(page->roomCards()->index(0).data(RoomCardModel::ApprovedRole).toInt() >= 1);
        QTest::qWait(300); // the usage bars grow into place
        QVERIFY(test::saveScreenshot(view, test::screenshotPath(QStringLiteral("rooms-demo-server-light-1280"))));
        user->root()->themeProvider()->toggleTheme();
        QVERIFY(test::saveScreenshot(view, test::screenshotPath(QStringLiteral("rooms-demo-server-dark-1280")), 800));
        user->root()->themeProvider()->toggleTheme();

        // A request a week ahead: taken, PENDING, in the day's answer.
        const QDate day = QDate::currentDate().addDays(8);
        auto form = std::make_unique<RoomBookingFormController>();
        form->setRoom(QStringLiteral("PODCAST_ROOM"));
        form->setDay(day);
        form->setScreen(page);
        form->setPurpose(QStringLiteral("Podcast rehearsal"));
        form->setAttendees(QStringLiteral("3"));
        QSignalSpy submitted(form.get(), &RoomBookingFormController::submitted);
        form->submit();
        QVERIFY(submitted.wait(10000));
        auto* toasts = ToastNotification::forRoot(user->root());
        QCOMPARE(toasts->messageAt(0), QStringLiteral("Room booking submitted successfully"));
        const auto slotsOn = [&](ApiService* client) {
            return test::await(client->getRoomAvailability(day)).slotsOf(QStringLiteral("PODCAST_ROOM"));
        };
        const QList<BookedSlot> daySlots = slotsOn(api);
        const auto mine = std::find_if(daySlots.cbegin(), daySlots.cend(),
            [](const BookedSlot& s) { return s.purpose == QLatin1String("Podcast rehearsal"); });
        QVERIFY(mine != daySlots.cend());
        QCOMPARE(mine->startTime, QStringLiteral("09:00"));
        QCOMPARE(mine->endTime, QStringLiteral("10:00"));
        QCOMPARE(mine->status, QStringLiteral("PENDING"));

        // Approved by the manager, the same request is refused in the server's words.
        test::await(manager->root()->apiService()->approveRoomBooking(mine->id));
        QString refusal;
        try {
            test::await(api->createRoomBooking(form->requestBody()));
        } catch (const ApiException& e) {
            refusal = e.text();
        }
        QVERIFY(!refusal.isEmpty());
        submitted.clear();
        form->submit();
        QTRY_VERIFY_WITH_TIMEOUT(!form->submitting(), 10000);
        QCOMPARE(submitted.size(), 0);
        QCOMPARE(toasts->messageAt(0), QStringLiteral("Failed to book room: ") + refusal);
        QCOMPARE(form->purpose(), QStringLiteral("Podcast rehearsal"));
    }
};

NIMBREL_TEST_MAIN(TestRoomsScreen)
#include "tst_rooms_screen.moc"
