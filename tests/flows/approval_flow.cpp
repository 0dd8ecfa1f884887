// Two whole clients in one process against a running server, a USER and a
// MANAGER, each with its own root, booking channel and notification hub put
// together as the product does it. Both sign in through the login page. The
// USER asks for a visit, the MANAGER approves it, and the tool measures the
// time from sending the approval to
//   (a) the USER's booking channel delivering "booking_approved",
//   (b) the USER's hub publishing the notification with the unread count one up,
//   (c) the desktop alert reaching org.freedesktop.Notifications on the session bus.
// It also checks that the MANAGER's hub was told of the new booking, and the
// header bell's number when the layout has one.
//
//   nimbrel-approval-flow [--server-url URL] [--accounts demo-accounts.json] [--rounds N] [--keep]
//
// Without --accounts it reads the file the run command's server writes. On a
// session bus without a notification service it puts up a recording one of
// its own (a private bus: scripts/with-session-bus). Unless --keep is given,
// the bookings it made and their notifications are removed at the end.
#include "await.h"
#include "flow_tool.h"
#include "models/app_notification.h"
#include "models/booking.h"
#include "models/user.h"
#include "my_app.h"
#include "notification_recorder.h"
#include "page_driver.h"
#include "platform/linux/freedesktop_notifications.h"
#include "providers/auth_provider.h"
#include "router/app_router.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/desktop_notification_service.h"
#include "services/preference_store.h"
#include "services/realtime_service.h"
#include "services/token_storage.h"
#include "services/unified_notification_service.h"
#include "test_root.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using namespace nimbrel;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStepMs = 10000;

using Account = test::DemoAccount;
using test::say;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

QString ms(double value)
{
    return QStringLiteral("%1 ms").arg(value, 0, 'f', 1);
}

// Runs the event loop until `done` or the time is up. The loop waits for
// events rather than sleeping between looks, so what the callbacks stamp is
// the moment an event was handled.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = kStepMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(std::min<qint64>(5, deadline.remainingTime())), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A notification as the stream carried it, and when.
struct Received {
    QJsonObject data;
    Clock::time_point at;
    int unreadCount = 0; // the hub's count when it was published
};

// One client as the product builds it: a notification hub with desktop alerts
// over the session bus, set up before the root; the root with the hub (on its
// own preferences, no native facilities); the routed pages offscreen.
class Client {
public:
    Client(const QString& role, const QString& server)
        : m_role(role)
        , m_desktop(&m_notifier)
        , m_hub(&m_desktop)
    {
        test::await(m_hub.initialize());
        test::TestRoot::Options options;
        options.hub = &m_hub;
        m_root = test::showRoutedApp(m_view, server, options);

        QObject::connect(&m_hub, &UnifiedNotificationService::notification, &m_hub, [this](const QJsonObject& data) {
            notifications.append({data, Clock::now(), m_hub.unreadCount()});
        });
    }

    MyApp* app() const { return m_root->root(); }
    ApiService* api() const { return app()->apiService(); }
    UnifiedNotificationService* hub() { return &m_hub; }
    bool desktopAlertsReady() const { return m_desktop.isInitialized(); }
    RealtimeService* realtime() const { return RealtimeService::forRoot(app()); }
    QQuickItem* item(const QString& name) const { return m_pages.item(name); }

    // Types the name and password, presses "Login" and waits for the start
    // page of the account's role; then for the booking channel the sign-in
    // opens. Prints what it saw; false when a part did not happen in time.
    bool signIn(const Account& account)
    {
        // The form takes clicks once the page's opening motion has ended.
        const auto ready = [&] {
            QQuickItem* page = item(QStringLiteral("loginScreen"));
            return page && page->property("rise").toReal() >= 1 && item(QStringLiteral("loginButton"))
                && m_pages.settled();
        };
        if (!waitUntil(ready) || !m_pages.type(QStringLiteral("usernameField"), account.name)
            || !m_pages.type(QStringLiteral("passwordField"), account.password)) {
            say(m_role + QStringLiteral(": the login page could not be filled in"));
            return false;
        }
        std::optional<Clock::time_point> opened;
        const auto watch
            = QObject::connect(realtime(), &RealtimeService::connectedChanged, &m_view, [&opened](bool up) {
                  if (up && !opened)
                      opened = Clock::now();
              });
        const Clock::time_point pressed = Clock::now();
        m_pages.click(QStringLiteral("loginButton"));
        AuthProvider* auth = app()->authProvider();
        const auto atStart = [&] {
            const auto user = auth->user();
            return user && app()->router()->location() == AppRouter::startPage(user)
                && item(QStringLiteral("appLayout")) && m_pages.settled();
        };
        if (!waitUntil(atStart)) {
            say(m_role
                + QStringLiteral(" (%1): the start page did not appear within %2 of pressing Login (at %3)")
                      .arg(account.name, ms(kStepMs), app()->router()->location()));
            return false;
        }
        const double pageMs = msBetween(pressed, Clock::now());
        const QString roleName = auth->user().value_or(User()).roleName();
        waitUntil([&] { return opened.has_value(); });
        QObject::disconnect(watch);
        say(QStringLiteral("%1 (%2, %3): signed in through the login page; from pressing Login: at %4 after %5, "
                           "booking channel %6")
                .arg(m_role, account.name, roleName, app()->router()->location(), ms(pageMs),
                    opened ? QStringLiteral("open after ") + ms(msBetween(pressed, *opened))
                           : QStringLiteral("NOT OPEN within ") + ms(kStepMs)));
        return opened.has_value();
    }

