/*
 * Turns a location string into one complete route state and publishes it to QML through property
 * signals. Both `navigate` and `refresh` run `resolve`, which builds a `State` without touching
 * the object, and then `apply`, which copies it into the fields. `resolve` reads the session
 * facts, follows redirects until the location settles, and then takes the first entry of the route
 * table that matches. A location that settles on no page still gives a state, with `errorText` set
 * and no page name.
 */
#include "app_router.h"

#include "page_registry.h"

#include "my_app.h"
#include "providers/auth_provider.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>

namespace nimbrel {

namespace {

const QString kRoot = QStringLiteral("/");
const QString kLogin = QStringLiteral("/login");
const QString kChangePassword = QStringLiteral("/change-password");
const QString kApp = QStringLiteral("/app");
const QString kDashboard = QStringLiteral("/app/dashboard");
const QString kSchedule = QStringLiteral("/app/schedule");

struct SplitLocation {
    QString path;
    QString query;
};

SplitLocation split(const QString& location)
{
    QString rest = location;
    // The fragment goes first, so a "?" inside it is not taken for a query:
    // "/app/schedule?draftId=7#top" gives path "/app/schedule" and query "draftId=7".
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.truncate(hash);
    SplitLocation out;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    out.path = question >= 0 ? rest.left(question) : rest;
    out.query = question >= 0 ? rest.mid(question + 1) : QString();
    // A location that is only a query, such as "?a=1", counts as "/", so the path handed to the
    // guard is never empty.
    if (out.path.isEmpty())
        out.path = kRoot;
    return out;
}

QString decodeComponent(QString text)
{
    // Must come before percent-decoding, so that an encoded plus survives: "a+b%2Bc" becomes "a
    // b+c". In the other order both would turn into spaces.
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// key=value pairs separated by "&"; "+" is a space; a later key wins; pairs without a key are dropped.
QVariantMap parseQuery(const QString& query)
{
    QVariantMap out;
    const QStringList pairs = query.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString& pair : pairs) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq == 0)
            continue;
        // The pair is cut at its first "=" before decoding, so "a=b=c" gives "b=c" and an encoded
        // "=" stays part of its key or value. A bare "flag" is kept with an empty value.
        const QString key = decodeComponent(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1));
        out.insert(key, value);
    }
    return out;
}

// Matches `path` against `pattern`; ":name" takes one segment (possibly empty), percent-decoded.
std::optional<QVariantMap> matchPattern(const QString& pattern, const QString& path)
{
    // Empty segments are kept, so a trailing slash counts: "/app/users/" has four segments and
    // does not match "/app/users", while "/app/support/" matches "/app/support/:id" with an empty
    // id.
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList have = path.split(QLatin1Char('/'));
    if (want.size() != have.size())
        return std::nullopt;
    QVariantMap params;
    for (qsizetype i = 0; i < want.size(); ++i) {
        // Decoding one segment after the split keeps an encoded slash inside its value: "a%2Fb"
        // gives "a/b" and no extra segment. Unlike in a query, "+" stays a plus here.
        if (want[i].startsWith(QLatin1Char(':')))
            params.insert(want[i].mid(1), QUrl::fromPercentEncoding(have[i].toUtf8()));
        else if (want[i] != have[i])
            return std::nullopt;
    }
    return params;
}

RouteEntry page(const char* pattern, const char* name, bool inLayout, QStringList queryKeys = {})
{
    RouteEntry e;
    e.pattern = QString::fromLatin1(pattern);
    e.pageName = QString::fromLatin1(name);
    e.inLayout = inLayout;
    e.queryKeys = std::move(queryKeys);
    return e;
}

// `resolve` takes the first match, so a fixed path must stand above a pattern with the same number
// of segments that would also accept it.
QList<RouteEntry> buildTable()
{
    QList<RouteEntry> t;
    t << page("/", "LandingScreen", false);
    t << page("/login", "LoginScreen", false);
    t << page("/change-password", "ChangePasswordScreen", false);
    t << page("/app", "", false);
    t << page("/app/dashboard", "DashboardScreen", true);
    t << page("/app/schedule", "CalendarScreen", true, {QStringLiteral("draftId")});
    t << page("/app/agenda", "AgendaScreen", true);
    t << page("/app/invitations", "InvitationsScreen", true);
    t << page("/app/users", "UsersScreen", true);
    t << page("/app/audit", "ActivityLogsScreen", true);
    // Drawer routes share one page and differ by `drawerType`; `basePath` and the id argument
    // travel beside it in the state.
    RouteEntry notifications = page("/app/notifications", "DrawerRouteScreen", true);
    notifications.drawerType = QStringLiteral("notifications");
    notifications.basePath = kSchedule;
    t << notifications;
    t << page("/app/pending", "ApprovalsScreen", true, {QStringLiteral("bookingId")});
    t << page("/app/my-visits", "MyBookingsScreen", true, {QStringLiteral("bookingId")});
    t << page("/app/rooms", "RoomsScreen", true);
    t << page("/app/support", "TicketsScreen", true);
    t << page("/app/support/create", "CreateTicketScreen", true); // before ":id"
    RouteEntry ticket = page("/app/support/:id", "TicketDetailScreen", true);
    ticket.missingIdText = QStringLiteral("Ticket ID is required");
    t << ticket;
    RouteEntry booking = page("/app/booking/:id", "DrawerRouteScreen", true);
    booking.drawerType = QStringLiteral("bookingDetails");
    booking.basePath = kSchedule;
    booking.drawerIdArgument = QStringLiteral("bookingId");
    booking.missingIdText = QStringLiteral("Booking ID is required");
    t << booking;
    return t;
}

} // namespace

