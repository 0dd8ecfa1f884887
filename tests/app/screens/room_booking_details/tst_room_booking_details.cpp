// The details of a room booking request: its controller against a loopback
// server that answers with exact bytes (loading, the failure texts, the rows
// of a full and of a bare record, who sees the actions, approving and
// rejecting with their messages, the shared summary and its e-mail address)
// and its screen in the routed sheet, rendered offscreen (the rows, the
// keyboard path through close, share, Reject and Approve and the reject
// dialog, the pulse), with pictures in both themes and of a list of cards.

#include "components/rooms/room_booking_card.h"
#include "components/share/share_sheet_controller.h"
#include "find_item.h"
#include "platform/linux/client_share_sheet.h"
#include "platform/platform_registry.h"
#include "platform/url_opener.h"
#include "providers/auth_provider.h"
#include "providers/theme_data.h"
#include "screens/room_booking_details/room_booking_details_controller.h"
#include "screenshot.h"
#include "scripted_http_server.h"
#include "services/drawer_service.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/toast_notification.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>
#include <optional>

using namespace nimbrel;

namespace {

// Follows a room booking request from the server's JSON to the controller's properties and on to
// the screen. The tests that need an app build a Client, which holds a scripted server, a platform
// registry, an app root and a window. Controller tests load a record through details() and read
// rows, texts and signals; screen tests show a harness, open the routed sheet and go on with keys
// and clicks, finding items by objectName. A test sets the server's answer before the action that
// sends the request, and then reads the server's request list to see what was sent, or that
// nothing was.
const QByteArray kFull = R"({"id":"rb-1","room":"CONFERENCE_ROOM","date":"2026-12-14","startTime":"09:00",
    "endTime":"10:30","purpose":"Quarterly review","attendees":12,"vertical":"BFSI","status":"PENDING",
    "capacity":20,"bookedBy":{"name":"Ada Lovelace"},"createdAt":"2026-12-01T08:05:00.000Z"})";
// Holds only the id, the room, the date and the hours. The tests use it to pin the defaults: no
// status reads as pending, no attendees as 0 and no booker as "Unknown".
const QByteArray kBare
    = R"({"id":"rb-2","room":"PODCAST_ROOM","date":"2026-12-15","startTime":"14:00","endTime":"15:00"})";