    QList<Received> notifications;

private:
    QString m_role;
    host::FreedesktopNotifications m_notifier;
    DesktopNotificationService m_desktop;
    UnifiedNotificationService m_hub;
    std::unique_ptr<test::TestRoot> m_root;
    QQuickView m_view;
    test::PageDriver m_pages {&m_view};
};

std::optional<Received> notificationFor(
    const Client& client, const QString& bookingId, NotificationType type, Clock::time_point after)
{
    for (const Received& r : client.notifications) {
        if (r.at < after)
            continue;
        try {
            const AppNotification n = AppNotification::fromJson(r.data);
            if (n.bookingId == bookingId && n.type == type)
                return r;
        } catch (const ClientException&) {
        }
    }
    return std::nullopt;
}

// The next weekday slot, from tomorrow on, that the availability of its day
// shows free and that this run has not taken yet.
std::optional<std::pair<QDate, QString>> freeSlot(ApiService* api, const QSet<QString>& taken)
{
    for (QDate day = QDate::currentDate().addDays(1); day < QDate::currentDate().addDays(365); day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        const QJsonObject answer = test::await(api->checkAvailability(day, VisitType::QUORIN_TOUR));
        for (const QJsonValue& period : answer.value(QStringLiteral("availablePeriods")).toArray()) {
            const QString start = period.toObject().value(QStringLiteral("startTime")).toString();
            if (!start.isEmpty() && !taken.contains(day.toString(Qt::ISODate) + u' ' + start))
                return std::make_pair(day, start);
        }
    }
    return std::nullopt;
}

QJsonObject bookingBody(QDate day, const QString& start, int round)
{
    const QJsonObject attendee {{QStringLiteral("name"), QStringLiteral("Flow Visitor")},
        {QStringLiteral("email"), QStringLiteral("visitor@flow-check.example")},
        {QStringLiteral("position"), QStringLiteral("Head of Innovation")}};
    return {{QStringLiteral("date"), day.toString(Qt::ISODate)}, {QStringLiteral("startTime"), start},
        {QStringLiteral("duration"), QStringLiteral("TWO_HOURS")},
        {QStringLiteral("visitType"), QStringLiteral("QUORIN_TOUR")},
        {QStringLiteral("engagementType"), QStringLiteral("QUORIN_VISIT")},
        {QStringLiteral("companyName"), QStringLiteral("Approval Flow %1").arg(round)},
        {QStringLiteral("organizationType"), QStringLiteral("PROSPECT")},
        {QStringLiteral("objectiveInterest"), QStringLiteral("A visit asked for by the approval flow tool.")},
        {QStringLiteral("expectedAttendees"), 1}, {QStringLiteral("attendees"), QJsonArray {attendee}}};
}

struct Figures {
    QList<double> channel, hub, alert, approveCall, managerNotice;
};

QString spread(QList<double> values)
{
    if (values.isEmpty())
        return QStringLiteral("none measured");
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    const double median = n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
    return QStringLiteral("median %1, min %2, max %3 (%4 round(s))")
        .arg(ms(median), ms(values.first()), ms(values.last()))
        .arg(n);
}