// Role and password flag are filled only from a user, so signed-out facts have no role and no
// pending password change.
SessionFacts SessionFacts::of(bool loading, const std::optional<User>& user)
{
    SessionFacts f;
    f.loading = loading;
    f.signedIn = user.has_value();
    if (user) {
        f.mustChangePassword = user->mustChangePassword;
        f.role = user->role;
    }
    return f;
}

// The lambda lives in `m_facts` and can outlive `auth`. The QPointer turns null when the provider
// is destroyed, and the facts then fall back to signed out instead of reading a dead object.
AppRouter::AppRouter(AuthProvider* auth, QObject* parent)
    : AppRouter([auth = QPointer<AuthProvider>(
                     auth)]() { return auth ? SessionFacts::of(auth->isLoading(), auth->user()) : SessionFacts {}; },
        &AppRouter::guard, parent)
{
    if (auth)
        connect(auth, &AuthProvider::changed, this, &AppRouter::refresh);
}

// QML calls this factory because the class has no default constructor; the instance comes from the
// `MyApp` of this engine, so C++ and QML share one router.
AppRouter* AppRouter::create(QQmlEngine* engine, QJSEngine*)
{
    return MyApp::exposeToQml(engine, MyApp::of(engine)->router());
}

AppRouter::AppRouter(FactsSource facts, Guard guard, QObject* parent)
    : QObject(parent)
    , m_facts(std::move(facts))
    , m_guard(std::move(guard))
{
    // Gives the object a valid route from the start. Nobody can be connected yet, so listeners
    // must read the initial values themselves. While the facts say loading, "/" stays and shows
    // LandingScreen until a later refresh moves on.
    apply(resolve(kRoot));
}

const QList<RouteEntry>& AppRouter::routes()
{
    static const QList<RouteEntry> table = buildTable();
    return table;
}

QString AppRouter::startPage(std::optional<UserRole> role)
{
    // An empty optional equals no role, so a missing role falls through to the schedule.
    if (role == UserRole::ADMIN || role == UserRole::MANAGER)
        return kDashboard;
    return kSchedule;
}

QString AppRouter::startPage(const std::optional<User>& user)
{
    return startPage(user ? std::optional<UserRole>(user->role) : std::nullopt);
}

RouteDecision AppRouter::guard(const SessionFacts& facts, const QString& path)
{
    // Must be the first rule: before the session is known, a signed-in user would look signed out
    // and be sent to the login page, and the requested location would be lost because navigation
    // keeps no history.
    if (facts.loading)
        return RouteDecision::stay();
    // Excluding the target path itself keeps this rule from redirecting to where the user already
    // is. Standing above the rules for "/" and "/login", it also catches those paths while a
    // change is pending.
    if (facts.signedIn && facts.mustChangePassword && path != kChangePassword)
        return RouteDecision::go(kChangePassword);
    if (facts.signedIn && !facts.mustChangePassword && path == kChangePassword)
        return RouteDecision::go(startPage(facts.role));
    if (path == kRoot)
        return RouteDecision::go(facts.signedIn ? startPage(facts.role) : kLogin);
    // Users with a pending password change have already left at the rule above, so the start page
    // is reached only without one.
    if (facts.signedIn && path == kLogin)
        return RouteDecision::go(startPage(facts.role));
    if (!facts.signedIn && path != kLogin)
        return RouteDecision::go(kLogin);
    return RouteDecision::stay();
}

QString AppRouter::appForward(const SessionFacts& facts)
{
    // Asked only when the guard gave no redirect. It does not look at `loading`: without a user
    // yet, "/app" leads to "/login", and the guard moves a signed-in user on from there at the
    // next refresh.
    return facts.signedIn ? startPage(facts.role) : kLogin;
}

void AppRouter::navigate(const QString& location)
{
    apply(resolve(location));
}

void AppRouter::refresh()
{
    // Starts from the settled location, not from the one first requested: after a redirect to
    // "/login" the earlier target is not remembered. Error states keep their location too, so a
    // refresh tries it again.
    apply(resolve(m_location));
}

