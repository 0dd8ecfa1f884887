// The calendar in the whole routed client against the real server: a user
// books a tour through every sheet of the wizard with mouse and keyboard, the
// booking lands on the server as built and appears live on a manager's open
// calendar; a draft opens in the booking form from /app/schedule?draftId=
// and saves; the screens are drawn in both themes and two widths.

#include "await.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "models/day_availability.h"
#include "my_app.h"
#include "page_driver.h"
#include "providers/auth_provider.h"
#include "router/app_router.h"
#include "screens/booking_flow/booking_flow_service.h"
#include "screens/calendar/calendar_screen_controller.h"
#include "screenshot.h"
#include "server_process.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/unified_notification_service.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/toast_notification.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace nimbrel;

namespace {

// One complete client with its own window. The order of the members matters, because they are
// destroyed from the last to the first: the driver and the view go before the root, and the hub
// goes last, since the root was given a pointer to it.
struct Client {
    UnifiedNotificationService hub;
    std::unique_ptr<test::TestRoot> root;
    QQuickView view;
    test::PageDriver pages {&view};

    // The hub is ready before the root that uses it is built, and the window has its size before
    // the page loads, so the first layout is already the tested width. A constructor cannot return
    // a result, so a page that fails to load ends the run.
    Client(const QUrl& server, bool dark, QSize size = {1280, 720})
    {
        test::await(hub.initialize());
        test::TestRoot::Options options;
        options.storedDarkTheme = dark;
        options.splashMs = 50;
        // The server's address goes in as a command-line argument, so several clients can run in
        // one process and each be pointed at the test server.
        options.arguments = {QStringLiteral("--server-url"), server.toString()};
        options.hub = &hub;
        root = std::make_unique<test::TestRoot>(options);
        view.resize(size);
        if (!root->load(view, QStringLiteral("RoutedApp.qml")))
            qFatal("the client did not load");
        view.show();
    }

    MyApp* app() const { return root->root(); }
    QQuickItem* item(const QString& name) const { return pages.item(name); }
    // Finds the controller through the screen item, and gives null as long as no calendar page
    // exists. Code that polls must check for that first, as openCalendar does.
    CalendarScreenController* calendar() const
    {
        QQuickItem* screen = item(QStringLiteral("calendarScreen"));
        return screen ? screen->findChild<CalendarScreenController*>() : nullptr;
    }
    // False both for an item that is hidden and for one that was never created, so a negated check
    // means "not on the screen" in either case.
    bool visible(const QString& name) const
    {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }

    // Leaves the client on the start page of the account's role. It returns false on a timeout
    // instead of failing by itself, so callers wrap it in QVERIFY and the failure is reported in
    // the test.
    bool signIn(const test::DemoAccount& account)
    {
        AuthProvider* auth = app()->authProvider();
        // Logging in waits until the provider has finished its own loading at start; otherwise the
        // two could overlap.
        if (!QTest::qWaitFor([&] { return !auth->isLoading(); }, 10000))
            return false;
        test::await(auth->login(account.name, account.password));
        // A finished login does not mean the router has moved. Waiting for the redirect keeps it
        // from arriving after the next navigation and undoing it.
        return QTest::qWaitFor([&] { return app()->router()->location() == AppRouter::startPage(auth->user()); }, 5000);
    }

    // Opens the calendar at `location` and waits until its bookings are in.
    bool openCalendar(const QString& location = QStringLiteral("/app/schedule"))
    {
        app()->router()->navigate(location);
        // Four things must hold at the same moment: the controller exists, it is not loading, it
        // has no error and the page has come to rest. A calendar that failed to load thus ends in
        // false after ten seconds.
        return QTest::qWaitFor(
            [&] {
                CalendarScreenController* c = calendar();
                return c && !c->loading() && c->error().isEmpty() && pages.settled();
            },
            10000);
    }

    // Waits for a sheet to stand open, then clicks an item in it.
    bool clickIn(const QString& sheet, const QString& name)
    {
        // Sheet items are named after their drawer, so "visitTypeDrawer" is looked up as
        // "visitTypeDrawerSheet". The fraction must have passed 0.74 before the click, because an
        // item in a sheet that is still moving would no longer be where the mouse goes. The target
        // must be visible too, since its content may come later than the sheet.
        if (!QTest::qWaitFor(
                [&] {
                    QQuickItem* s = item(sheet + QStringLiteral("Sheet"));
                    return s && s->property("fraction").toDouble() > 0.74 && item(name) && item(name)->isVisible();
                },
                8000))
            return false;
        return pages.click(name);
    }

    // Presses Tab until `name` has the keyboard; false after `most` presses.
    bool tabTo(const QString& name, int most = 40)
    {
        // The focus is checked before each key press, so an item that already has the keyboard is
        // found without moving on. The item is looked up anew in each round, as it may be created
        // while the keys are sent.
        for (int i = 0; i <= most; ++i) {
            if (QQuickItem* target = item(name); target && target->hasActiveFocus())
                return true;
            QTest::keyClick(&view, Qt::Key_Tab);
        }
        // A failed search says where the keyboard ended up, which tells a skipped item from a
        // focus that is stuck.
        const QQuickItem* focused = view.activeFocusItem();
        qWarning() << "Tab never reached" << name << "; the keyboard is on" << focused;
        return false;
    }

    // Waits for a sheet to stand open.
    bool sheetOpen(const QString& sheet)
    {
        // The same threshold as clickIn but without a target in the sheet, for the tests that go
        // on by keyboard.
        return QTest::qWaitFor(
            [&] {
                QQuickItem* s = item(sheet + QStringLiteral("Sheet"));
                return s && s->property("fraction").toDouble() > 0.74;
            },
            8000);
    }