// Removes what the rounds left: the notifications about the bookings (each
// recipient removes its own) and then the bookings, as an administrator.
void cleanUp(const QString& server, const QHash<QString, Account>& accounts, Client& user, Client& manager,
    const QSet<QString>& bookings)
{
    if (bookings.isEmpty())
        return;
    int notes = 0;
    const auto dropNotes = [&](ApiService* api) {
        const QJsonObject list = test::await(api->get(QStringLiteral("/api/notifications?limit=100&offset=0")));
        for (const QJsonValue& v : list.value(QStringLiteral("notifications")).toArray()) {
            const QJsonObject n = v.toObject();
            if (bookings.contains(n.value(QStringLiteral("bookingId")).toString())) {
                test::await(api->deleteRequest(
                    QStringLiteral("/api/notifications/") + n.value(QStringLiteral("id")).toString()));
                ++notes;
            }
        }
    };
    try {
        dropNotes(user.api());
        dropNotes(manager.api());
        // The other reviewers were told too; each signs in on its own for this.
        for (const QString& name : {QStringLiteral("admin"), QStringLiteral("multi")}) {
            if (!accounts.contains(name))
                continue;
            QTemporaryDir dir;
            PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.ini")));
            TokenStorage tokens(nullptr, &prefs);
            ApiService api(server, &tokens);
            const QJsonObject answer = test::await(api.post(QStringLiteral("/api/auth/login"),
                {{QStringLiteral("email"), name}, {QStringLiteral("password"), accounts.value(name).password}}));
            const QJsonObject cookie = answer.value(QStringLiteral("sessionCookie")).toObject();
            test::await(api.setSessionCookie(cookie.value(QStringLiteral("name")).toString() + u'='
                + cookie.value(QStringLiteral("value")).toString()));
            dropNotes(&api);
            if (name == QStringLiteral("admin")) {
                for (const QString& id : bookings)
                    test::await(api.deleteRequest(QStringLiteral("/api/bookings/") + id));
            }
            test::await(api.post(QStringLiteral("/api/auth/logout"), {}));
        }
        say(QStringLiteral("clean-up: %1 notification(s) removed%2")
                .arg(notes)
                .arg(accounts.contains(QStringLiteral("admin"))
                        ? QStringLiteral(", %1 booking(s) removed by admin").arg(bookings.size())
                        : QStringLiteral("; no admin account, the bookings stay")));
    } catch (const ClientException& e) {
        say(QStringLiteral("clean-up stopped: ") + e.text());
    }
}

} // namespace

