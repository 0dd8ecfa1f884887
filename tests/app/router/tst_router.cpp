/*
 * Checks where AppRouter ends up for a given session state and location, and what it then reports
 * about page, parameters, drawer and error. Most tests hand the router a frozen SessionFacts value
 * and a guard, navigate once and read the properties back; two call the static guard and start
 * page functions directly. The redirect tests swap in a guard driven by a table of hops. The last
 * test connects the router to a live AuthProvider and expects it to move by itself as the session
 * changes, so its steps depend on each other and must stay in order.
 */
#include "providers/auth_provider.h"
#include "router/app_router.h"
#include "services/api_service.h"
#include "services/preference_store.h"
#include "services/token_storage.h"
#include "test_main.h"

#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// Decodes UTF-8, so table columns and helpers can take plain C strings.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

SessionFacts facts(bool signedIn, bool loading, bool mustChange, std::optional<UserRole> role)
{
    SessionFacts f;
    f.signedIn = signedIn;
    f.loading = loading;
    f.mustChangePassword = mustChange;
    f.role = role;
    return f;
}

// The facts are captured by value, so the source outlives the caller's temporary and answers the
// same for the router's whole life.
AppRouter::FactsSource fixed(SessionFacts f)
{
    return [f] { return f; };
}

// Only the role and the password flag vary; the id stays "u1", so repeated updates in
// followsTheSessionHolder() describe the same user changing.
QJsonObject userJson(const char* role, bool mustChange)
{
    return QJsonObject {{QStringLiteral("id"), QStringLiteral("u1")}, {QStringLiteral("email"), QStringLiteral("ana")},
        {QStringLiteral("name"), QStringLiteral("Ana Souza")}, {QStringLiteral("role"), s(role)},
        {QStringLiteral("createdAt"), QStringLiteral("2026-03-01T12:30:00.000Z")},
        {QStringLiteral("mustChangePassword"), mustChange}};
}

// One location of every route, plus an unknown one.
const char* const kTargets[] = {
    "/",
    "/login",
    "/change-password",
    "/app",
    "/app/dashboard",
    "/app/schedule",
    "/app/agenda",
    "/app/invitations",
    "/app/users",
    "/app/audit",
    "/app/notifications",
    "/app/pending",
    "/app/my-visits",
    "/app/rooms",
    "/app/support",
    "/app/support/create",
    "/app/support/17",
    "/app/booking/42",
    "/nowhere",
};

} // namespace