    QString lastToast() const
    {
        // Empty when no message stands, so a retrying comparison goes on waiting instead of
        // reading an entry that is not there.
        auto* toasts = ToastNotification::forRoot(app());
        return toasts->count() ? toasts->messageAt(0) : QString(); // the newest on top
    }
};

// The first weekday at least `from` on which nothing at all is booked, with
// `around` free days on either side (longer formats hold neighbouring days).
QDate freeWeekday(CalendarScreenController* c, QDate from, int around = 0)
{
    // The calendar's own index, and the server's answer for the day itself:
    // the index may not know of a neighbour's preparation that reaches into it.
    const auto free = [&](QDate d) {
        // The local index is asked first because it costs nothing; the server gets a request only
        // for a day that looks free here.
        if (!c->index().bookingsOn(d).isEmpty() || c->index().blocksOn(d).taken() != 0)
            return false;
        const DayAvailability day
            = DayAvailability::fromJson(test::await(c->app()->apiService()->checkAvailability(d)));
        if (day.isFull || !day.existingBookings.isEmpty())
            return false;
        // A day can be neither full nor booked and still have one period closed by a neighbour's
        // block. An answer without a list of periods counts as having none closed.
        for (const AvailablePeriod& p : day.allPeriods.value_or(QList<AvailablePeriod>())) {
            if (!p.available)
                return false;
        }
        return true;
    };
    for (QDate d = from;; d = d.addDays(1)) {
        // Days of the week run from 1 for Monday to 7 for Sunday, so below 6 is a weekday. This is
        // asked of the day itself; its neighbours may fall on a weekend.
        bool ok = d.dayOfWeek() < 6;
        // With `around` at 10 this covers 21 days in a row, from ten before to ten after. It stops
        // at the first day that is not free, which saves the requests for the rest.
        for (int i = -around; ok && i <= around; ++i)
            ok = free(d.addDays(i));
        if (ok)
            return d;
    }
}

// A booking left in CREATED (a draft) on `day`, made straight through the API.
QString createDraft(ApiService* api, QDate day, const QString& company)
{
    // Gives back the id the server assigned. The draft is a full day from 09:00 with a company and
    // one expected attendee; requester, employee id and the like are left out, and the booking
    // form test fills them in.
    return test::await(api->createBooking(QJsonObject {{QStringLiteral("date"), day.toString(Qt::ISODate)},
        {QStringLiteral("startTime"), QStringLiteral("09:00")},
        {QStringLiteral("duration"), QStringLiteral("EIGHT_HOURS")},
        {QStringLiteral("engagementType"), QStringLiteral("QUORIN_VISIT")},
        {QStringLiteral("visitType"), QStringLiteral("QUORIN_VISIT_FULLDAY")}, {QStringLiteral("companyName"), company},
        {QStringLiteral("expectedAttendees"), 1}}));
}

int bookingItemsOf(const QVariantList& items)
{
    // A day list mixes blocks and bookings as maps told apart by "kind", so its plain length would
    // count blocks too. The cast to int lets QCOMPARE take the result beside an int literal, as it
    // needs both sides to have one type.
    return int(std::count_if(items.cbegin(), items.cend(),
        [](const QVariant& i) { return i.toMap().value(QStringLiteral("kind")) == QLatin1String("booking"); }));
}

} // namespace

// The slots share one server, so a booking made by one is still there for the next. Tests that
// book therefore look for a free day, each starting from its own distance to the minimum, and open
// fresh clients. Fixed dates, or counts over the whole calendar, would depend on what ran before.
class TestCalendarScreen : public QObject {
    Q_OBJECT

private:
    // The server belongs to the class and the clients are local to the slots, so no client
    // outlives the server it talks to.
    test::ServerProcess m_server;
    QHash<QString, test::DemoAccount> m_accounts;

private Q_SLOTS:
    // Runs once before the tests, and Qt Test skips them all if it fails.
    void initTestCase()
    {
        // On 127.0.0.2 the booking channel keeps the server's port (127.0.0.1 means port 7777).
        QVERIFY2(
            m_server.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")}),
            m_server.log().constData());
        // The accounts are read from the server's data directory, so this can happen only after it
        // has started with its demo data. The keys are role names such as "user" and "manager".
        m_accounts = test::demoAccountsOf(m_server.dataDir());
        QVERIFY(m_accounts.contains(QStringLiteral("user")));
        QVERIFY(m_accounts.contains(QStringLiteral("manager")));
    }