int main(int argc, char** argv)
{
    test::FlowTool tool(argc, argv, QStringLiteral("Bookings created and approved."), 1);
    tool.parser.addOption(
        {QStringLiteral("keep"), QStringLiteral("Leave the bookings and their notifications on the server.")});
    if (!tool.start())
        return 2;
    const QString& server = tool.server;
    const int rounds = std::max(1, tool.rounds());
    const QHash<QString, Account>& accounts = tool.accounts;
    if (!accounts.contains(QStringLiteral("user")) || !accounts.contains(QStringLiteral("manager"))) {
        std::fprintf(stderr, "%s has no \"user\" or no \"manager\" account\n", qPrintable(tool.accountsFile()));
        return 2;
    }

    // The client sends the booking channel of these hosts to port 7777, whatever the server's port.
    const QUrl serverUrl(server);
    if ((serverUrl.host() == QStringLiteral("127.0.0.1") || serverUrl.host() == QStringLiteral("localhost"))
        && serverUrl.port(80) != 7777)
        say(QStringLiteral("note: the client opens the booking channel of %1 on port 7777, not %2; "
                           "use another loopback address (127.0.0.2) for a server on another port")
                .arg(serverUrl.host())
                .arg(serverUrl.port(80)));

    // Desktop alerts are seen by whoever holds the notification service's name.
    std::unique_ptr<test::RecorderOnBus> recorder;
    bool alertsRequired = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        say(QStringLiteral("no session bus: desktop alerts cannot be checked (run under scripts/with-session-bus)"));
    } else if (bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))) {
        alertsRequired = false;
        say(QStringLiteral("the session bus has a notification service of its own: desktop alerts go there and are not "
                           "checked (run under scripts/with-session-bus to check them)"));
    } else {
        recorder = std::make_unique<test::RecorderOnBus>(QStringLiteral("approval-flow-recorder"));
        say(recorder->isRegistered()
                ? QStringLiteral(
                    "no notification service on the session bus: the tool's recording service takes its place")
                : QStringLiteral("the recording notification service could not take its name on the session bus"));
        if (!recorder->isRegistered())
            recorder.reset();
    }

    Client user(QStringLiteral("USER"), server);
    Client manager(QStringLiteral("MANAGER"), server);
    if (!user.signIn(accounts.value(QStringLiteral("user")))
        || !manager.signIn(accounts.value(QStringLiteral("manager")))) {
        say(QStringLiteral("flow: FAILED (sign-in)"));
        return 1;
    }
    say(QStringLiteral("desktop alerts: USER's %1, MANAGER's %2")
            .arg(user.desktopAlertsReady() ? QStringLiteral("set up") : QStringLiteral("off"),
                manager.desktopAlertsReady() ? QStringLiteral("set up") : QStringLiteral("off")));

    // The count the USER's bell starts from is the server's.
    int failures = 0;
    int serverCount = -1;
    try {
        const QJsonObject unread
            = test::await(user.api()->get(QStringLiteral("/api/notifications?isRead=false&limit=1&offset=0")));
        serverCount = unread.value(QStringLiteral("unreadCount")).toInt(-1);
    } catch (const ClientException& e) {
        say(QStringLiteral("USER: the unread count could not be read: ") + e.text());
    }
    if (serverCount < 0 || !waitUntil([&] { return user.hub()->unreadCount() == serverCount; })) {
        say(QStringLiteral("USER: the hub's unread count %1 is not the server's %2")
                .arg(user.hub()->unreadCount())
                .arg(serverCount));
        ++failures;
    } else {
        say(QStringLiteral("USER: the hub's unread count is the server's: %1").arg(serverCount));
    }

    // What arrives on the USER's booking channel, stamped as it is dispatched.
    QList<std::pair<QString, Clock::time_point>> approvedEvents;
    const BookingListener onApproved
        = user.realtime()->addBookingApprovedListener(user.app(), [&approvedEvents](const QJsonObject& booking) {
              approvedEvents.append({booking.value(QStringLiteral("id")).toString(), Clock::now()});
          });

    Figures figures;
    QSet<QString> taken;
    QSet<QString> created;
    bool bellNoted = false;
    for (int round = 1; round <= rounds && failures == 0; ++round) {
        // 1. The USER asks for a visit on a free slot.
        QString id;
        Clock::time_point createSent;
        for (int attempt = 0; attempt < 3 && id.isEmpty(); ++attempt) {
            try {
                const auto slot = freeSlot(user.api(), taken);
                if (!slot) {
                    say(QStringLiteral("round %1: no free weekday slot within a year").arg(round));
                    break;
                }
                taken.insert(slot->first.toString(Qt::ISODate) + u' ' + slot->second);
                createSent = Clock::now();
                id = test::await(user.api()->createBooking(bookingBody(slot->first, slot->second, round)));
                created.insert(id);
                say(QStringLiteral("round %1: USER created booking %2 for %3 at %4 (%5)")
                        .arg(round)
                        .arg(id, slot->first.toString(Qt::ISODate), slot->second,
                            ms(msBetween(createSent, Clock::now()))));
            } catch (const ApiException& e) {
                // The slot was taken meanwhile, or the body refused: say so and try the next slot.
                say(QStringLiteral("round %1: creating the booking was refused: %2").arg(round).arg(e.text()));
            } catch (const ClientException& e) {
                say(QStringLiteral("round %1: creating the booking failed: %2").arg(round).arg(e.text()));
                break;
            }
        }
        if (id.isEmpty()) {
            ++failures;
            break;
        }

        // The MANAGER's hub hears of it (reviewers are told of every new booking).
        std::optional<Received> notice;
        waitUntil([&] {
            return (notice = notificationFor(manager, id, NotificationType::BOOKING_UNDER_REVIEW, createSent))
                .has_value();
        });
        if (notice) {
            figures.managerNotice << msBetween(createSent, notice->at);
            say(QStringLiteral("round %1: MANAGER's hub published \"%2\" %3 after the creation was sent")
                    .arg(round)
                    .arg(notice->data.value(QStringLiteral("title")).toString(), ms(figures.managerNotice.last())));
        } else {
            say(QStringLiteral("round %1: MANAGER's hub published no notification of the new booking within %2")
                    .arg(round)
                    .arg(ms(kStepMs)));
            ++failures;
        }

        // 2. The MANAGER approves it; the clock starts as the request is sent.
        const int countBefore = user.hub()->unreadCount();
        const qsizetype alertsBefore = recorder ? recorder->recorder.calls.size() : 0;
        const Clock::time_point sent = Clock::now();
        try {
            test::await(manager.api()->approveBooking(id));
        } catch (const ClientException& e) {
            say(QStringLiteral("round %1: MANAGER's approval failed: %2").arg(round).arg(e.text()));
            ++failures;
            break;
        }
        figures.approveCall << msBetween(sent, Clock::now());

        std::optional<Clock::time_point> channelAt;
        std::optional<Received> approvedNote;
        std::optional<test::NotificationRecorder::Call> alert;
        std::optional<UnifiedNotificationService::Alert> expected;
        const auto look = [&] {
            for (const auto& [bookingId, at] : approvedEvents)
                if (!channelAt && bookingId == id && at >= sent)
                    channelAt = at;
            if (!approvedNote)
                approvedNote = notificationFor(user, id, NotificationType::BOOKING_APPROVED, sent);
            if (approvedNote && !expected)
                expected = UnifiedNotificationService::alertFor(approvedNote->data);
            if (recorder && expected && !alert) {
                for (qsizetype i = alertsBefore; i < recorder->recorder.calls.size(); ++i) {
                    const auto& call = recorder->recorder.calls.at(i);
                    if (call.appName == DesktopNotificationService::kApplicationName && call.summary == expected->title
                        && call.body == expected->body)
                        alert = call;
                }
            }
            return channelAt && approvedNote && (!recorder || alert);
        };
        waitUntil(look);

        if (channelAt) {
            figures.channel << msBetween(sent, *channelAt);
            say(QStringLiteral("  (a) USER's booking channel delivered booking_approved: ")
                + ms(figures.channel.last()));
        } else {
            say(QStringLiteral("  (a) USER's booking channel delivered no booking_approved within ") + ms(kStepMs));
            ++failures;
        }
        if (approvedNote && approvedNote->unreadCount == countBefore + 1) {
            figures.hub << msBetween(sent, approvedNote->at);
            say(QStringLiteral("  (b) USER's hub published \"%1\", unread %2 -> %3: %4")
                    .arg(approvedNote->data.value(QStringLiteral("title")).toString())
                    .arg(countBefore)
                    .arg(approvedNote->unreadCount)
                    .arg(ms(figures.hub.last())));
        } else if (approvedNote) {
            say(QStringLiteral("  (b) USER's hub published the notification, but the unread count went %1 -> %2")
                    .arg(countBefore)
                    .arg(approvedNote->unreadCount));
            ++failures;
        } else {
            say(QStringLiteral("  (b) USER's hub published no approval notification within ") + ms(kStepMs));
            ++failures;
        }
        if (alert) {
            figures.alert << msBetween(sent, alert->at);
            say(QStringLiteral("  (c) desktop alert \"%1\" from \"%2\" on the session bus: %3")
                    .arg(alert->summary, alert->appName, ms(figures.alert.last())));
        } else if (recorder) {
            say(QStringLiteral("  (c) no desktop alert with the hub's title and body reached the session bus within %1 "
                               "(%2 other alert(s) arrived)")
                    .arg(ms(kStepMs))
                    .arg(recorder->recorder.calls.size() - alertsBefore));
            ++failures;
        } else if (alertsRequired) {
            say(QStringLiteral("  (c) desktop alert: not checked, no session bus"));
            ++failures;
        } else {
            say(QStringLiteral("  (c) desktop alert: not checked (another notification service holds the name)"));
        }

        // 3. The header bell, once the layout has one.
        if (QQuickItem* badge = user.item(QStringLiteral("notificationBadgeText"))) {
            const int count = user.hub()->unreadCount();
            const QString want = QString::number(count);
            // A bell may cap what it shows ("9+").
            const bool shown = waitUntil([&] {
                const QString text = badge->property("text").toString();
                return text == want || (count > 9 && text.endsWith(u'+'));
            });
            say(QStringLiteral("  bell: shows \"%1\" for %2 unread%3")
                    .arg(badge->property("text").toString())
                    .arg(count)
                    .arg(shown ? QString() : QStringLiteral(" - WRONG")));
            if (!shown)
                ++failures;
        } else if (!bellNoted) {
            bellNoted = true;
            say(QStringLiteral("  bell: the layout has no \"notificationBadgeText\" item yet; not checked"));
        }
    }
    user.realtime()->removeBookingApprovedListener(onApproved);

    say(QStringLiteral("approval sent -> (a) booking_approved on the USER's channel: ") + spread(figures.channel));
    say(QStringLiteral("approval sent -> (b) notification on the USER's hub stream:  ") + spread(figures.hub));
    say(QStringLiteral("approval sent -> (c) desktop alert on the session bus:       ") + spread(figures.alert));
    say(QStringLiteral("approval request round trip:                                  ") + spread(figures.approveCall));
    say(QStringLiteral("creation sent -> notification on the MANAGER's hub stream:   ")
        + spread(figures.managerNotice));

    if (!tool.parser.isSet(QStringLiteral("keep")))
        cleanUp(server, accounts, user, manager, created);
    test::await(user.app()->authProvider()->logout());
    test::await(manager.app()->authProvider()->logout());
    say(failures ? QStringLiteral("flow: FAILED (%1 step(s))").arg(failures)
                 : QStringLiteral("flow: all steps passed"));
    return failures ? 1 : 0;
}