AppRouter::State AppRouter::resolve(const QString& requested) const
{
    // Read once, so every step of a redirect chain is judged by the same facts. An empty source
    // means signed out, and an empty guard lets every path stay.
    const SessionFacts facts = m_facts ? m_facts() : SessionFacts {};
    QString current = requested.isEmpty() ? kRoot : requested;
    QStringList chain {current};
    // Redirects repeat until a location stays; the guard first, then the "/app" forward.
    for (;;) {
        const QString path = split(current).path;
        QString next;
        const RouteDecision decision = m_guard ? m_guard(facts, path) : RouteDecision::stay();
        // The guard sees only the path, but its answer is compared with the whole location. An
        // answer equal to the current location counts as staying, which ends the loop.
        if (decision.redirect && *decision.redirect != current)
            next = *decision.redirect;
        else if (path == kApp)
            next = appForward(facts);
        if (next.isEmpty() || next == current)
            break;
        chain << next;
        // The chain includes the starting location, so its size minus one is the number of
        // redirects. Five are allowed; the sixth ends here with seven locations in the message.
        if (chain.size() - 1 > kRedirectLimit) {
            State error;
            error.location = requested;
            error.path = split(requested).path;
            error.errorText = QStringLiteral("Too many redirects (more than %1): %2")
                                  .arg(kRedirectLimit)
                                  .arg(chain.join(QStringLiteral(" -> ")));
            return error;
        }
        current = next;
    }

    const SplitLocation parts = split(current);
    State state;
    state.location = current;
    state.path = parts.path;
    for (const RouteEntry& route : routes()) {
        const std::optional<QVariantMap> pathParams = matchPattern(route.pattern, parts.path);
        if (!pathParams)
            continue;
        // An absent "id" reads as empty too, so `missingIdText` may be set only on patterns that
        // contain ":id"; on others it would fail every visit.
        if (!route.missingIdText.isEmpty() && pathParams->value(QStringLiteral("id")).toString().isEmpty()) {
            state.errorText = route.missingIdText;
            return state;
        }
        if (route.pageName.isEmpty()) {
            // Only "/app", which always forwards; reaching it means the guard kept it.
            state.errorText = QStringLiteral("No page for %1").arg(parts.path);
            return state;
        }
        state.pageName = route.pageName;
        state.inLayout = route.inLayout;
        state.params = *pathParams;
        const QVariantMap query = parseQuery(parts.query);
        // Only listed keys reach the page: "/app/schedule?draftId=7&x=1" gives just draftId. An
        // absent key stays absent, and a query key with the name of a path parameter would replace
        // it.
        for (const QString& key : route.queryKeys) {
            if (query.contains(key))
                state.params.insert(key, query.value(key));
        }
        state.drawerType = route.drawerType;
        state.basePath = route.basePath;
        // For "/app/booking/42" the page gets id 42 in `params`, and the drawer gets the same
        // value as bookingId.
        if (!route.drawerIdArgument.isEmpty())
            state.drawerArguments.insert(route.drawerIdArgument, pathParams->value(QStringLiteral("id")));
        return state;
    }
    state.errorText = QStringLiteral("Page not found: %1").arg(parts.path);
    return state;
}

QUrl AppRouter::pageUrl() const
{
    // Derived from `m_pageName` alone, which is why it can share that property's change signal. An
    // error state has no page name and so gives an empty URL.
    return PageRegistry::url(m_pageName);
}

QUrl AppRouter::componentUrl(const QString& typeName) const
{
    return PageRegistry::url(typeName);
}

void AppRouter::apply(const State& s)
{
    // Every field first, then the signals: a listener never sees half a route.
    QList<void (AppRouter::*)()> pending;
    // Unchanged fields stay silent: going from draftId=1 to draftId=2 on the schedule signals only
    // the location and the parameters.
    auto set = [&pending](auto& field, const auto& value, void (AppRouter::*signal)()) {
        if (field == value)
            return;
        field = value;
        pending << signal;
    };
    set(m_location, s.location, &AppRouter::locationChanged);
    set(m_path, s.path, &AppRouter::pathChanged);
    set(m_pageName, s.pageName, &AppRouter::pageNameChanged);
    set(m_inLayout, s.inLayout, &AppRouter::inLayoutChanged);
    set(m_params, s.params, &AppRouter::paramsChanged);
    set(m_drawerType, s.drawerType, &AppRouter::drawerTypeChanged);
    set(m_drawerArguments, s.drawerArguments, &AppRouter::drawerArgumentsChanged);
    set(m_basePath, s.basePath, &AppRouter::basePathChanged);
    set(m_errorText, s.errorText, &AppRouter::errorTextChanged);
    // A listener may navigate from inside a signal. The nested call finishes completely, and the
    // remaining signals of this one then report the newer values; `pending` is local, so the two
    // lists do not mix.
    for (const auto signal : std::as_const(pending))
        Q_EMIT(this->*signal)();
}

} // namespace nimbrel