    // The heart of the product: a user walks the wizard and the booking
    // appears on another open calendar a moment later.
    void userBooksATourThroughTheWizard()
    {
        // The manager's calendar is opened first and left alone. The booking does not exist when
        // it loads, so it can get there later by nothing but the live event.
        Client manager(m_server.baseUrl(), false);
        QVERIFY(manager.signIn(m_accounts.value(QStringLiteral("manager"))));
        QVERIFY(manager.openCalendar());

        Client user(m_server.baseUrl(), true);
        QVERIFY(user.signIn(m_accounts.value(QStringLiteral("user"))));
        QVERIFY(user.openCalendar());
        CalendarScreenController* calendar = user.calendar();
        QVERIFY(calendar->isUser());

        // The keyboard moves the selection; a free day a few weeks on gets "New Event".
        QVERIFY(user.pages.click(QStringLiteral("calendarHeaderText"))); // a click gives the calendar the keyboard
        // The expected dates are counted from wherever the selection stands: Right adds one day
        // and Down a week, which makes eight in all.
        const QDate start = calendar->selectedDate();
        QTest::keyClick(&user.view, Qt::Key_Right);
        QCOMPARE(calendar->selectedDate(), start.addDays(1));
        QTest::keyClick(&user.view, Qt::Key_Down);
        QCOMPARE(calendar->selectedDate(), start.addDays(8));
        // The index used for the search is the one this calendar loaded, and the server confirms
        // the day. Two weeks past the minimum keeps it clear of the first bookable days.
        const QDate day = freeWeekday(calendar, calendar->_getMinimumBookableDate().addDays(14));
        QVERIFY(calendar->selectDay(day));
        // The button comes with the selected day and may take a moment to be drawn. Enter is
        // pressed after that, so the key meets a day that can be booked.
        QTRY_VERIFY(user.visible(QStringLiteral("newEventButton")));
        QTest::keyClick(&user.view, Qt::Key_Return); // Enter opens "New Event"

        // The steps of a visit are engagement, visit type, period and base information. Each card
        // is clicked through clickIn, which waits for its sheet; the footer is then clicked
        // directly, as the sheet already stands open.
        QVERIFY(user.clickIn(QStringLiteral("engagementTypeDrawer"), QStringLiteral("engagementCard_QUORIN_VISIT")));
        test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("wizard-engagement-dark")));
        QVERIFY(user.pages.click(QStringLiteral("engagementTypeDrawerFooter")));
        QVERIFY(user.clickIn(QStringLiteral("visitTypeDrawer"), QStringLiteral("visitCard_QUORIN_TOUR")));
        QVERIFY(user.pages.click(QStringLiteral("visitTypeDrawerFooter")));
        // The card names a period, not a time. The afternoon becomes the start 14:00 that is
        // checked on the created booking.
        QVERIFY(user.clickIn(QStringLiteral("slotPickerContentWithLoading"), QStringLiteral("periodCard_AFTERNOON")));
        test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("wizard-period-dark")));
        QVERIFY(user.pages.click(QStringLiteral("slotPickerContentWithLoadingFooter")));
        // Back from the base information, then forward again on the plain steps.
        QVERIFY(user.clickIn(QStringLiteral("baseInfoDrawer"), QStringLiteral("baseInfoDrawerBack")));
        // Back skips the period sheet and lands on the visit type. Choosing the same type again
        // leads straight to the base information, since the period was chosen before.
        QVERIFY(user.clickIn(QStringLiteral("visitTypeDrawer"), QStringLiteral("visitCard_QUORIN_TOUR")));
        QVERIFY(user.pages.click(QStringLiteral("visitTypeDrawerFooter")));
        // Pressing the footer with the fields still empty must send nothing. The sheet stays open
        // with the message, and the next click works in that same sheet.
        QVERIFY(user.clickIn(QStringLiteral("baseInfoDrawer"), QStringLiteral("baseInfoDrawerFooter")));
        QTRY_COMPARE(user.lastToast(), QStringLiteral("Please fill in all required fields"));
        QVERIFY(user.pages.click(QStringLiteral("baseInfoDrawerQuickFill")));
        test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("wizard-base-info-dark")));
        QVERIFY(user.pages.click(QStringLiteral("baseInfoDrawerFooter")));

        // Ten seconds instead of the usual five, because this waits for the server's answer to the
        // new booking.
        QTRY_COMPARE_WITH_TIMEOUT(user.lastToast(), QStringLiteral("Booking created successfully!"), 10000);
        QTRY_VERIFY(user.app()->router()->location().startsWith(QStringLiteral("/app/my-visits?bookingId=")));
        // Takes what follows the first equals sign: "/app/my-visits?bookingId=abc" gives "abc".
        const QString id = user.app()->router()->location().section(QLatin1Char('='), 1);
        // The booking is read back from the server, so the checks below see what was stored and
        // not what the wizard held.
        const Booking created = test::await(user.app()->apiService()->getBookingById(id));
        QCOMPARE(created.date.date(), day);
        QCOMPARE(created.startTime, QStringLiteral("14:00"));
        QCOMPARE(created.duration, VisitDuration::TWO_HOURS);
        QCOMPARE(created.visitType, VisitType::QUORIN_TOUR);
        // The field is optional, so the comparison asks for a value that is present and false. A
        // field that was never sent would fail here.
        QCOMPARE(created.requiresAlignmentCall, std::optional<bool>(false));
        QVERIFY(!created.companyName.isEmpty());

        // The manager's open calendar reloads on the live event.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(manager.calendar()->bookings().cbegin(), manager.calendar()->bookings().cend(),
                [&](const Booking& b) { return b.id == id; }),
            10000);
    }

    // Two people ask for the same free period at the same moment: one booking
    // is made, the other gets the server's words naming the day and period.
    void twoClientsForOneFreePeriod()
    {
        Client user(m_server.baseUrl(), false);
        QVERIFY(user.signIn(m_accounts.value(QStringLiteral("user"))));
        QVERIFY(user.openCalendar());
        // The second person needs a login but no open calendar, as the request goes straight
        // through the API service.
        Client manager(m_server.baseUrl(), false);
        QVERIFY(manager.signIn(m_accounts.value(QStringLiteral("manager"))));
        const QDate day = freeWeekday(user.calendar(), user.calendar()->_getMinimumBookableDate().addDays(63));
        // Both clients send this very same body, so nothing but the order in which the server
        // handles the requests can decide between them.
        const QJsonObject body {{QStringLiteral("date"), day.toString(Qt::ISODate)},
            {QStringLiteral("startTime"), QStringLiteral("14:00")},
            {QStringLiteral("duration"), QStringLiteral("TWO_HOURS")},
            {QStringLiteral("engagementType"), QStringLiteral("QUORIN_VISIT")},
            {QStringLiteral("visitType"), QStringLiteral("QUORIN_TOUR")},
            {QStringLiteral("companyName"), QStringLiteral("Same Time Ltd")}, {QStringLiteral("expectedAttendees"), 2}};
        // Both requests are on the wire before either answer is read.
        auto first = user.app()->apiService()->createBooking(body);
        auto second = manager.app()->apiService()->createBooking(body);
        QStringList created, refused;
        // The tasks can be moved but not copied, so the loop walks over pointers and moves each
        // task into await. A refusal comes out of await as an exception.
        for (QCoro::Task<QString>* request : {&first, &second}) {
            try {
                created << test::await(std::move(*request));
            } catch (const ApiException& e) {
                refused << e.text();
            }
        }
        // Which of the two wins is left open, so the test counts results instead of naming a
        // client. If both were refused, the message shows the server's reasons.
        QVERIFY2(created.size() == 1, qPrintable(refused.join(QStringLiteral(" | "))));
        QCOMPARE(refused.size(), 1);
        // The refusal must help the person who reads it, so it has to name the period, say that it
        // is already booked and contain the number of the day.
        QVERIFY2(refused[0].contains(QStringLiteral("afternoon"))
                && refused[0].contains(QStringLiteral("already booked"))
                && refused[0].contains(QString::number(day.day())),
            qPrintable(refused[0]));
    }

    // The whole wizard without a mouse: Enter on the day, Tab to a card,
    // Space to choose it, Enter on the footer; Escape closes a sheet.
    void wizardByKeyboardOnly()
    {
        Client user(m_server.baseUrl(), false, {1280, 720});
        QVERIFY(user.signIn(m_accounts.value(QStringLiteral("user"))));
        QVERIFY(user.openCalendar());
        CalendarScreenController* calendar = user.calendar();
        // Nothing has been clicked yet, so the calendar has to be reachable from the start by Tab
        // alone.
        QVERIFY(user.tabTo(QStringLiteral("calendarScreen")));
        const QDate day = freeWeekday(calendar, calendar->_getMinimumBookableDate().addDays(49));
        // The day is weeks away: the selection goes most of the way directly, the last day by the arrow key.
        calendar->moveSelection(int(calendar->selectedDate().daysTo(day)) - 1);
        // The selection stands one day before the target, so this single key must land exactly on
        // it.
        QTest::keyClick(&user.view, Qt::Key_Right);
        QCOMPARE(calendar->selectedDate(), day);

        // Escape closes the first sheet; Enter opens it again.
        QTest::keyClick(&user.view, Qt::Key_Return);
        QVERIFY(user.sheetOpen(QStringLiteral("engagementTypeDrawer")));
        QTest::keyClick(&user.view, Qt::Key_Escape);
        // The sheet closes over time, hence the retrying checks here and on the focus after it. If
        // the focus did not return to the calendar, the next Enter would go nowhere.
        QTRY_VERIFY(!user.visible(QStringLiteral("engagementTypeDrawerSheet")));
        QTRY_VERIFY(user.item(QStringLiteral("calendarScreen"))->hasActiveFocus()); // the keyboard comes back
        QTest::keyClick(&user.view, Qt::Key_Return);
        QVERIFY(user.sheetOpen(QStringLiteral("engagementTypeDrawer")));

        // One wizard step: Tab to the card, Space to choose, Tab to the footer, Enter to go on. It
        // returns a bool because QVERIFY leaves a function without a value; the callers wrap it,
        // so a failure is reported at the step concerned.
        const auto choose = [&](const QString& card, const QString& footer) {
            if (!user.tabTo(card))
                return false;
            QTest::keyClick(&user.view, Qt::Key_Space);
            if (!user.tabTo(footer))
                return false;
            QTest::keyClick(&user.view, Qt::Key_Return);
            return true;
        };
        QVERIFY(choose(QStringLiteral("engagementCard_QUORIN_VISIT"), QStringLiteral("engagementTypeDrawerFooter")));
        QVERIFY(user.sheetOpen(QStringLiteral("visitTypeDrawer")));
        QVERIFY(choose(QStringLiteral("visitCard_QUORIN_TOUR"), QStringLiteral("visitTypeDrawerFooter")));
        QVERIFY(user.sheetOpen(QStringLiteral("slotPickerContentWithLoading")));
        // The period cards are created after the sheet is open. Without this wait tabTo could use
        // up its key presses before the card exists.
        QTRY_VERIFY(user.item(QStringLiteral("periodCard_MORNING")));
        QVERIFY(choose(QStringLiteral("periodCard_MORNING"), QStringLiteral("slotPickerContentWithLoadingFooter")));
        QVERIFY(user.sheetOpen(QStringLiteral("baseInfoDrawer")));
        // Back by keyboard, then forward again.
        QVERIFY(user.tabTo(QStringLiteral("baseInfoDrawerBack")));
        QTest::keyClick(&user.view, Qt::Key_Return);
        QVERIFY(user.sheetOpen(QStringLiteral("visitTypeDrawer")));
        QVERIFY(choose(QStringLiteral("visitCard_QUORIN_TOUR"), QStringLiteral("visitTypeDrawerFooter")));
        QVERIFY(user.sheetOpen(QStringLiteral("baseInfoDrawer"))); // the period is kept
        QVERIFY(user.tabTo(QStringLiteral("baseInfoDrawerQuickFill")));
        QTest::keyClick(&user.view, Qt::Key_Return);
        // Typing goes into the field Tab reaches.
        QVERIFY(user.tabTo(QStringLiteral("requesterNameField")));
        // Quick fill has already put a name into the field. Selecting everything makes the typed
        // text replace it; otherwise "Kay Board" would be added to the old name.
        QTest::keyClick(&user.view, Qt::Key_A, Qt::ControlModifier);
        // A QByteArray ends before the terminating zero of the literal, so exactly nine keys are
        // sent. A loop over the literal itself would send the zero as a tenth.
        for (const char ch : QByteArray("Kay Board"))
            QTest::keyClick(&user.view, ch);
        QVERIFY(user.tabTo(QStringLiteral("baseInfoDrawerFooter")));
        QTest::keyClick(&user.view, Qt::Key_Return);

        QTRY_COMPARE_WITH_TIMEOUT(user.lastToast(), QStringLiteral("Booking created successfully!"), 10000);
        QTRY_VERIFY(user.app()->router()->location().startsWith(QStringLiteral("/app/my-visits?bookingId=")));
        // The id is again the part of the location behind the equals sign. The booking must show
        // the morning as 09:00 and the name as typed, which proves that the keys changed the
        // stored data and not just the field.
        const Booking created = test::await(
            user.app()->apiService()->getBookingById(user.app()->router()->location().section(QLatin1Char('='), 1)));
        QCOMPARE(created.date.date(), day);
        QCOMPARE(created.startTime, QStringLiteral("09:00"));
        QCOMPARE(created.requesterName, std::optional<QString>(QStringLiteral("Kay Board")));
    }

    // The multi-day engagements: the questionnaire step loads the server's
    // questions for the engagement, a quick fill answers them, and the booking
    // is sent with them.
    void engagementWithQuestionnaire_data()
    {
        QTest::addColumn<QString>("engagement");
        // Three weeks are 21 days past the minimum and eight weeks are 56. The search asks for ten
        // free days on either side, so the rows start far apart and the first booking with its
        // blocks does not get in the way of the second.
        QTest::addColumn<int>("weeksAhead");
        QTest::addColumn<QString>("visitType");
        QTest::addColumn<QString>("question"); // one the answers must hold
        QTest::addColumn<bool>("dark");
        // The hackathon row expects the visit type of a tour although the user is never asked for
        // one; the wizard supplies it. The other row expects a type with the same name as its
        // engagement.
        QTest::newRow("hackathon") << "HACKATHON" << 3 << "QUORIN_TOUR"
                                   << "hackathon_theme" << false;
        QTest::newRow("innovation exchange") << "INNOVATION_EXCHANGE" << 8 << "INNOVATION_EXCHANGE"
                                             << "key_expectations" << true;
    }
    void engagementWithQuestionnaire()
    {
        QFETCH(QString, engagement);
        QFETCH(int, weeksAhead);
        QFETCH(QString, visitType);
        QFETCH(QString, question);
        QFETCH(bool, dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        Client user(m_server.baseUrl(), dark);
        QVERIFY(user.signIn(m_accounts.value(QStringLiteral("user"))));
        QVERIFY(user.openCalendar());
        CalendarScreenController* calendar = user.calendar();
        const QDate day = freeWeekday(calendar, calendar->_getMinimumBookableDate().addDays(7 * weeksAhead), 10);
        QVERIFY(calendar->selectDay(day));
        // Called directly because the way by button and key is covered by other tests. True means
        // that the wizard was opened.
        QVERIFY(calendar->newEvent());
        QVERIFY(user.clickIn(QStringLiteral("engagementTypeDrawer"), QStringLiteral("engagementCard_") + engagement));
        test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("wizard-engagement-") + theme));
        QVERIFY(user.pages.click(QStringLiteral("engagementTypeDrawerFooter")));
        // For these engagements the base information follows the first sheet at once: neither
        // visit type nor period is asked.
        QVERIFY(user.clickIn(QStringLiteral("baseInfoDrawer"), QStringLiteral("baseInfoDrawerQuickFill")));
        QVERIFY(user.pages.click(QStringLiteral("baseInfoDrawerFooter")));
        // The first press of the footer comes without answers and must be refused. The sheet stays
        // open, which the quick fill after it relies on.
        QVERIFY(user.clickIn(QStringLiteral("questionnaireDrawer"), QStringLiteral("questionnaireDrawerFooter")));
        QTRY_COMPARE(user.lastToast(), QStringLiteral("Please answer all required questions"));
        QVERIFY(user.pages.click(QStringLiteral("questionnaireDrawerQuickFill")));
        test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("wizard-questionnaire-") + theme));
        QVERIFY(user.pages.click(QStringLiteral("questionnaireDrawerFooter")));
        QTRY_COMPARE_WITH_TIMEOUT(user.lastToast(), QStringLiteral("Booking created successfully!"), 10000);
        QTRY_VERIFY(user.app()->router()->location().startsWith(QStringLiteral("/app/my-visits?bookingId=")));
        const QString id = user.app()->router()->location().section(QLatin1Char('='), 1);
        const Booking created = test::await(user.app()->apiService()->getBookingById(id));
        QCOMPARE(created.date.date(), day);
        // The engagement is an optional field. This check leaves the test if it is missing, so the
        // next line can read the value.
        QCOMPARE(created.engagementType.has_value(), true);
        QCOMPARE(wireName(*created.engagementType), engagement);
        QCOMPARE(wireName(created.visitType), visitType);
        // Nobody chose a time in this wizard, so 09:00 and eight hours are what it fills in for a
        // whole day. Unlike the tour, these engagements also ask for an alignment call.
        QCOMPARE(created.duration, VisitDuration::EIGHT_HOURS);
        QCOMPARE(created.startTime, QStringLiteral("09:00"));
        QCOMPARE(created.requiresAlignmentCall, std::optional<bool>(true));
        // The presence of the answers is tested before they are searched, so a booking without
        // them fails here instead of reading an empty optional.
        QVERIFY(created.questionnaireAnswers && created.questionnaireAnswers->contains(question));
    }

    // On a day whose morning is booked, the picker offers the afternoon only:
    // the morning card is greyed and cannot be chosen.
    void takenPeriodIsGreyed()
    {
        Client user(m_server.baseUrl(), false);
        QVERIFY(user.signIn(m_accounts.value(QStringLiteral("user"))));
        QVERIFY(user.openCalendar());
        CalendarScreenController* calendar = user.calendar();
        // The server's word on the day, as the picker shows it.
        const auto morningOnlyTaken = [&](QDate d) {
            // The question is asked for the tour, the same type the wizard chooses later, so the
            // answer matches what the picker will show.
            const DayAvailability a = DayAvailability::fromJson(
                test::await(user.app()->apiService()->checkAvailability(d, VisitType::QUORIN_TOUR)));
            const QList<AvailablePeriod> periods = a.allPeriods.value_or(QList<AvailablePeriod>());
            // The list holds the morning first and the afternoon second. Its size is checked
            // before either is read.
            return periods.size() == 2 && !periods[0].available && periods[1].available;
        };
        QDate day = calendar->_getMinimumBookableDate();
        for (; day < calendar->today().addDays(200); day = day.addDays(1)) {
            // The local variable and the namespace share a name here. Before a double colon C++
            // looks only for namespaces and types, so this still means the namespace.
            const calendar::HalfDays taken = calendar->index().occupancyOn(day);
            // The local tests come first and the server is asked only about days that pass them.
            // Both must agree, because the index alone may not know everything that closes a
            // period.
            if (day.dayOfWeek() < 6 && taken.morning && !taken.afternoon && morningOnlyTaken(day))
                break;
        }
        // If the loop ran to its end without a match, the day equals the limit and the test stops
        // here with a readable reason.
        QVERIFY2(day < calendar->today().addDays(200), "the demo calendar has a day with a booked morning");
        QVERIFY(calendar->selectDay(day));
        QVERIFY(calendar->newEvent());
        QVERIFY(user.clickIn(QStringLiteral("engagementTypeDrawer"), QStringLiteral("engagementCard_QUORIN_VISIT")));
        QVERIFY(user.pages.click(QStringLiteral("engagementTypeDrawerFooter")));
        QVERIFY(user.clickIn(QStringLiteral("visitTypeDrawer"), QStringLiteral("visitCard_QUORIN_TOUR")));
        QVERIFY(user.pages.click(QStringLiteral("visitTypeDrawerFooter")));
        // Clicking the afternoon card also proves that the cards have arrived, so the morning card
        // can be read in the next line without waiting.
        QVERIFY(user.clickIn(QStringLiteral("slotPickerContentWithLoading"), QStringLiteral("periodCard_AFTERNOON")));
        QVERIFY(!user.item(QStringLiteral("periodCard_MORNING"))->isEnabled());
        QVERIFY(user.item(QStringLiteral("periodCard_AFTERNOON"))->isEnabled());
        test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("wizard-period-taken-light")));
        // The wizard is left by Escape, so nothing is booked and the day keeps its free afternoon.
        QTest::keyClick(&user.view, Qt::Key_Escape);
        QTRY_VERIFY(!user.visible(QStringLiteral("slotPickerContentWithLoadingSheet")));
    }

    // A questionnaire the server refuses: the step shows the reason with
    // "Retry", which asks again; the questions come back once it can answer.
    void questionnaireThatCannotLoad()
    {
        // The window is narrow and tall, so the pictures taken on the way also show the sheets at
        // a width of 700.
        Client user(m_server.baseUrl(), true, {700, 900});
        QVERIFY(user.signIn(m_accounts.value(QStringLiteral("user"))));
        QVERIFY(user.openCalendar());
        CalendarScreenController* calendar = user.calendar();
        QVERIFY(calendar->selectDay(freeWeekday(calendar, calendar->_getMinimumBookableDate().addDays(21), 10)));
        QVERIFY(calendar->newEvent());
        QVERIFY(user.clickIn(QStringLiteral("engagementTypeDrawer"), QStringLiteral("engagementCard_HACKATHON")));
        QVERIFY(user.pages.click(QStringLiteral("engagementTypeDrawerFooter")));
        QVERIFY(user.clickIn(QStringLiteral("baseInfoDrawer"), QStringLiteral("baseInfoDrawerQuickFill")));
        test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("wizard-base-info-dark-700")));
        QVERIFY(user.pages.click(QStringLiteral("baseInfoDrawerFooter")));
        QVERIFY(user.clickIn(QStringLiteral("questionnaireDrawer"), QStringLiteral("questionnaireDrawerFooter")));
        // The controller is found by its object name and used through properties, as its class is
        // not included here. The names in quotes are checked at run time only: a renamed property
        // would give an empty value, not a build error.
        auto* questionnaire = user.item(QStringLiteral("questionnaireDrawer"))
                                  ->findChild<QObject*>(QStringLiteral("questionnaireController"));
        QVERIFY(questionnaire);
        // The questions load properly once before the failure, so the error below comes from the
        // changed engagement and not from a step that never worked.
        QVERIFY(questionnaire->property("questions").toList().size() > 0);

        // Changing the property makes the controller load again, this time for an engagement the
        // server does not know. No click leads to this state, so the test sets it directly.
        questionnaire->setProperty("engagementType", QStringLiteral("NO_SUCH_ENGAGEMENT"));
        QTRY_VERIFY_WITH_TIMEOUT(user.visible(QStringLiteral("questionnaireRetry")), 10000);
        // Kept for the comparison after the retry, which must end with the same words.
        const QString reason = questionnaire->property("error").toString();
        QVERIFY2(reason.contains(QStringLiteral("NO_SUCH_ENGAGEMENT")), qPrintable(reason)); // the server's words
        test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("wizard-questionnaire-error-dark-700")));
        // The spy starts after the first error, so it counts the signals of the retry alone. The
        // signal is given as text because the class is known only as QObject.
        QSignalSpy asked(questionnaire, SIGNAL(changed()));
        QVERIFY(user.pages.click(QStringLiteral("questionnaireRetry")));
        // "Retry" is still visible when it is clicked, so looking for the button alone would pass
        // before anything happened. Two signals show that a new request really went out and came
        // back.
        QTRY_VERIFY(asked.size() >= 2); // loading, then the answer
        QTRY_VERIFY(user.visible(QStringLiteral("questionnaireRetry")));
        QCOMPARE(questionnaire->property("error").toString(), reason);

        questionnaire->setProperty("engagementType", QStringLiteral("HACKATHON"));
        // Both conditions are needed: while loading the error may already be cleared, and after a
        // failure the loading is over as well.
        QTRY_VERIFY_WITH_TIMEOUT(
            !questionnaire->property("loading").toBool() && questionnaire->property("error").toString().isEmpty(),
            10000);
        QVERIFY(!user.visible(QStringLiteral("questionnaireRetry")));
        QVERIFY(questionnaire->property("questions").toList().size() > 0);
        // Answers from the keyboard: typing into a text answer, Space on an option.
        QVERIFY(user.tabTo(QStringLiteral("answer_hackathon_theme")));
        for (const char ch : QByteArray("Energy"))
            QTest::keyClick(&user.view, ch);
        // Options are named after the question and the option's own text, spaces included, so this
        // name has to follow the wording the server sends.
        QVERIFY(user.tabTo(QStringLiteral("option_hackathon_format_One day sprint")));
        QTest::keyClick(&user.view, Qt::Key_Space);
        // Typed answers and chosen options are kept in two maps, each with the id of the question
        // as key. Reading both shows that the keyboard reached the controller and not just the
        // fields.
        QCOMPARE(questionnaire->property("texts").toMap().value(QStringLiteral("hackathon_theme")).toString(),
            QStringLiteral("Energy"));
        QCOMPARE(questionnaire->property("choices").toMap().value(QStringLiteral("hackathon_format")).toString(),
            QStringLiteral("One day sprint"));
        // Escape closes the sheet and the wizard with it.
        QTest::keyClick(&user.view, Qt::Key_Escape);
        QTRY_VERIFY(!user.visible(QStringLiteral("questionnaireDrawerSheet")));
    }

    // /app/schedule?draftId= opens the draft in the booking form; saving
    // updates it and closes the form.
    void draftOpensInTheBookingForm()
    {
        Client user(m_server.baseUrl(), false);
        QVERIFY(user.signIn(m_accounts.value(QStringLiteral("user"))));
        QVERIFY(user.openCalendar());
        const QDate day = freeWeekday(user.calendar(), user.calendar()->_getMinimumBookableDate().addDays(28));
        // The draft must exist before the navigation, as its id is part of the location that opens
        // it.
        const QString id = createDraft(user.app()->apiService(), day, QStringLiteral("Draft Corp"));

        QVERIFY(user.openCalendar(QStringLiteral("/app/schedule?draftId=") + id));
        QTRY_VERIFY_WITH_TIMEOUT(user.visible(QStringLiteral("bookingFormScreen")), 10000);
        // The draft's day becomes the selected day of the calendar behind the form, though the
        // test never selected it.
        QCOMPARE(user.calendar()->selectedDate(), day);
        QCOMPARE(user.item(QStringLiteral("formOrganizationName"))->property("text").toString(),
            QStringLiteral("Draft Corp"));
        QVERIFY(user.pages.type(QStringLiteral("formRequesterName"), QStringLiteral("Ada")));
        QVERIFY(user.pages.type(QStringLiteral("formEmployeeId"), QStringLiteral("123456")));
        // Name and employee id are filled in, but vertical and organization type are still
        // missing, so this press must be refused and the form must stay open.
        QVERIFY(user.pages.click(QStringLiteral("bookingFormMain")));
        QTRY_COMPARE(user.lastToast(), QStringLiteral("Please fill in all required fields"));
        auto* form = user.item(QStringLiteral("bookingFormScreen"))
                         ->findChild<QObject*>(QStringLiteral("bookingFormController"));
        // These two are set on the controller directly, which leaves out the choosing by hand; the
        // test is about opening and saving.
        form->setProperty("vertical", QStringLiteral("CMT"));
        form->setProperty("organizationType", QStringLiteral("PROSPECT"));
        // Below the fold: the keyboard brings it into view (as Tab would).
        user.item(QStringLiteral("addAttendeeButton"))->forceActiveFocus(Qt::TabFocusReason);
        // The window is 720 high. The button has to stand above 700 before the click, or the mouse
        // would press at a point outside the visible page.
        QTRY_VERIFY(user.item(QStringLiteral("addAttendeeButton"))->mapToScene({0, 0}).y() < 700);
        QVERIFY(user.pages.click(QStringLiteral("addAttendeeButton")));
        // The new card opens below the fold: the form brings it into view.
        QTRY_VERIFY(user.item(QStringLiteral("bookingFormScroller"))->property("contentY").toDouble() > 0);
        QVERIFY(user.pages.type(QStringLiteral("attendeeName"), QStringLiteral("Bob")));
        QVERIFY(user.pages.type(QStringLiteral("attendeeEmail"), QStringLiteral("bob@acme.io")));
        test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("booking-form-light")));
        QVERIFY(user.pages.click(QStringLiteral("bookingFormMain")));
        // The same button that was refused before now moves the form to its next step instead of
        // saving, because the questions come first.
        QTRY_COMPARE(form->property("step").toInt(), 4); // a full day needs the questions
        // The step number changes before the page has finished moving; the pause is for the
        // picture after it.
        QTest::qWait(300);
        test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("booking-form-questions-light")));
        // Four answers are typed through the driver, which clicks each field. The fifth is left
        // for the keyboard, since it lies where a click would hit the footer.
        for (int q = 1; q <= 4; ++q)
            QVERIFY(user.pages.type(QStringLiteral("formAnswer_q%1").arg(q), QStringLiteral("answer%1").arg(q)));
        // The last one sits under the footer: Tab reaches it and the form scrolls it into view.
        QTest::keyClick(&user.view, Qt::Key_Tab);
        QTRY_VERIFY(user.item(QStringLiteral("formAnswer_q5"))->hasActiveFocus());
        for (const char ch : QByteArray("answer5"))
            QTest::keyClick(&user.view, ch);
        QCOMPARE(user.item(QStringLiteral("formAnswer_q5"))->property("text").toString(), QStringLiteral("answer5"));
        const QQuickItem* last = user.item(QStringLiteral("formAnswer_q5"));
        // Compares the lower edges of the field and of the scrolling area in window coordinates.
        // Having the focus is not enough: the field must be wholly above the end of the visible
        // area.
        QVERIFY(last->mapToScene({0, last->height()}).y()
            <= user.item(QStringLiteral("bookingFormScroller"))
                   ->mapToScene({0, user.item(QStringLiteral("bookingFormScroller"))->height()})
                   .y());
        QVERIFY(user.pages.click(QStringLiteral("bookingFormMain")));
        // The message shows that saving did two things: it stored the changes and moved the draft
        // on to review.
        QTRY_COMPARE_WITH_TIMEOUT(
            user.lastToast(), QStringLiteral("Booking updated successfully! Status changed to Under Review."), 10000);
        QTRY_VERIFY(!user.visible(QStringLiteral("bookingFormScreen")));
        const Booking saved = test::await(user.app()->apiService()->getBookingById(id));
        QCOMPARE(saved.requesterName, std::optional<QString>(QStringLiteral("Ada")));
        QCOMPARE(saved.attendees.value_or(QList<Attendee>()).size(), 1);
        QCOMPARE(saved.questionnaireAnswers.value_or(QJsonObject()).value(QStringLiteral("q3")).toString(),
            QStringLiteral("answer3"));
        QCOMPARE(saved.date.date(), day); // never moved
        QCOMPARE(saved.startTime, QStringLiteral("09:00"));
    }

    // A draft that cannot be read: the calendar stays, with the reason.
    void unreadableDraft()
    {
        Client user(m_server.baseUrl(), false);
        QVERIFY(user.signIn(m_accounts.value(QStringLiteral("user"))));
        // This must succeed although the draft does not exist: a draft that fails is not an error
        // of the calendar, whose own bookings load as usual.
        QVERIFY(user.openCalendar(QStringLiteral("/app/schedule?draftId=no-such-booking")));
        QTRY_VERIFY_WITH_TIMEOUT(user.lastToast().startsWith(QStringLiteral("Error loading draft: ")), 10000);
        // The toast must be longer than its fixed beginning, so a message without a reason fails.
        QVERIFY(user.lastToast().size() > QStringLiteral("Error loading draft: ").size());
        QVERIFY(!user.visible(QStringLiteral("bookingFormScreen")));
        QVERIFY(user.visible(QStringLiteral("calendarScreen")));
    }

    // The same day for each role: the owner sees a draft as "Reserved", the
    // reviewers' list keeps only bookings under review or approved, and an
    // administrator never gets "New Event", by mouse or keyboard.
    void eachRoleOnOneDay()
    {
        Client user(m_server.baseUrl(), false);
        QVERIFY(user.signIn(m_accounts.value(QStringLiteral("user"))));
        QVERIFY(user.openCalendar());
        // One free day on either side is asked for because the administrator later selects the day
        // after this one.
        const QDate day = freeWeekday(user.calendar(), user.calendar()->_getMinimumBookableDate().addDays(42), 1);
        createDraft(user.app()->apiService(), day, QStringLiteral("Secret Corp"));
        // Loading again by hand makes the test independent of when the live event arrives. The
        // count is then awaited, since the reload runs in the background.
        user.calendar()->retry();
        QTRY_COMPARE_WITH_TIMEOUT(user.calendar()->index().bookingsOn(day).size(), 1, 10000);
        QVERIFY(user.calendar()->selectDay(day));
        QCOMPARE(bookingItemsOf(user.calendar()->dayItems()), 1);
        // The list was just found to hold one booking, so there is a first entry. Its title must
        // hide the company's name behind a neutral word.
        QCOMPARE(user.calendar()->dayItems().constFirst().toMap().value(QStringLiteral("title")).toString(),
            QStringLiteral("Reserved"));

        Client manager(m_server.baseUrl(), false);
        QVERIFY(manager.signIn(m_accounts.value(QStringLiteral("manager"))));
        QVERIFY(manager.openCalendar());
        // This client signed in after the draft was made, so its first load already contains it.
        QCOMPARE(manager.calendar()->index().bookingsOn(day).size(), 1); // drawn on the grid ...
        QVERIFY(manager.calendar()->selectDay(day));
        QCOMPARE(bookingItemsOf(manager.calendar()->dayItems()), 0); // ... but not listed for review
        // The manager may add an event on the same day: a draft takes no half-day.
        QVERIFY(manager.calendar()->showNewEvent());

        Client admin(m_server.baseUrl(), false);
        QVERIFY(admin.signIn(m_accounts.value(QStringLiteral("admin"))));
        QVERIFY(admin.openCalendar());
        QVERIFY(admin.calendar()->selectDay(day.addDays(1)));
        QVERIFY(!admin.calendar()->showNewEvent());
        QVERIFY(!admin.visible(QStringLiteral("newEventButton")));
        QVERIFY(admin.pages.click(QStringLiteral("calendarHeaderText")));
        // The click before this gave the calendar the keyboard, so the key really reaches it and
        // is ignored there. The controller is then asked directly as well and must refuse.
        QTest::keyClick(&admin.view, Qt::Key_Return);
        QVERIFY(!admin.calendar()->newEvent());
        // A check that something does not appear would pass at once. The pause gives a sheet
        // opened by mistake the time to show itself.
        QTest::qWait(300);
        QVERIFY(!admin.visible(QStringLiteral("engagementTypeDrawerSheet")));
    }

    // The year overview from the keyboard: the arrows move the day (drawn on
    // the page), Page Down/Up turn the year, Enter opens the day's month.
    void keyboardInTheYearView()
    {
        Client user(m_server.baseUrl(), false);
        QVERIFY(user.signIn(m_accounts.value(QStringLiteral("user"))));
        QVERIFY(user.openCalendar());
        CalendarScreenController* calendar = user.calendar();
        // A free weekday is needed at the end, when the month view must offer "New Event" for it.
        const QDate day = freeWeekday(calendar, calendar->_getMinimumBookableDate().addDays(7));
        QVERIFY(calendar->selectDay(day));
        calendar->setViewMode(QStringLiteral("Year"));
        // A click on the header gives the calendar the keyboard; without it the arrow keys would
        // go to whatever had the focus.
        QVERIFY(user.pages.click(QStringLiteral("calendarHeaderText")));
        QTest::keyClick(&user.view, Qt::Key_Down);
        QCOMPARE(calendar->selectedDate(), day.addDays(7));
        QTest::keyClick(&user.view, Qt::Key_Up);
        QCOMPARE(calendar->selectedDate(), day);
        int marked = 0;
        // Pages count from kYearPagesBack for the current year, so a day in the next year is one
        // page further. The search may cross New Year, which is why the page is worked out from
        // the day.
        const int dayPage = CalendarScreenController::kYearPagesBack + day.year() - calendar->today().year();
        // Goes through the days of the whole year page, because exactly one may be marked. A
        // second mark in a neighbouring month would make the count 2, and a page that ignores the
        // selection would leave it at 0.
        for (const QVariant& month : calendar->yearMonths(dayPage))
            for (const QVariant& d : month.toMap().value(QStringLiteral("days")).toList())
                if (d.toMap().value(QStringLiteral("selected")).toBool()) {
                    QCOMPARE(d.toMap().value(QStringLiteral("date")).toDate(), day);
                    ++marked;
                }
        QCOMPARE(marked, 1);
        // The pages are compared with the one shown now, so the test does not depend on which year
        // that is.
        const int page = calendar->yearPage();
        QTest::keyClick(&user.view, Qt::Key_PageDown);
        QCOMPARE(calendar->yearPage(), page + 1);
        QTest::keyClick(&user.view, Qt::Key_PageUp);
        QCOMPARE(calendar->yearPage(), page);
        // Enter must do two things here: go back to the month view and bring up the month of the
        // selected day, without changing the selection.
        QTest::keyClick(&user.view, Qt::Key_Return);
        QCOMPARE(calendar->viewMode(), QStringLiteral("Month"));
        QCOMPARE(calendar->focusedMonth().month(), day.month());
        QCOMPARE(calendar->selectedDate(), day);
        QTRY_VERIFY(user.visible(QStringLiteral("newEventButton")));
    }

    // The rows are a choice, not every combination: each view appears wide and narrow, and in
    // light and dark.
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("mode");
        QTest::newRow("month light wide") << false << QSize(1280, 720) << "Month";
        QTest::newRow("month dark wide") << true << QSize(1280, 720) << "Month";
        QTest::newRow("month light narrow") << false << QSize(720, 900) << "Month";
        QTest::newRow("year dark wide") << true << QSize(1280, 720) << "Year";
        QTest::newRow("year light narrow") << false << QSize(720, 900) << "Year";
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(QString, mode);
        Client manager(m_server.baseUrl(), dark, size);
        QVERIFY(manager.signIn(m_accounts.value(QStringLiteral("manager"))));
        QVERIFY(manager.openCalendar());
        CalendarScreenController* calendar = manager.calendar();
        // A day of the demo calendar that holds bookings.
        const auto busy = std::find_if(calendar->bookings().cbegin(), calendar->bookings().cend(),
            [&](const Booking& b) { return b.date.date() > calendar->today() && b.status == BookingStatus::APPROVED; });
        // Looks for an approved booking after today, so that the picture shows a day with content.
        // The result is checked here because it is read below.
        QVERIFY(busy != calendar->bookings().cend());
        calendar->setViewMode(mode);
        if (mode == QLatin1String("Month")) {
            QVERIFY(calendar->selectDay(busy->date.date()));
            calendar->showMonthPage(calendar->monthPage() + 0);
            // The selection is stored after the page was shown, so the keys are measured against
            // what the calendar really has selected.
            const QDate chosen = calendar->selectedDate();
            QVERIFY(manager.pages.click(QStringLiteral("calendarHeaderText")));
            // One step right and one back must end on the same day. This also holds at the end of
            // a month, where the first step turns the page.
            QTest::keyClick(&manager.view, Qt::Key_Right);
            QCOMPARE(calendar->selectedDate(), chosen.addDays(1));
            QTest::keyClick(&manager.view, Qt::Key_Left);
            QCOMPARE(calendar->selectedDate(), chosen);
            // The page drawn shows the selection where the controller has it.
            const QVariantList cells = calendar->monthCells(calendar->monthPage());
            const auto selected = std::find_if(cells.cbegin(), cells.cend(),
                [](const QVariant& c) { return c.toMap().value(QStringLiteral("selected")).toBool(); });
            QVERIFY(selected != cells.cend());
            // The cells are those of the page now shown, so this also fails if the grid and the
            // selection stand on different months.
            QCOMPARE(selected->toMap().value(QStringLiteral("date")).toDate(), chosen);
        }
        // The pagers slide to their page. Waiting lets them come to rest, so a pager that wrongly
        // drifts away shows in the header check and the picture is not taken in motion.
        QTest::qWait(600);
        // The pagers show the focused period: paging only follows the user.
        QCOMPARE(calendar->headerText(),
            mode == QLatin1String("Year") ? QString::number(calendar->today().year())
                                          : calendar->selectedDate().toString(QStringLiteral("yyyy/MM")));
        // The row's values make the file name, for example calendar-month-dark-1280, so no row
        // overwrites the picture of another.
        const QString name = QStringLiteral("calendar-%1-%2-%3")
                                 .arg(mode.toLower(), dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                 .arg(size.width());
        // Here the picture is the result of the test, so saving it must succeed; along the wizard
        // it is a by-product and its result is not checked.
        QVERIFY(test::saveScreenshot(manager.view, test::screenshotPath(name)));
    }
};

// These tests open windows, so they use the main macro with a graphical application, where the
// rules' tests use the one without.
NIMBREL_TEST_MAIN(TestCalendarScreen)
#include "tst_calendar_screen.moc"