// Each slot with a _data partner runs once per row and builds its own router or calls a static
// function, so no state leaks from row to row.
class TestRouter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Where a navigation ends for every session state and every route.
    void guardTable_data()
    {
        // Builds the full product of states and targets: 2 signed-out states plus 3 roles x 2
        // loading x 2 flag values give 14 states, and 19 targets make 266 rows. A new entry in
        // kTargets gets its expectation from the branches below, so check that they cover it.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("mustChange");
        QTest::addColumn<int>("role"); // -1: none
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected"); // final location; empty: the error page

        struct State {
            const char* name;
            bool signedIn, loading, mustChange;
            int role;
        };
        QList<State> states {{"out", false, false, false, -1}, {"out loading", false, true, false, -1}};
        // Used for row labels only. The index is the number that guardTable() casts to UserRole,
        // so the order here must follow the enum or the labels will name the wrong role.
        const char* roleNames[] = {"ADMIN", "MANAGER", "USER"};
        for (int role = 0; role < 3; ++role) {
            for (bool loading : {false, true}) {
                for (bool must : {false, true})
                    states.append({roleNames[role], true, loading, must, role});
            }
        }

        for (const State& st : std::as_const(states)) {
            // Signed-out states carry role -1 and would get the dashboard here, but the branches
            // below do not read start for them.
            const QString start = st.role == int(UserRole::USER) ? s("/app/schedule") : s("/app/dashboard");
            for (const char* t : kTargets) {
                const QString target = s(t);
                const bool unknown = target == s("/nowhere");
                // Left empty, it tells guardTable() to expect the error page.
                QString expected;
                // Signed out with no check running, every target ends on the login page, even
                // "/nowhere": the guard acts before an unknown path can become an error.
                if (!st.signedIn && !st.loading) {
                    expected = s("/login");
                } else if (st.loading) {
                    // The session check runs: nothing moves but the "/app" forward.
                    if (target == s("/app"))
                        expected = st.signedIn ? start : s("/login");
                    else
                        expected = unknown ? QString() : target;
                } else if (st.mustChange) {
                    // The flag wins over everything else here, so unknown paths and "/app" also
                    // land on the password page.
                    expected = s("/change-password");
                } else if (target == s("/") || target == s("/login") || target == s("/change-password")
                    || target == s("/app")) {
                    // These four are not places a signed-in user can stay. The password page is
                    // among them because the flag is already known to be clear in this branch.
                    expected = start;
                } else {
                    expected = unknown ? QString() : target;
                }
                // "out loading" already has the word in its name, so the suffix is added only to
                // signed-in states, as in "ADMIN loading must-change /app".
                QTest::addRow("%s%s%s %s", st.name, st.signedIn && st.loading ? " loading" : "",
                    st.mustChange ? " must-change" : "", t)
                    << st.signedIn << st.loading << st.mustChange << st.role << target << expected;
            }
        }
    }
    void guardTable()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, loading);
        QFETCH(bool, mustChange);
        QFETCH(int, role);
        QFETCH(QString, target);
        QFETCH(QString, expected);

        // A missing role must reach the router as nullopt, not as UserRole(-1).
        const std::optional<UserRole> r = role < 0 ? std::nullopt : std::optional(UserRole(role));
        AppRouter router(fixed(facts(signedIn, loading, mustChange, r)), &AppRouter::guard);
        router.navigate(target);
        // On the error page the location still shows what was asked for, while the page name is
        // empty and the text names the target.
        if (expected.isEmpty()) {
            QCOMPARE(router.location(), target);
            QCOMPARE(router.pageName(), QString());
            QVERIFY2(router.errorText().contains(target), qPrintable(router.errorText()));
        } else {
            QCOMPARE(router.location(), expected);
            // No entry of kTargets has a query or fragment, so path and location must be equal
            // here.
            QCOMPARE(router.path(), expected);
            QCOMPARE(router.errorText(), QString());
            QVERIFY(!router.pageName().isEmpty());
        }
    }

    // The guard alone: its rules are tried in order, the first match decides.
    void guardRuleOrder_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("mustChange");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("redirect"); // empty: stay

        // Both rules apply to this state. Loading is tried first, so the user stays on "/login"
        // instead of going to the password page.
        QTest::newRow("loading beats the password change") << true << true << true << "/login"
                                                           << "";
        QTest::newRow("password change beats the landing page") << true << false << true << "/"
                                                                << "/change-password";
        // Without this exception the guard would send the password page to itself.
        QTest::newRow("password change page kept while flagged") << true << false << true << "/change-password"
                                                                 << "";
        // The test signs in as a MANAGER, whose start page is the dashboard.
        QTest::newRow("password change page left once cleared") << true << false << false << "/change-password"
                                                                << "/app/dashboard";
        QTest::newRow("signed out on the change page") << false << false << false << "/change-password"
                                                       << "/login";
        QTest::newRow("signed out on login stays") << false << false << false << "/login"
                                                   << "";
        QTest::newRow("signed out query-less path only") << false << false << false << "/app/users"
                                                         << "/login";
        // The guard answers "stay" for "/app"; the move on to the start page is a separate step of
        // the router, which guardTable() covers.
        QTest::newRow("app itself is left to its forward") << true << false << false << "/app"
                                                           << "";
        // The guard does not judge whether a path exists. The error for "/nowhere" appears only
        // when the router finds no route for it.
        QTest::newRow("unknown path signed in stays") << true << false << false << "/nowhere"
                                                      << "";
    }
    void guardRuleOrder()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, loading);
        QFETCH(bool, mustChange);
        QFETCH(QString, path);
        QFETCH(QString, redirect);
        const RouteDecision d = AppRouter::guard(
            facts(signedIn, loading, mustChange, signedIn ? std::optional(UserRole::MANAGER) : std::nullopt), path);
        // "Stay" is a decision without a redirect, which value_or() turns into the empty string
        // used in the table.
        QCOMPARE(d.redirect.value_or(QString()), redirect);
    }

    // The guard and the "/app" forward look at the path; the query does not hide it.
    void queryDoesNotHideThePath_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");
        // The guard sees "/login" and lets it stay, so the location keeps its query exactly as
        // written, with %2F still encoded.
        QTest::newRow("signed out, login with query") << false << "/login?next=%2Fapp"
                                                      << "/login?next=%2Fapp";
        // A redirect replaces the whole location, so bookingId=4 is not carried over to the login
        // page.
        QTest::newRow("signed out, page with query") << false << "/app/my-visits?bookingId=4"
                                                     << "/login";
        QTest::newRow("signed in, login with query") << true << "/login?x=1"
                                                     << "/app/schedule";
        QTest::newRow("signed in, landing with query") << true << "/?a=b"
                                                       << "/app/schedule";
        QTest::newRow("signed in, change page with query") << true << "/change-password?x"
                                                           << "/app/schedule";
        // The forward must recognise "/app" behind the query, and it drops "x=1" on the way to the
        // start page.
        QTest::newRow("signed in, app with query") << true << "/app?x=1"
                                                   << "/app/schedule";
        QTest::newRow("signed in, page keeps its query") << true << "/app/my-visits?bookingId=4"
                                                         << "/app/my-visits?bookingId=4";
    }
    void queryDoesNotHideThePath()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, location);
        QFETCH(QString, expected);
        // The signed-in rows use a USER, which is why their redirects end on the schedule and not
        // on the dashboard.
        AppRouter router(fixed(facts(signedIn, false, false, signedIn ? std::optional(UserRole::USER) : std::nullopt)),
            &AppRouter::guard);
        router.navigate(location);
        QCOMPARE(router.location(), expected);
        QCOMPARE(router.errorText(), QString());
    }

    void startPage_data()
    {
        QTest::addColumn<int>("role"); // -1: no user
        QTest::addColumn<QString>("expected");
        QTest::newRow("admin") << int(UserRole::ADMIN) << "/app/dashboard";
        QTest::newRow("manager") << int(UserRole::MANAGER) << "/app/dashboard";
        QTest::newRow("user") << int(UserRole::USER) << "/app/schedule";
        // Without a user the function falls back to the schedule, the same page as for a USER.
        QTest::newRow("no user") << -1 << "/app/schedule";
    }
    void startPage()
    {
        QFETCH(int, role);
        QFETCH(QString, expected);
        std::optional<User> user;
        if (role >= 0) {
            // Only the role is set; the other fields keep their defaults, so the expected page
            // must follow from the role alone.
            user = User {};
            user->role = UserRole(role);
        }
        QCOMPARE(AppRouter::startPage(user), expected);
    }

    void matching_data()
    {
        QTest::addColumn<bool>("loading"); // loading keeps the root pages
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pageName");
        QTest::addColumn<bool>("inLayout");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("drawerType");
        QTest::addColumn<QVariantMap>("drawerArguments");
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QString>("error");

        const QVariantMap none;
        // Builds a map with a single string entry, the shape of most expected parameters and
        // drawer arguments.
        auto one = [](const char* k, const char* v) { return QVariantMap {{s(k), s(v)}}; };

        // Loading must be true for the root pages: matching() signs in an ADMIN, and once loading
        // is over the guard would move "/" to the dashboard before its page could be checked.
        QTest::newRow("landing") << true << "/"
                                 << "/"
                                 << "LandingScreen" << false << none << "" << none << ""
                                 << "";
        // An empty location is treated as "/", and location() reports "/" too, which matching()
        // allows for.
        QTest::newRow("empty location is the landing page") << true << ""
                                                            << "/"
                                                            << "LandingScreen" << false << none << "" << none << ""
                                                            << "";
        QTest::newRow("login") << true << "/login"
                               << "/login"
                               << "LoginScreen" << false << none << "" << none << ""
                               << "";
        QTest::newRow("change password") << true << "/change-password"
                                         << "/change-password"
                                         << "ChangePasswordScreen" << false << none << "" << none << ""
                                         << "";
        QTest::newRow("dashboard") << false << "/app/dashboard"
                                   << "/app/dashboard"
                                   << "DashboardScreen" << true << none << "" << none << ""
                                   << "";
        QTest::newRow("schedule") << false << "/app/schedule"
                                  << "/app/schedule"
                                  << "CalendarScreen" << true << none << "" << none << ""
                                  << "";
        QTest::newRow("schedule draft decoded")
            << false << "/app/schedule?draftId=d%2F1+x%C3%A9"
            << "/app/schedule"
            << "CalendarScreen" << true << QVariantMap {{s("draftId"), QVariant(QStringLiteral("d/1 x\u00e9"))}} << ""
            << none << ""
            << "";
        QTest::newRow("agenda") << false << "/app/agenda"
                                << "/app/agenda"
                                << "AgendaScreen" << true << none << "" << none << ""
                                << "";
        // Only query keys that a route declares become parameters. The agenda page ignores the
        // bookingId that the pending and visits pages accept.
        QTest::newRow("agenda ignores undeclared query") << false << "/app/agenda?bookingId=3"
                                                         << "/app/agenda"
                                                         << "AgendaScreen" << true << none << "" << none << ""
                                                         << "";
        QTest::newRow("invitations") << false << "/app/invitations"
                                     << "/app/invitations"
                                     << "InvitationsScreen" << true << none << "" << none << ""
                                     << "";
        QTest::newRow("users") << false << "/app/users"
                               << "/app/users"
                               << "UsersScreen" << true << none << "" << none << ""
                               << "";
        QTest::newRow("audit") << false << "/app/audit"
                               << "/app/audit"
                               << "ActivityLogsScreen" << true << none << "" << none << ""
                               << "";
        // A drawer route shows a host page and names its drawer separately. The base path is the
        // schedule even though the ADMIN of this test starts on the dashboard.
        QTest::newRow("notifications drawer")
            << false << "/app/notifications"
            << "/app/notifications"
            << "DrawerRouteScreen" << true << none << "notifications" << none << "/app/schedule"
            << "";
        QTest::newRow("pending with booking") << false << "/app/pending?bookingId=7&other=x"
                                              << "/app/pending"
                                              << "ApprovalsScreen" << true << one("bookingId", "7") << "" << none << ""
                                              << "";
        QTest::newRow("my visits with booking")
            << false << "/app/my-visits?bookingId=42"
            << "/app/my-visits"
            << "MyBookingsScreen" << true << one("bookingId", "42") << "" << none << ""
            << "";
        // Repeated keys do not form a list; the last value replaces the earlier one, so 1 gives
        // way to 2.
        QTest::newRow("my visits, later key wins")
            << false << "/app/my-visits?bookingId=1&bookingId=2"
            << "/app/my-visits"
            << "MyBookingsScreen" << true << one("bookingId", "2") << "" << none << ""
            << "";
        // A key without a value still yields an entry with an empty string, which differs from
        // having no bookingId at all.
        QTest::newRow("my visits, empty value")
            << false << "/app/my-visits?bookingId="
            << "/app/my-visits"
            << "MyBookingsScreen" << true << one("bookingId", "") << "" << none << ""
            << "";
        // Keys are decoded before they are compared: %49 is "I", so "booking%49d" matches
        // bookingId.
        QTest::newRow("my visits, encoded key")
            << false << "/app/my-visits?booking%49d=5"
            << "/app/my-visits"
            << "MyBookingsScreen" << true << one("bookingId", "5") << "" << none << ""
            << "";
        QTest::newRow("rooms") << false << "/app/rooms"
                               << "/app/rooms"
                               << "RoomsScreen" << true << none << "" << none << ""
                               << "";
        QTest::newRow("support") << false << "/app/support"
                                 << "/app/support"
                                 << "TicketsScreen" << true << none << "" << none << ""
                                 << "";
        // "create" would also fit the ticket id pattern. The fixed route must win, or this
        // location would open a ticket whose id is "create".
        QTest::newRow("create before id") << false << "/app/support/create"
                                          << "/app/support/create"
                                          << "CreateTicketScreen" << true << none << "" << none << ""
                                          << "";
        QTest::newRow("ticket") << false << "/app/support/T-9"
                                << "/app/support/T-9"
                                << "TicketDetailScreen" << true << one("id", "T-9") << "" << none << ""
                                << "";
        // The path keeps its encoding while the parameter is decoded, so "a%20b" appears in path()
        // and "a b" in params().
        QTest::newRow("ticket id decoded") << false << "/app/support/a%20b"
                                           << "/app/support/a%20b"
                                           << "TicketDetailScreen" << true << one("id", "a b") << "" << none << ""
                                           << "";
        // The same value appears under two names: the route calls it id, and the drawer receives
        // it as bookingId.
        QTest::newRow("booking drawer") << false << "/app/booking/42"
                                        << "/app/booking/42"
                                        << "DrawerRouteScreen" << true << one("id", "42") << "bookingDetails"
                                        << one("bookingId", "42") << "/app/schedule"
                                        << "";
        // The fragment is cut from path() only; location() still holds "/app/rooms#top".
        QTest::newRow("fragment dropped") << false << "/app/rooms#top"
                                          << "/app/rooms"
                                          << "RoomsScreen" << true << none << "" << none << ""
                                          << "";
        // An empty id gets its own message instead of the general unknown-page text, and neither a
        // page nor parameters are set.
        QTest::newRow("booking without id") << false << "/app/booking/"
                                            << "/app/booking/"
                                            << "" << false << none << "" << none << ""
                                            << "Booking ID is required";
        QTest::newRow("ticket without id") << false << "/app/support/"
                                           << "/app/support/"
                                           << "" << false << none << "" << none << ""
                                           << "Ticket ID is required";
        // An id covers one segment, so "1/x" is not taken as a booking id and the whole path is
        // reported as unknown.
        QTest::newRow("booking, extra segment") << false << "/app/booking/1/x"
                                                << "/app/booking/1/x"
                                                << "" << false << none << "" << none << ""
                                                << "/app/booking/1/x";
        // Slashes are not normalised: "/app/users" is a route and "/app/users/" is not.
        QTest::newRow("trailing slash is another path") << false << "/app/users/"
                                                        << "/app/users/"
                                                        << "" << false << none << "" << none << ""
                                                        << "/app/users/";
        QTest::newRow("unknown") << false << "/app/nowhere?x=1"
                                 << "/app/nowhere"
                                 << "" << false << none << "" << none << ""
                                 << "/app/nowhere";
    }
    void matching()
    {
        QFETCH(bool, loading);
        QFETCH(QString, location);
        QFETCH(QString, path);
        QFETCH(QString, pageName);
        QFETCH(bool, inLayout);
        QFETCH(QVariantMap, params);
        QFETCH(QString, drawerType);
        QFETCH(QVariantMap, drawerArguments);
        QFETCH(QString, basePath);
        QFETCH(QString, error);

        // With the flag clear and a user signed in, the guard leaves every "/app/..." location
        // alone, so the result comes from route matching.
        AppRouter router(fixed(facts(true, loading, false, UserRole::ADMIN)), &AppRouter::guard);
        router.navigate(location);
        // The location keeps query and fragment as given, and only an empty one is rewritten.
        QCOMPARE(router.location(), location.isEmpty() ? s("/") : location);
        QCOMPARE(router.path(), path);
        QCOMPARE(router.pageName(), pageName);
        QCOMPARE(router.inLayout(), inLayout);
        QCOMPARE(router.params(), params);
        QCOMPARE(router.drawerType(), drawerType);
        QCOMPARE(router.drawerArguments(), drawerArguments);
        QCOMPARE(router.basePath(), basePath);
        if (error.isEmpty())
            QCOMPARE(router.errorText(), QString());
        else
            QVERIFY2(router.errorText().contains(error), qPrintable(router.errorText()));
    }

    // A state change is announced once per property, after every field is set.
    void changeSignals()
    {
        AppRouter router(fixed(facts(true, false, false, UserRole::USER)), &AppRouter::guard);
        // The router has already resolved its first location when the constructor returns, before
        // any call to navigate(). The spies are created afterwards so that this move is not
        // counted.
        QCOMPARE(router.location(), s("/app/schedule"));
        QSignalSpy location(&router, &AppRouter::locationChanged);
        QSignalSpy page(&router, &AppRouter::pageNameChanged);
        QSignalSpy params(&router, &AppRouter::paramsChanged);
        QSignalSpy drawer(&router, &AppRouter::drawerTypeChanged);
        QSignalSpy error(&router, &AppRouter::errorTextChanged);
        QString drawerSeenWithLocation;
        // Reads another property from inside the location signal. If the router announced the
        // location before storing the drawer, this handler would still see the old, empty type.
        connect(&router, &AppRouter::locationChanged, this, [&] { drawerSeenWithLocation = router.drawerType(); });

        router.navigate(s("/app/booking/5"));
        QCOMPARE(location.size(), 1);
        QCOMPARE(page.size(), 1);
        QCOMPARE(params.size(), 1);
        QCOMPARE(drawer.size(), 1);
        // The error text was empty before and after this move, so its signal must stay silent.
        QCOMPARE(error.size(), 0);
        QCOMPARE(drawerSeenWithLocation, s("bookingDetails"));

        // Going to the current location again changes nothing, so the counts stay at 1.
        router.navigate(s("/app/booking/5"));
        QCOMPARE(location.size(), 1);
        QCOMPARE(page.size(), 1);

        router.navigate(s("/nowhere"));
        QCOMPARE(error.size(), 1);
        // Moving to the error page must also clear the drawer left by the booking route.
        QCOMPARE(router.drawerType(), QString());
        router.navigate(s("/app/agenda"));
        // Leaving the error page empties the text, and that is a second change after the one that
        // set it.
        QCOMPARE(error.size(), 2);
        QCOMPARE(router.errorText(), QString());
    }

    void redirectLimit_data()
    {
        QTest::addColumn<QVariantMap>("hops"); // path -> where the guard sends it
        QTest::addColumn<QString>("expected"); // final location; empty: the error page
        QTest::addColumn<QString>("chain"); // named by the error text

        // Seven distinct pages allow up to six hops. A longer chain needs more entries here,
        // because chainOf() reads one element past its last hop.
        const QStringList line {s("/app/agenda"), s("/app/users"), s("/app/audit"), s("/app/rooms"), s("/app/support"),
            s("/app/dashboard"), s("/app/invitations")};
        // chainOf(2) maps agenda to users and users to audit, so a navigation to the agenda ends
        // on audit after two redirects.
        auto chainOf = [&line](int redirects) {
            QVariantMap hops;
            for (int i = 0; i < redirects; ++i)
                hops.insert(line[i], line[i + 1]);
            return hops;
        };
        QTest::newRow("no redirect") << chainOf(0) << "/app/agenda"
                                     << "";
        QTest::newRow("4 redirects") << chainOf(4) << "/app/support"
                                     << "";
        // The longest chain that is still followed; one more hop gives the error page in the next
        // row.
        QTest::newRow("5 redirects") << chainOf(5) << "/app/dashboard"
                                     << "";
        QTest::newRow("6 redirects") << chainOf(6) << ""
                                     << "/app/agenda -> /app/users -> /app/audit -> /app/rooms -> /app/support -> "
                                        "/app/dashboard -> /app/invitations";
        // A loop ends through the same limit. The error text is searched for this chain as a part,
        // so it may list further rounds.
        QTest::newRow("two-step loop") << QVariantMap {{s("/app/agenda"), s("/app/users")},
            {s("/app/users"), s("/app/agenda")}}
                                       << ""
                                       << "/app/agenda -> /app/users -> /app/agenda -> /app/users";
        // A guard that returns the path it was asked about counts as "stay"; otherwise this row
        // would run into the limit.
        QTest::newRow("redirect to itself stays") << QVariantMap {{s("/app/agenda"), s("/app/agenda")}} << "/app/agenda"
                                                  << "";
        // The forward counts as a redirect too. The guard sends the schedule to "/app", the router
        // sends a USER from there back to the schedule, and the chain must show both steps.
        QTest::newRow("loop through the app forward")
            << QVariantMap {{s("/app/agenda"), s("/app/schedule")}, {s("/app/schedule"), s("/app")}} << ""
            << "/app/agenda -> /app/schedule -> /app -> /app/schedule -> /app";
    }
    void redirectLimit()
    {
        QFETCH(QVariantMap, hops);
        QFETCH(QString, expected);
        QFETCH(QString, chain);

        // Records every path the guard is asked about. It is captured by reference and therefore
        // must be declared before the router, which keeps the guard.
        QStringList asked;
        AppRouter::Guard guard = [hops, &asked](const SessionFacts&, const QString& path) {
            asked << path;
            return hops.contains(path) ? RouteDecision::go(hops.value(path).toString()) : RouteDecision::stay();
        };
        // Signed in as a USER: "/app" forwards to the schedule.
        AppRouter router(fixed(facts(true, false, false, UserRole::USER)), guard);
        router.navigate(s("/app/agenda"));
        if (expected.isEmpty()) {
            // After too many redirects the location goes back to the page first asked for, not to
            // the last hop reached.
            QCOMPARE(router.location(), s("/app/agenda"));
            QCOMPARE(router.pageName(), QString());
            QVERIFY2(router.errorText().contains(s("Too many redirects")), qPrintable(router.errorText()));
            QVERIFY2(router.errorText().contains(chain), qPrintable(router.errorText()));
            // Bounds the work of a loop. The allowance above the limit covers the first path,
            // asked before any redirect, and the lookup the router makes while it is constructed.
            QVERIFY(asked.size() <= AppRouter::kRedirectLimit + 2);
        } else {
            QCOMPARE(router.location(), expected);
            QCOMPARE(router.errorText(), QString());
            QVERIFY(!router.pageName().isEmpty());
        }
    }

    // The router follows the real session holder; its server is a closed port.
    void followsTheSessionHolder()
    {
        // A fresh directory keeps stored preferences from earlier runs out of the test.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        PreferenceStore preferences(dir.filePath(s("preferences.ini")));
        // Each object takes pointers to ones declared above it, so this order lets them be
        // destroyed before what they point to.
        TokenStorage tokens(nullptr, &preferences);
        ApiService api(s("http://127.0.0.1:9"), &tokens);
        AuthProvider auth(&api, &tokens, nullptr);
        AppRouter router(&auth);

        // The session check runs: the landing page stays, and so does any other page.
        QVERIFY(auth.isLoading());
        QCOMPARE(router.location(), s("/"));
        QCOMPARE(router.pageName(), s("LandingScreen"));
        QCOMPARE(router.inLayout(), false);
        // Even a page behind the login stays open while the check runs, because the guard makes no
        // decision until its outcome is known.
        router.navigate(s("/app/users"));
        QCOMPARE(router.location(), s("/app/users"));
        router.navigate(s("/"));

        // The check has to fail against the closed port first. No navigate() follows, so reaching
        // the login page proves that the router reacts to the session by itself.
        QVERIFY(QTest::qWaitFor([&] { return !auth.isLoading(); }, 20000));
        QCOMPARE(router.location(), s("/login"));
        QCOMPARE(router.pageName(), s("LoginScreen"));

        // Puts a user into the session without a login request. The flag is set, so the router
        // must leave the login page for the password page at once.
        auth.updateUser(userJson("ADMIN", true));
        QCOMPARE(router.location(), s("/change-password"));
        // While the flag is set, neither an app page nor the login page can be reached.
        router.navigate(s("/app/users"));
        QCOMPARE(router.location(), s("/change-password"));
        router.navigate(s("/login"));
        QCOMPARE(router.location(), s("/change-password"));

        // Clearing the flag makes the password page a place to leave, and an ADMIN goes on to the
        // dashboard.
        auth.clearMustChangePassword();
        QCOMPARE(router.location(), s("/app/dashboard"));
        QCOMPARE(router.inLayout(), true);

        // A new role does not move a user who stays on an allowed page.
        auth.updateUser(userJson("USER", false));
        QCOMPARE(router.location(), s("/app/dashboard"));
        // The forward must use the role as it is now: the USER goes to the schedule, not to the
        // ADMIN's dashboard.
        router.navigate(s("/app"));
        QCOMPARE(router.location(), s("/app/schedule"));

        // Puts the router on the error page first, so that the logout below must also clear the
        // error text.
        router.navigate(s("/nowhere"));
        QVERIFY(!router.errorText().isEmpty());
        auto out = auth.logout();
        // No server answers, so the session has to end locally for this wait to succeed.
        QVERIFY(QTest::qWaitFor([&] { return !auth.isAuthenticated(); }, 20000));
        QCOMPARE(router.location(), s("/login"));
        QCOMPARE(router.errorText(), QString());
    }
};

// Pages are compared by name and no QML is created, so no GUI application is needed.
NIMBREL_TEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