// insert() replaces a status that is there and adds one that is not, so this works for kFull and
// for kBare alike.
QByteArray withStatus(const QByteArray& record, const char* status)
{
    QJsonObject json = QJsonDocument::fromJson(record).object();
    json.insert(QStringLiteral("status"), QString::fromUtf8(status));
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// The purpose is read as UTF-8, so that a letter such as ü reaches the record whole.
QByteArray withPurpose(const char* record, const char* purpose)
{
    QJsonObject json = QJsonDocument::fromJson(record).object();
    json.insert(QStringLiteral("purpose"), QString::fromUtf8(purpose));
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// The expected texts hold characters outside ASCII, such as the dash in "09:00 – 10:30", so they
// are read as UTF-8 and not as Latin-1.
QStringList strings(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromUtf8(item);
    return out;
}

// Passing both sides of a comparison through the parser takes spacing and the order of keys out of
// it; only the content of the JSON has to match.
QString compact(const QByteArray& json)
{
    return QString::fromUtf8(QJsonDocument::fromJson(json).toJson(QJsonDocument::Compact));
}

// Opening an address would start a mail program on this machine: the opener
// records what it was given instead.
class RecordingUrlOpener final : public platform::UrlOpener {
public:
    QString implementationName() const override { return QStringLiteral("recording"); }
    // Says yes to any address, so the result does not depend on which programs the machine has.
    bool canOpen(const QUrl&) const override { return true; }
    bool open(const QUrl& url) override
    {
        // The addresses stay in the order they were opened, and the true below reports a success
        // to the caller.
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

// What the screen is shown in: the routed sheets and, above them, the share
// sheet, as the routed client holds them.
const QByteArray kSheetsHarness = R"(
import QtQuick
import Nimbrel.App
Rectangle {
    color: Theme.current.pageBackground
    DrawerHost { anchors.fill: parent }
    ShareSheetHost { anchors.fill: parent }
}
)";

// Cards of a list, as the bookings lists show them; a tap names the card.
const QByteArray kCardsHarness = R"(
import QtQuick
import Nimbrel.App
Rectangle {
    id: page
    color: Theme.current.pageBackground
    property RoomBookingListModel bookings
    property string tapped
    ListView {
        objectName: "cardList"
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        model: page.bookings
        delegate: RoomBookingCard {
            width: ListView.view.width
            onClicked: page.tapped = booking.id
        }
    }
}
)";

// A client root over the scripted server, with the real share facility of
// this desktop and a recording URL opener.
struct Client {
    // Without a value for dark, the choice of theme is left to TestRoot; the tests that take
    // pictures pass one.
    explicit Client(std::optional<bool> dark = std::nullopt)
    {
        // The facilities are registered before the root is built, because the root is handed the
        // address of this registry.
        registry.add(std::make_unique<host::ClientShareSheet>());
        auto opener = std::make_unique<RecordingUrlOpener>();
        // The plain pointer is taken before the move, since the opener belongs to the registry
        // afterwards and the unique_ptr here is empty.
        urls = opener.get();
        registry.add(std::move(opener));
        // The root keeps no server of its own: its address argument points at the scripted one,
        // which is already constructed at this point because it is declared before the root.
        root = std::make_unique<test::TestRoot>(
            test::TestRoot::Options {dark, 0, {QStringLiteral("--server-url"), server.baseUrl()}, &registry, nullptr});
    }

    MyApp* app() const { return root->root(); }
    AuthProvider* auth() const { return app()->authProvider(); }

    // After the start's session check (which finds no session), `role` is
    // the signed-in user's active role; an empty role signs nobody in.
    bool signIn(const char* role)
    {
        // Waiting for the session check first keeps its result from arriving after the user set
        // below.
        if (!QTest::qWaitFor([this] { return !auth()->isLoading(); }, 10000))
            return false;
        // With an empty role nothing is changed; the result only confirms that nobody is signed
        // in.
        if (!*role)
            return !auth()->isAuthenticated();
        // The user record goes straight into the provider. A later call with another role replaces
        // it, which is how actions() turns a manager into a user while a controller is alive.
        auth()->updateUser(QJsonObject {{QStringLiteral("id"), QStringLiteral("u1")},
            {QStringLiteral("email"), QStringLiteral("mia@zelvan.example")},
            {QStringLiteral("name"), QStringLiteral("Mia Jensen")}, {QStringLiteral("role"), QString::fromUtf8(role)},
            {QStringLiteral("createdAt"), QStringLiteral("2026-01-05T09:00:00Z")}});
        return auth()->user()->roleName() == QString::fromUtf8(role);
    }

    // A details controller of this root, loaded with the answer `status`/`body`.
    std::unique_ptr<RoomBookingDetailsController> details(
        int status, const QByteArray& body, const QString& id = QStringLiteral("rb-1"))
    {
        // The answer has to be in place before the id is set, because setting the id is what
        // starts the load.
        server.respond(status, body);
        auto controller = std::make_unique<RoomBookingDetailsController>();
        // The root comes before the id, as the load needs the app's services.
        controller->setRoot(app());
        controller->setRoomBookingId(id);
        // A controller is loading from the start, even before it has an id, so this wait cannot
        // end before the answer was handled. A timeout gives null, which the callers check with
        // QVERIFY.
        if (!QTest::qWaitFor([&] { return !controller->loading(); }, 10000))
            return nullptr;
        return controller;
    }

    QString lastToast() const
    {
        // Index 0 is read as the latest message: approveOnScreen finds the success text there
        // after an earlier refusal. With no message the result is an empty string.
        auto* toasts = ToastNotification::forRoot(app());
        return toasts->count() ? toasts->messageAt(0) : QString();
    }

    // The view shows `qml` (a harness importing the module) at w × h.
    bool show(const QByteArray& qml, int w, int h, const QVariantMap& properties = {})
    {
        if (!root->loadQml(view, qml, properties))
            return false;
        view.resize(w, h);
        view.show();
        // Items have their final places and can take clicks only once the window is exposed, so
        // the tests go on from here.
        return QTest::qWaitForWindowExposed(&view);
    }

    // The search runs anew on each call and gives null for an item that does not exist. Tests rely
    // on that to wait until a sheet is gone, as in QTRY_VERIFY(!c.sheet()).
    QQuickItem* item(const QString& name) const { return test::findItem(view.contentItem(), name); }
    QQuickItem* sheet() const { return item(QStringLiteral("routedSheet")); }
    QQuickItem* screen() const { return item(QStringLiteral("roomBookingDetailsScreen")); }
    RoomBookingDetailsController* shownDetails() const
    {
        // The controller is found by its type within the screen. Before the sheet has created its
        // screen the result is null, so callers that poll must check it.
        return screen() ? screen()->findChild<RoomBookingDetailsController*>() : nullptr;
    }
    // An empty string stands for no focus at all, and also for a focused item without an
    // objectName.
    QString focused() const { return view.activeFocusItem() ? view.activeFocusItem()->objectName() : QString(); }

    // Opens the routed sheet of the request and waits until it has risen and loaded.
    bool openSheet(QCoro::Task<QVariant>* task, const QString& id = QStringLiteral("rb-1"))
    {
        *task = DrawerService::forRoot(app())->openDrawer(
            DrawerType::RoomBookingDetails, {{QStringLiteral("roomBookingId"), id}});
        // The caller keeps the task, so the opened drawer's coroutine outlives this function.
        return QTest::qWaitFor(
            [this] {
                QQuickItem* s = sheet();
                // The sheet rests at 0.75 of the height; a click aimed while it is still rising
                // could miss its button. The wait asks for the end of loading and not for a
                // record, so a sheet that shows an error, as for the 404 answer, counts as open
                // too.
                return s && qAbs(s->property("fraction").toDouble() - 0.75) < 1e-6 && shownDetails()
                    && !shownDetails()->loading();
            },
            10000);
    }

    // The order of these members matters. They are built from top to bottom, so the server and the
    // registry exist when the constructor creates the root from them, and they are destroyed in
    // reverse: the view goes first, then the root, and only then what the root refers to.
    test::ScriptedHttpServer server;
    platform::PlatformRegistry registry;
    // Not owned: it points at the opener inside the registry and is valid as long as the registry
    // is.
    RecordingUrlOpener* urls = nullptr;
    std::unique_ptr<test::TestRoot> root;
    QQuickView view;
};

// Types `text` key by key into the window's focused item.
void typeText(QQuickWindow& window, const char* text)
{
    // Each char becomes one key press, so the text must be plain ASCII; a letter of several UTF-8
    // bytes would be typed as several keys.
    for (const char* ch = text; *ch; ++ch)
        QTest::keyClick(&window, *ch);
}

// An object (an animation, say) by objectName among the children of the items.
QObject* findObject(QQuickItem* from, const QString& name)
{
    // Null is accepted, so that the result of item() can be passed in directly and a missing item
    // simply finds nothing.
    if (!from)
        return nullptr;
    // An animation is a QObject child but no visual child, while an item's visual children need
    // not be its QObject children. So each item's own objects are looked at first and the search
    // then goes down the visual tree.
    if (QObject* own = from->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return own;
    const auto children = from->childItems();
    for (QQuickItem* child : children) {
        // Depth first, and the first hit ends the search. Starting from one step of the stepper is
        // what keeps the pulse of another step out of the result.
        if (QObject* hit = findObject(child, name))
            return hit;
    }
    return nullptr;
}

// The rows the details list, as "Label: Value", without the headings.
QStringList rowTexts(const QAbstractItemModel* rows)
{
    QStringList out;
    for (int i = 0; i < rows->rowCount(); ++i) {
        const QModelIndex index = rows->index(i, 0);
        // Headings are rows of the same model, told apart by their role. kFull gives 14 model
        // rows: 4 headings are skipped here and 10 texts remain.
        if (index.data(RoomBookingDetailRows::HeadingRole).toBool())
            continue;
        out << index.data(RoomBookingDetailRows::LabelRole).toString() + QStringLiteral(": ")
                + index.data(RoomBookingDetailRows::ValueRole).toString();
    }
    return out;
}

// The lines of the list: "[Section]" for a heading, a row's label with "<"
// when it opens its section's card and ">" when it closes it.
QStringList layoutOf(const QAbstractItemModel* rows)
{
    QStringList out;
    for (int i = 0; i < rows->rowCount(); ++i) {
        const QModelIndex index = rows->index(i, 0);
        const QString label = index.data(RoomBookingDetailRows::LabelRole).toString();
        // A heading has no place within a card, so its first and last marks are not looked at.
        if (index.data(RoomBookingDetailRows::HeadingRole).toBool()) {
            out << QLatin1Char('[') + label + QLatin1Char(']');
            continue;
        }
        // Both marks can fall on one row: a section with a single row gives "Room<>", as kBare
        // does.
        out << label + (index.data(RoomBookingDetailRows::FirstRole).toBool() ? QStringLiteral("<") : QString())
                + (index.data(RoomBookingDetailRows::LastRole).toBool() ? QStringLiteral(">") : QString());
    }
    return out;
}

} // namespace

// QtTest runs a test once for each row that the function of the same name with _data adds. A test
// that needs an app builds its own Client, so requests, messages and the signed-in user do not
// carry over from one row or test to the next.
class TestRoomBookingDetails : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- the controller -----------------------------------------------------

    // Until the answer comes the screen is loading and shows nothing else.
    void loadingAsksForTheRequest()
    {
        Client c;
        QVERIFY(c.signIn("MANAGER"));
        // With no answer coming, the loading state cannot end while the checks below look at it.
        c.server.neverAnswer();
        RoomBookingDetailsController controller;
        controller.setRoot(c.app());
        // Loading is already true before there is an id, so the screen has no moment in which it
        // shows neither a spinner nor a result.
        QVERIFY(controller.loading());
        controller.setRoomBookingId(QStringLiteral("rb-7"));
        // The request leaves through the event loop, so it reaches the server some time after the
        // id was set and has to be waited for.
        QTRY_COMPARE(c.server.lastRequest().target, QByteArray("/api/rooms/rb-7"));
        QCOMPARE(c.server.lastRequest().method, QByteArray("GET"));
        QVERIFY(controller.loading());
        QVERIFY(!controller.hasBooking());
        QCOMPARE(controller.errorText(), QString());
        QVERIFY(!controller.showActions());
        QCOMPARE(controller.rows()->rowCount(), 0);
    }

    void loadOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title"); // empty: no record
        QTest::addColumn<QString>("error"); // ending in ": " only its start is compared
        QTest::newRow("found") << 200 << kFull << "CONFERENCE ROOM"
                               << "";
        QTest::newRow("not found, in the server's words")
            << 404 << QByteArray(R"({"message":"Room booking not found"})") << ""
            << "Room booking not found";
        QTest::newRow("another refusal, as it stands")
            << 403 << QByteArray(R"({"message":"You may only view your own room bookings"})") << ""
            << "You may only view your own room bookings";
        // An empty message counts as no message: the fixed text is shown, even though the status
        // is 500 and not 404.
        QTest::newRow("a refusal without words") << 500 << QByteArray(R"({"message":""})") << ""
                                                 << "Room booking not found";
        // For 401 the server's own words are dropped in favour of a fixed text.
        QTest::newRow("no longer signed in") << 401 << QByteArray(R"({"message":"Session expired"})") << ""
                                             << "Unauthorized";
        // The status is 200, but a record with nothing except an id cannot be read. The expected
        // text ends in ": " because the rest of the parser's message is not fixed by this test.
        QTest::newRow("an answer that is no room booking") << 200 << QByteArray(R"({"id":"rb-1"})") << ""
                                                           << "FormatException: ";
    }
    void loadOutcome()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        QFETCH(QString, error);
        Client c;
        QVERIFY(c.signIn("ADMIN"));
        auto controller = c.details(status, body);
        QVERIFY(controller);
        // The table has no column of its own for a record being there; an empty title says that
        // none was loaded.
        QCOMPARE(controller->hasBooking(), !title.isEmpty());
        QCOMPARE(controller->title(), title);
        // The "found" row expects an empty error. That does not end in ": ", so it takes the exact
        // comparison and a stray error text would fail it.
        if (error.endsWith(QLatin1String(": ")))
            QVERIFY2(controller->errorText().startsWith(error), qPrintable(controller->errorText()));
        else
            QCOMPARE(controller->errorText(), error);
        QCOMPARE(controller->rows()->rowCount() > 0, controller->hasBooking());
        QCOMPARE(controller->showActions(), controller->hasBooking()); // pending, seen by an administrator
    }

    // Each section lists only the rows that apply, in its order.
    void rows_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("full") << kFull
                              << strings({"Room: CONFERENCE ROOM", "Capacity: 20", "Date: Monday, Dec 14, 2026",
                                     "Time: 09:00 – 10:30", "Purpose: Quarterly review", "Attendees: 12",
                                     "Vertical: BFSI", "Booked by: Ada Lovelace", "Created: Dec 1, 2026 • 08:05",
                                     "Status: Pending"});
        // Capacity, purpose, vertical and creation time are left out when the record lacks them,
        // while attendees, booker and status always have a row and fall back to a default.
        QTest::newRow("bare") << kBare
                              << strings({"Room: PODCAST ROOM", "Date: Tuesday, Dec 15, 2026", "Time: 14:00 – 15:00",
                                     "Attendees: 0", "Booked by: Unknown", "Status: Pending"});
        // A value that is there but zero differs from an empty text: capacity 0 keeps its row, an
        // empty purpose or vertical loses it. The unreadable date and the unknown status are shown
        // as they came. The creation time keeps the clock of its own offset: 13:35+05:30 is shown
        // as 13:35, not as 08:05 UTC.
        QTest::newRow("empty texts, an unreadable date, a status of its own")
            << QByteArray(R"({"id":"rb-3","room":"GREEN_ROOM","date":"next Friday","startTime":"08:00",
                "endTime":"08:45","purpose":"","vertical":"","capacity":0,"status":"ON_HOLD",
                "bookedBy":{"name":"Lin"},"createdAt":"2026-12-01T13:35:00+05:30"})")
            << strings({"Room: GREEN ROOM", "Capacity: 0", "Date: next Friday", "Time: 08:00 – 08:45", "Attendees: 0",
                   "Booked by: Lin", "Created: Dec 1, 2026 • 13:35", "Status: ON_HOLD"});
        // kBare has no status, so withStatus adds one here instead of replacing it.
        QTest::newRow("cancelled") << withStatus(kBare, "CANCELLED")
                                   << strings(
                                          {"Room: PODCAST ROOM", "Date: Tuesday, Dec 15, 2026", "Time: 14:00 – 15:00",
                                              "Attendees: 0", "Booked by: Unknown", "Status: Cancelled"});
    }
    void rows()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, rows);
        Client c;
        QVERIFY(c.signIn("USER"));
        auto controller = c.details(200, record);
        QVERIFY(controller);
        QCOMPARE(rowTexts(controller->rows()), rows);
    }

    // Each section's heading comes before its rows; the first and the last
    // row of a section know where they stand.
    void sectionLayout_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("layout");
        QTest::newRow("full") << kFull
                              << strings({"[Room Information]", "Room<", "Capacity>", "[Schedule]", "Date<", "Time>",
                                     "[Details]", "Purpose<", "Attendees", "Vertical>", "[Booking Info]", "Booked by<",
                                     "Created", "Status>"});
        // Without capacity, purpose and vertical, the rows that remain take over the marks: Room
        // and Attendees each open and close their card alone.
        QTest::newRow("bare") << kBare
                              << strings({"[Room Information]", "Room<>", "[Schedule]", "Date<", "Time>", "[Details]",
                                     "Attendees<>", "[Booking Info]", "Booked by<", "Status>"});
    }
    void sectionLayout()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, layout);
        Client c;
        QVERIFY(c.signIn("USER"));
        auto controller = c.details(200, record);
        QVERIFY(controller);
        QCOMPARE(layoutOf(controller->rows()), layout);
    }

    // The actions show for a pending request seen by an administrator or a
    // manager, and follow a change of the active role.
    void actions_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("shown");
        QTest::newRow("user, pending") << "USER"
                                       << "PENDING" << false;
        QTest::newRow("manager, pending") << "MANAGER"
                                          << "PENDING" << true;
        QTest::newRow("admin, pending") << "ADMIN"
                                        << "PENDING" << true;
        QTest::newRow("admin, cancelled") << "ADMIN"
                                          << "CANCELLED" << false;
        QTest::newRow("manager, approved") << "MANAGER"
                                           << "APPROVED" << false;
        QTest::newRow("admin, rejected") << "ADMIN"
                                         << "REJECTED" << false;
        // The empty role reaches signIn(), which then leaves the app without a user.
        QTest::newRow("nobody signed in, pending") << ""
                                                   << "PENDING" << false;
    }
    void actions()
    {
        QFETCH(QString, role);
        QFETCH(QString, status);
        QFETCH(bool, shown);
        Client c;
        QVERIFY(c.signIn(role.toUtf8().constData()));
        auto controller = c.details(200, withStatus(kFull, status.toUtf8().constData()));
        QVERIFY(controller);
        QCOMPARE(controller->showActions(), shown);

        // Without the actions, approving and rejecting send nothing.
        if (!shown) {
            // Counted after the load, so the request that fetched the record is not taken for a
            // decision.
            const auto asked = c.server.requests().size();
            controller->approve();
            controller->reject(QStringLiteral("no"));
            // A request sent by mistake would arrive only through the event loop; without this
            // pause the count below could match before it did.
            QTest::qWait(50);
            QCOMPARE(c.server.requests().size(), asked);
            QVERIFY(!controller->busy());
            return;
        }
        // The spy starts after the load, so whatever it records comes from the change of role
        // below.
        QSignalSpy changed(controller.get(), &RoomBookingDetailsController::actionsChanged);
        QVERIFY(c.signIn("USER"));
        // Asks for at least one signal and not for an exact number, since one change of the user
        // may be reported more than once.
        QVERIFY(!changed.isEmpty());
        QVERIFY(!controller->showActions());
    }

    // Approving and rejecting: the request, the message bar, and the close
    // operation after a success only; busy while the request is out.
    void decisions_data()
    {
        QTest::addColumn<bool>("approve");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("green");
        QTest::addColumn<bool>("closes");
        // The columns after the server's answer are the target and body of the request, then the
        // message, whether it is a success message, and whether the screen is asked to close.
        // Approving sends an empty object as its body.
        QTest::newRow("approve") << true << "" << 200 << QByteArray("{}") << "/api/rooms/rb-1/approve"
                                 << QByteArray("{}") << "Room booking approved" << true << true;
        QTest::newRow("approve refused") << true << "" << 409
                                         << QByteArray(R"({"message":"This room booking was already decided"})")
                                         << "/api/rooms/rb-1/approve" << QByteArray("{}")
                                         << "Error: This room booking was already decided" << false << false;
        // A rejection that worked is still shown as an Error type message, yet it closes the
        // sheet. That is why the look of the message and the closing are separate columns. An
        // empty reason is sent as an empty string and not left out.
        QTest::newRow("reject with an empty reason")
            << false << "" << 200 << QByteArray("{}") << "/api/rooms/rb-1/reject"
            << QByteArray(R"({"rejectionReason":""})") << "Room booking rejected" << false << true;
        QTest::newRow("reject with a reason")
            << false << "The room is closed for repairs" << 200 << QByteArray("{}") << "/api/rooms/rb-1/reject"
            << QByteArray(R"({"rejectionReason":"The room is closed for repairs"})") << "Room booking rejected" << false
            << true;
        // A refusal puts "Error: " before the server's words and leaves the sheet open, so the
        // user can try again.
        QTest::newRow("reject refused") << false << "" << 403
                                        << QByteArray(R"({"message":"Only managers decide on room bookings"})")
                                        << "/api/rooms/rb-1/reject" << QByteArray(R"({"rejectionReason":""})")
                                        << "Error: Only managers decide on room bookings" << false << false;
    }
    void decisions()
    {
        QFETCH(bool, approve);
        QFETCH(QString, reason);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, target);
        QFETCH(QByteArray, sent);
        QFETCH(QString, message);
        QFETCH(bool, green);
        QFETCH(bool, closes);
        Client c;
        QVERIFY(c.signIn("MANAGER"));
        auto controller = c.details(200, kFull);
        QVERIFY(controller && controller->showActions());

        // Both spies are set up after the load and before the decision, so their counts belong to
        // the decision alone.
        QSignalSpy busy(controller.get(), &RoomBookingDetailsController::busyChanged);
        QSignalSpy closed(controller.get(), &RoomBookingDetailsController::closeRequested);
        const auto before = c.server.requests().size();
        // Replaces the record as the server's answer; from here on a request gets the outcome of
        // the decision.
        c.server.respond(status, answer);
        if (approve)
            controller->approve();
        else
            controller->reject(reason);
        // Checked without running the event loop: busy has to be set within the call itself,
        // otherwise the two calls below could send requests of their own.
        QVERIFY(controller->busy());
        // A second press while the first is out sends nothing more.
        controller->approve();
        // Both kinds of decision are tried, because one that is out has to block the other as well
        // as itself.
        controller->reject(reason);
        QTRY_VERIFY(!controller->busy());
        // One change to busy and one back. The blocked presses must not add any.
        QCOMPARE(busy.count(), 2);

        const auto requests = c.server.requests();
        QCOMPARE(requests.last().method, QByteArray("POST"));
        QCOMPARE(QString::fromUtf8(requests.last().target), target);
        // The bodies are compared as JSON content, so the way the client formats them does not
        // matter.
        QCOMPARE(compact(requests.last().body), compact(sent));
        QCOMPARE(requests.size(), before + 1); // one decision only

        ToastNotification* toasts = ToastNotification::forRoot(c.app());
        // A single message also shows that the blocked presses reported nothing.
        QCOMPARE(toasts->count(), 1);
        QCOMPARE(toasts->messageAt(0), message);
        QCOMPARE(toasts->typeAt(0), green ? ToastType::Success : ToastType::Error);
        QCOMPARE(toasts->durationAt(0), 4000);
        // The close request is expected once after a success and not at all after a refusal.
        QCOMPARE(closed.count(), closes ? 1 : 0);
    }

    // The summary that is shared, and the e-mail it becomes.
    void shareText_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mailto");
        // The shared text keeps the date as the server sent it and puts a plain hyphen between the
        // hours, unlike the rows on screen. In the address each "\n" becomes %0D%0A and each space
        // %20; a plus sign would be read as a plus by mail programs.
        QTest::newRow("with a purpose")
            << kFull
            << "Room Booking: CONFERENCE ROOM\nDate: 2026-12-14\nTime: 09:00 - 10:30\nPurpose: Quarterly review\n"
            << "mailto:?subject=Room%20Booking&body=Room%20Booking%3A%20CONFERENCE%20ROOM%0D%0ADate%3A%202026-12-14"
               "%0D%0ATime%3A%2009%3A00%20-%2010%3A30%0D%0APurpose%3A%20Quarterly%20review%0D%0A";
        // Without a purpose its whole line is missing, and the text still ends in a line break.
        QTest::newRow("without one") << kBare << "Room Booking: PODCAST ROOM\nDate: 2026-12-15\nTime: 14:00 - 15:00\n"
                                     << "mailto:?subject=Room%20Booking&body=Room%20Booking%3A%20PODCAST%20ROOM"
                                        "%0D%0ADate%3A%202026-12-15%0D%0ATime%3A%2014%3A00%20-%2015%3A00%0D%0A";
        // Left as it is, the & would end the body field and the # would end the query, cutting the
        // mail off at "Q" or at "#1". The ü becomes the two UTF-8 bytes %C3%BC.
        QTest::newRow("characters an address must not carry as they are")
            << withPurpose(R"({"id":"rb-4","room":"AGILE_SPACE","date":"2026-12-16","startTime":"10:00",
                "endTime":"11:00"})",
                   "Q&A: rate=5 #1 für alle?")
            << "Room Booking: AGILE SPACE\nDate: 2026-12-16\nTime: 10:00 - 11:00\nPurpose: Q&A: rate=5 #1 für alle?\n"
            << "mailto:?subject=Room%20Booking&body=Room%20Booking%3A%20AGILE%20SPACE%0D%0ADate%3A%202026-12-16"
               "%0D%0ATime%3A%2010%3A00%20-%2011%3A00%0D%0APurpose%3A%20Q%26A%3A%20rate%3D5%20%231%20f%C3%BCr%20alle"
               "%3F%0D%0A";
    }
    void shareText()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, text);
        QFETCH(QString, mailto);
        // The summary and the address are static functions of a record, so this test needs neither
        // an app nor a server.
        const RoomBooking booking = RoomBooking::fromJson(QJsonDocument::fromJson(record).object());
        QCOMPARE(RoomBookingDetailsController::shareText(booking), text);
        const QUrl url = share::mailtoUrl(RoomBookingDetailsController::shareSubject(), text);
        QCOMPARE(url.toString(QUrl::FullyEncoded), mailto);
        // A mail program reads the same subject and text back (line breaks as CRLF).
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Room Booking"));
        QString crlf = text;
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), crlf);
    }

    // "Share" hands the summary to the desktop's share facility, whose sheet
    // shows it; without a sheet to show it, the message bar says so.
    void shareGoesToTheSheet()
    {
        Client c;
        QVERIFY(c.signIn("USER"));
        auto controller = c.details(200, kFull);
        QVERIFY(controller);
        // No sheet controller is attached to this root yet, so the share has nowhere to go and the
        // message bar has to say so.
        controller->share();
        QCOMPARE(c.lastToast(), QStringLiteral("Sharing is not available on this system."));

        ShareSheetController sheet;
        // Setting the root is what makes the sheet known to the share facility; the same call as
        // before now opens it.
        sheet.setRoot(c.app());
        controller->share();
        QVERIFY(sheet.isOpen());
        QCOMPARE(sheet.subject(), QStringLiteral("Room Booking"));
        // Compared with the summary of the loaded record, so the sheet must have taken the text
        // over unchanged.
        QCOMPARE(sheet.text(), RoomBookingDetailsController::shareText(*controller->booking()));
        sheet.email();
        // The recording opener holds the address, so no mail program starts. Choosing e-mail also
        // closes the sheet, as checked below.
        QCOMPARE(c.urls->opened.size(), 1);
        QCOMPARE(c.urls->opened.first(), share::mailtoUrl(sheet.subject(), sheet.text()));
        QVERIFY(!sheet.isOpen());
    }

    // --- on screen ----------------------------------------------------------

    // The routed sheet of the kind shows the details over the page: the rows
    // on screen, the pulse of a pending request, and the keyboard path:
    // Tab reaches close, share, Reject and Approve; Escape takes the share
    // sheet and the reject dialog away; Enter confirms the dialog.
    void sheetAndKeyboard()
    {
        Client c;
        QVERIFY(c.signIn("MANAGER"));
        // This answers the request the sheet sends when it opens, so it has to be set before
        // openSheet().
        c.server.respond(200, kFull);
        QVERIFY(c.show(kSheetsHarness, 900, 1000));
        QCoro::Task<QVariant> open;
        QVERIFY(c.openSheet(&open));
        QCOMPARE(DrawerService::forRoot(c.app())->currentDrawerName(), QStringLiteral("roomBookingDetails"));
        QCOMPARE(c.screen()->property("itemId").toString(), QStringLiteral("rb-1"));
        QCOMPARE(
            c.item(QStringLiteral("roomBookingTitle"))->property("text").toString(), QStringLiteral("CONFERENCE ROOM"));
        // The sheet's drag hands over to the list once fully open.
        QCOMPARE(c.sheet()->property("scrollTarget").value<QQuickItem*>(),
            c.item(QStringLiteral("roomBookingDetailsScroller")));

        const QStringList expected = rowTexts(c.shownDetails()->rows());
        // Makes sure that the list to compare with is complete; the loop below only checks that
        // the texts on screen are among these.
        QCOMPARE(expected.size(), 10);
        // The two rows not looked up here are Created and Status. Label and value are read from
        // the items themselves and joined as rowTexts() joins them.
        for (const char* key : {"room", "capacity", "date", "time", "purpose", "attendees", "vertical", "bookedBy"}) {
            QQuickItem* row = c.item(QStringLiteral("detailRow_") + QString::fromLatin1(key));
            QVERIFY2(row && row->isVisible(), key);
            const QString shown = test::findItem(row, QStringLiteral("detailLabel"))->property("text").toString()
                + QStringLiteral(": ")
                + test::findItem(row, QStringLiteral("detailValue"))->property("text").toString();
            QVERIFY2(expected.contains(shown), qPrintable(shown));
        }
        // Pending is the middle step, with index 1, so its pulse runs. Step 2 has a pulse object
        // as well, but it must stand still.
        QObject* pulse = findObject(c.item(QStringLiteral("stepperStep1")), QStringLiteral("stepperPulse"));
        QVERIFY(pulse && pulse->property("running").toBool());
        QVERIFY(!findObject(c.item(QStringLiteral("stepperStep2")), QStringLiteral("stepperPulse"))
                     ->property("running")
                     .toBool());

        // Tab order.
        c.view.requestActivate();
        // Key presses reach the focused item only while the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&c.view));
        QStringList reached;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(&c.view, Qt::Key_Tab);
            reached << c.focused();
        }
        // The names are collected first and compared together, so a failure shows the first name
        // that differs in the order.
        QCOMPARE(reached,
            strings({"roomBookingCloseButton", "roomBookingShareButton", "roomBookingRejectButton",
                "roomBookingApproveButton"}));

        // Share: the sheet with the summary; Escape takes it away and hands the keyboard back.
        QTest::keyClick(&c.view, Qt::Key_Backtab);
        // From Approve, the last stop above, two steps back lead over Reject to Share.
        QTest::keyClick(&c.view, Qt::Key_Backtab);
        QCOMPARE(c.focused(), QStringLiteral("roomBookingShareButton"));
        QTest::keyClick(&c.view, Qt::Key_Return);
        QTRY_VERIFY(c.item(QStringLiteral("shareSheet")));
        // The sheet takes the focus for its e-mail button, so the Escape below goes to the sheet
        // and not to the details under it.
        QCOMPARE(c.focused(), QStringLiteral("shareEmailButton"));
        QTest::keyClick(&c.view, Qt::Key_Escape);
        QTRY_VERIFY(!c.item(QStringLiteral("shareSheet")));
        QCOMPARE(c.focused(), QStringLiteral("roomBookingShareButton"));
        // One Escape closes one layer: the details sheet must still be open.
        QCOMPARE(DrawerService::forRoot(c.app())->currentDrawerName(), QStringLiteral("roomBookingDetails"));

        // Reject: Escape closes the dialog and nothing is sent.
        QTest::keyClick(&c.view, Qt::Key_Tab);
        QCOMPARE(c.focused(), QStringLiteral("roomBookingRejectButton"));
        QTest::keyClick(&c.view, Qt::Key_Return);
        QQuickItem* dialogField = nullptr;
        // The assignment is part of the retried condition, so the field is looked up again until
        // it exists and has the focus. The pointer is kept for the later openings of the dialog.
        QTRY_VERIFY((dialogField = c.item(QStringLiteral("rejectReasonField"))) && dialogField->hasActiveFocus());
        QCOMPARE(c.item(QStringLiteral("rejectDialogTitle"))->property("text").toString(),
            QStringLiteral("Reject Room Booking"));
        QCOMPARE(
            dialogField->property("placeholderText").toString(), QStringLiteral("Reason for rejection (optional)"));
        // The base for the checks that follow: neither of the two cancelled dialogs may raise it,
        // and the confirmed one raises it by one.
        const auto asked = c.server.requests().size();
        QTest::keyClick(&c.view, Qt::Key_Escape);
        // The dialog is hidden and not destroyed, unlike the share sheet, so dialogField stays
        // valid and is tested for visibility.
        QTRY_VERIFY(!dialogField->isVisible());
        QCOMPARE(c.focused(), QStringLiteral("roomBookingRejectButton"));
        QCOMPARE(c.server.requests().size(), asked);
        QCOMPARE(DrawerService::forRoot(c.app())->currentDrawerName(), QStringLiteral("roomBookingDetails"));

        // "Cancel" closes it as well, and nothing is sent.
        QTest::keyClick(&c.view, Qt::Key_Return);
        QTRY_VERIFY(dialogField->hasActiveFocus());
        QQuickItem* cancel = c.item(QStringLiteral("rejectDialogCancel"));
        QTest::mouseClick(&c.view, Qt::LeftButton, {},
            cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
        QTRY_VERIFY(!dialogField->isVisible());
        QCOMPARE(c.server.requests().size(), asked);

        // Reject again: Shift+Enter breaks the line, Enter confirms with the reason.
        QTRY_COMPARE(c.focused(), QStringLiteral("roomBookingRejectButton"));
        // Set before the dialog is confirmed, since the rejection would otherwise be answered with
        // the booking record.
        c.server.respond(200, "{}");
        QTest::keyClick(&c.view, Qt::Key_Return);
        QTRY_VERIFY(dialogField->hasActiveFocus());
        QCOMPARE(dialogField->property("text").toString(), QString()); // a fresh dialog
        typeText(c.view, "Audit");
        QTest::keyClick(&c.view, Qt::Key_Return, Qt::ShiftModifier);
        typeText(c.view, "day");
        // The keypad's Enter is a key of its own, different from Return, and has to confirm as
        // well.
        QTest::keyClick(&c.view, Qt::Key_Enter, Qt::KeypadModifier);
        // Just one more than before the first dialog, so Escape, Cancel and the Shift+Enter line
        // break have sent nothing.
        QTRY_COMPARE(c.server.requests().size(), asked + 1);
        QCOMPARE(c.server.lastRequest().target, QByteArray("/api/rooms/rb-1/reject"));
        // The \n in this raw string is JSON's escape for a line break, the one typed with
        // Shift+Enter.
        QCOMPARE(compact(c.server.lastRequest().body), compact(R"({"rejectionReason":"Audit\nday"})"));
        // An empty name means that no drawer is current. The sheet's item goes away only later,
        // hence the separate wait at the end.
        QTRY_COMPARE(DrawerService::forRoot(c.app())->currentDrawerName(), QString());
        QCOMPARE(c.lastToast(), QStringLiteral("Room booking rejected"));
        QTRY_VERIFY(!c.sheet());
    }

    // Approve closes the sheet once the server took it; a failure keeps it
    // open with the reason in the message bar.
    void approveOnScreen()
    {
        Client c;
        QVERIFY(c.signIn("ADMIN"));
        c.server.respond(200, kFull);
        QVERIFY(c.show(kSheetsHarness, 1280, 720));
        QCoro::Task<QVariant> open;
        QVERIFY(c.openSheet(&open));
        QQuickItem* approve = c.item(QStringLiteral("roomBookingApproveButton"));
        QVERIFY(approve && approve->isVisible());
        // Worked out once while the sheet is at rest. After the refusal the sheet stays where it
        // is, so the same point serves for the second click.
        const QPointF centre = approve->mapToScene(QPointF(approve->width() / 2, approve->height() / 2));

        c.server.respond(409, R"({"message":"This room booking was already decided"})");
        QTest::mouseClick(&c.view, Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE(c.lastToast(), QStringLiteral("Error: This room booking was already decided"));
        // The button is disabled while the request is out, and a click made too early would be
        // lost. The message alone does not show that it is enabled again.
        QTRY_VERIFY(approve->isEnabled());
        QCOMPARE(DrawerService::forRoot(c.app())->currentDrawerName(), QStringLiteral("roomBookingDetails"));

        c.server.respond(200, "{}");
        QTest::mouseClick(&c.view, Qt::LeftButton, {}, centre.toPoint());
        // The earlier refusal may still be listed; the new message has to take its place at index
        // 0.
        QTRY_COMPARE(c.lastToast(), QStringLiteral("Room booking approved"));
        QTRY_COMPARE(DrawerService::forRoot(c.app())->currentDrawerName(), QString());
        QTRY_VERIFY(!c.sheet());
    }

    // While a decision is out both buttons take no clicks and a white
    // progress circle stands in for Approve's check mark.
    void busyWhileDeciding()
    {
        Client c;
        QVERIFY(c.signIn("MANAGER"));
        c.server.respond(200, kFull);
        QVERIFY(c.show(kSheetsHarness, 900, 700));
        QCoro::Task<QVariant> open;
        QVERIFY(c.openSheet(&open));
        QQuickItem* approve = c.item(QStringLiteral("roomBookingApproveButton"));
        QQuickItem* reject = c.item(QStringLiteral("roomBookingRejectButton"));
        QQuickItem* progress = c.item(QStringLiteral("roomBookingApproveProgress"));
        QVERIFY(approve && reject && progress);
        // The progress circle exists from the start and is merely hidden, so one lookup is enough
        // for the whole test.
        QVERIFY(!progress->isVisible());
        // The decision stays out for the rest of the test, so the busy look cannot pass before it
        // is checked.
        c.server.neverAnswer();
        QTest::mouseClick(&c.view, Qt::LeftButton, {},
            approve->mapToScene(QPointF(approve->width() / 2, approve->height() / 2)).toPoint());
        QTRY_VERIFY(progress->isVisible());
        QVERIFY(!approve->isEnabled());
        QVERIFY(!reject->isEnabled());
        QCOMPARE(progress->property("color").value<QColor>(), ThemeData::dark().onSuccess);
        // Pins the theme's value itself; the comparison above would also hold if both changed to
        // another colour.
        QCOMPARE(ThemeData::dark().onSuccess, QColor(Qt::white));
        // Searching from the button shows that the circle sits inside it, in the place of the
        // check mark, and not elsewhere on the screen.
        QCOMPARE(test::findItem(approve, QStringLiteral("roomBookingApproveProgress")), progress);
        QCOMPARE(DrawerService::forRoot(c.app())->currentDrawerName(), QStringLiteral("roomBookingDetails"));
    }

    // Without a record: the error in red, no share, no actions; the pulse
    // of a request that is no longer pending does not run.
    void errorAndSettledStates()
    {
        Client c;
        QVERIFY(c.signIn("ADMIN"));
        c.server.respond(404, R"({"message":"Room booking not found"})");
        QVERIFY(c.show(kSheetsHarness, 900, 700));
        QCoro::Task<QVariant> open;
        // openSheet() returns true here as well, because it waits for loading to end and a 404
        // ends it.
        QVERIFY(c.openSheet(&open, QStringLiteral("rb-404")));
        QQuickItem* error = c.item(QStringLiteral("roomBookingErrorText"));
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->property("text").toString(), QStringLiteral("Room booking not found"));
        QVERIFY(!c.item(QStringLiteral("roomBookingShareButton"))->isVisible());
        QVERIFY(!c.item(QStringLiteral("roomBookingActions"))->isVisible());
        DrawerService::forRoot(c.app())->closeDrawer();
        // The first sheet has to be gone before the next one opens, or the lookups by name could
        // find its items.
        QTRY_VERIFY(!c.sheet());

        c.server.respond(200, withStatus(kFull, "CANCELLED"));
        QCoro::Task<QVariant> again;
        QVERIFY(c.openSheet(&again));
        QVERIFY(!c.item(QStringLiteral("roomBookingActions"))->isVisible());
        QCOMPARE(c.item(QStringLiteral("stepperLabel2"))->property("text").toString(), QStringLiteral("Cancelled"));
        // QColor takes the plain RGB number as an opaque colour, so an item with any transparency
        // would not match.
        QCOMPARE(c.item(QStringLiteral("stepperCircle2"))->property("color").value<QColor>(), QColor(0xEF4444));
        // Each of the three steps has its pulse object, so the check is that none is running, not
        // that they are missing.
        for (const char* step : {"stepperStep0", "stepperStep1", "stepperStep2"})
            QVERIFY(!findObject(c.item(QString::fromLatin1(step)), QStringLiteral("stepperPulse"))
                         ->property("running")
                         .toBool());
    }

    // Pictures of the details of a pending request seen by a manager and of a
    // rejected one, in both themes, wide and narrow.
    void screenshots_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        // Two statuses, two themes and two widths make eight rows, with names such as "PENDING
        // dark 700".
        for (const char* status : {"PENDING", "REJECTED"}) {
            for (bool dark : {false, true}) {
                for (int width : {1280, 700}) {
                    const QString name
                        = QStringLiteral("%1 %2 %3")
                              .arg(QString::fromLatin1(status), dark ? QStringLiteral("dark") : QStringLiteral("light"))
                              .arg(width);
                    QTest::newRow(qPrintable(name)) << QString::fromLatin1(status) << dark << width;
                }
            }
        }
    }
    void screenshots()
    {
        QFETCH(QString, status);
        QFETCH(bool, dark);
        QFETCH(int, width);
        Client c(dark);
        QVERIFY(c.signIn("MANAGER"));
        // Both statuses start from the same full record, so the pictures differ only by what the
        // status changes.
        c.server.respond(200, withStatus(kFull, status.toUtf8().constData()));
        QVERIFY(c.show(kSheetsHarness, width, 720));
        QCoro::Task<QVariant> open;
        QVERIFY(c.openSheet(&open));
        // A manager is signed in for both statuses, so the status alone decides whether the
        // actions are visible.
        QCOMPARE(c.item(QStringLiteral("roomBookingActions"))->isVisible(), status == QLatin1String("PENDING"));
        // Each row gets a file name of its own, for example
        // room-booking-details-pending-manager-dark-700x720, so no picture overwrites another.
        const QString name = QStringLiteral("room-booking-details-%1-%2-%3x720")
                                 .arg(status == QLatin1String("PENDING") ? QStringLiteral("pending-manager")
                                                                         : QStringLiteral("rejected"),
                                     dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                 .arg(width);
        QVERIFY(test::saveScreenshot(c.view, test::screenshotPath(name), 300));
    }

    // A list of cards of every status: their texts, the muted look of those
    // that are decided, the keyboard's tap; and its pictures.
    void cardList_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        // Two themes and two widths make four rows.
        for (bool dark : {false, true}) {
            for (int width : {1280, 700})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1 %2").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(width)))
                    << dark << width;
        }
    }
    void cardList()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        Client c(dark);
        QList<RoomBooking> bookings;
        // One record for each of the four known statuses and one with a status of its own. The
        // third has no purpose, and the last has a date that cannot be read.
        const char* const records[] = {
            R"({"id":"rb-1","room":"CONFERENCE_ROOM","date":"2026-12-14","startTime":"09:00","endTime":"10:30",
                "purpose":"Quarterly review","status":"PENDING"})",
            R"({"id":"rb-2","room":"THINKING_SPACE","date":"2026-12-15","startTime":"13:00","endTime":"15:00",
                "purpose":"Design sprint","status":"APPROVED"})",
            R"({"id":"rb-3","room":"PODCAST_ROOM","date":"2026-12-16","startTime":"11:00","endTime":"12:00",
                "status":"REJECTED"})",
            R"({"id":"rb-4","room":"GREEN_ROOM","date":"2026-12-17","startTime":"16:00","endTime":"16:30",
                "purpose":"Interview recording","status":"CANCELLED"})",
            R"({"id":"rb-5","room":"PHONE_BOOTH_2","date":"next Friday","startTime":"08:00","endTime":"08:30",
                "purpose":"Call with a supplier","status":"ON_HOLD"})",
        };
        for (const char* json : records)
            bookings << RoomBooking::fromJson(QJsonDocument::fromJson(json).object());
        RoomBookingListModel model;
        model.setBookings(bookings);
        // The list gets its records from the model handed in as a property, so nobody has to be
        // signed in and no answer is scripted.
        QVERIFY(c.show(kCardsHarness, width, 720, {{QStringLiteral("bookings"), QVariant::fromValue(&model)}}));

        QQuickItem* list = c.item(QStringLiteral("cardList"));
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), 5);
        // Each entry is the title, the schedule and the look, joined by "|". The card without a
        // purpose shows the room alone, with no dash, and the unreadable date is shown as it
        // stands. ON_HOLD is muted like the decided ones.
        const QStringList expected = strings({"CONFERENCE ROOM — Quarterly review|Dec 14 • 09:00–10:30|pending",
            "THINKING SPACE — Design sprint|Dec 15 • 13:00–15:00|muted", "PODCAST ROOM|Dec 16 • 11:00–12:00|muted",
            "GREEN ROOM — Interview recording|Dec 17 • 16:00–16:30|muted",
            "PHONE BOOTH 2 — Call with a supplier|next Friday • 08:00–08:30|muted"});
        const QList<QQuickItem*> cards = [&] {
            QList<QQuickItem*> out;
            QQuickItem* contentItem = list->property("contentItem").value<QQuickItem*>();
            // A ListView may keep other items beside its delegates, so they are picked by name.
            // The order of the children need not be the order on screen, which is why they are
            // sorted by y afterwards.
            const auto children = contentItem->childItems();
            for (QQuickItem* child : children) {
                if (child->objectName() == QLatin1String("roomBookingCard"))
                    out << child;
            }
            std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
            return out;
        }();
        // A ListView creates delegates only for what is in or near its visible part, so this also
        // shows that the window is high enough for five cards.
        QCOMPARE(cards.size(), 5);
        // A pending card is drawn on the card colour, a decided one on the muted grey.
        const ThemeData theme = dark ? ThemeData::dark() : ThemeData::light();
        QStringList shown;
        for (QQuickItem* card : cards) {
            const QColor fill
                = test::findItem(card, QStringLiteral("roomBookingCardBackground"))->property("color").value<QColor>();
            // Any third colour has to fail here, because the text below would otherwise call it
            // "muted".
            QVERIFY(fill == theme.cardColor || fill == theme.muted);
            shown << test::findItem(card, QStringLiteral("roomBookingCardTitle"))->property("text").toString()
                    + QLatin1Char('|')
                    + test::findItem(card, QStringLiteral("roomBookingCardSchedule"))->property("text").toString()
                    + QLatin1Char('|')
                    + (fill == theme.cardColor ? QStringLiteral("pending") : QStringLiteral("muted"));
        }
        QCOMPARE(shown, expected);
        // They appear by fading in and growing to their size.
        QTRY_COMPARE(cards.first()->opacity(), 1.0);
        QTRY_COMPARE(cards.first()->scale(), 1.0);

        // Tab and Enter run the card's tap.
        c.view.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&c.view));
        QTest::keyClick(&c.view, Qt::Key_Tab);
        // The second Tab has to land on the second card, so the tap names rb-2; a focus that
        // stayed on the first card would give rb-1.
        QTest::keyClick(&c.view, Qt::Key_Tab);
        QTest::keyClick(&c.view, Qt::Key_Return);
        QCOMPARE(c.view.rootObject()->property("tapped").toString(), QStringLiteral("rb-2"));

        QVERIFY(test::saveScreenshot(c.view,
            test::screenshotPath(QStringLiteral("room-booking-cards-%1-%2x720")
                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(width)),
            700));
    }
};

// The test class is declared in this source file and uses Q_OBJECT, so its moc output is included
// at the end, after the class.
NIMBREL_TEST_MAIN(TestRoomBookingDetails)
#include "tst_room_booking_details.moc"
