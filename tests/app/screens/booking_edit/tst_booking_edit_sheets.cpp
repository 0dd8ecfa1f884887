// The booking details' edit and reschedule sheets against the demo server: a
// manager asks for changes, the owner corrects the booking through the edit
// sheet and the server has it under review with the new content; a refused
// save keeps what was typed; both sheets over the whole window, closed by
// Escape with the keyboard back where it was, in both themes, wide and narrow.

#include "await.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "my_app.h"
#include "providers/auth_provider.h"
#include "providers/theme_provider.h"
#include "screens/booking_edit/edit_booking_controller.h"
#include "screens/calendar/calendar_rules.h"
#include "screens/calendar/calendar_screen_controller.h"
#include "screenshot.h"
#include "server_process.h"
#include "services/api_service.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/toast_notification.h"
#include "visit_request.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace nimbrel;

namespace {

// Where the details screen places the sheets: inside its own content, with
// the keyboard on one of its controls.
const QByteArray kSheetsHarness = R"(
import QtQuick
import Nimbrel.App
Rectangle {
    color: Theme.current.pageBackground
    property int editedCount: 0
    Rectangle {
        objectName: "detailsStandIn"
        x: 24; y: 24; width: 240; height: 44; radius: 8
        color: activeFocus ? Theme.current.accent : Theme.current.cardColor
        focus: true
        activeFocusOnTab: true
        Text { anchors.centerIn: parent; text: "Booking Details"; color: Theme.current.foreground }
    }
    BookingEditSheets {
        objectName: "sheets"
        anchors.fill: parent
        onEdited: parent.editedCount++
    }
}
)";

// One signed-in client of the demo server.
struct SheetsClient {
    // The client's whole application lives in this root, so its services stay usable only as long
    // as the SheetsClient does.
    std::unique_ptr<test::TestRoot> root;

    // The constructor returns only after the login has ended, so a test can call the API on its
    // next line.
    SheetsClient(const QUrl& server, const test::DemoAccount& account, bool dark = false)
    {
        // Theme and server address go in as start options, because the root is built from them and
        // the session check begins with it.
        test::TestRoot::Options options;
        options.storedDarkTheme = dark;
        options.arguments = {QStringLiteral("--server-url"), server.toString()};
        root = std::make_unique<test::TestRoot>(options);
        AuthProvider* auth = app()->authProvider();
        // The login has to wait for the stored session's check to end. A check that takes longer
        // than 10 seconds stops the whole test program through qFatal, as a constructor has no
        // result a test could verify.
        if (!QTest::qWaitFor([&] { return !auth->isLoading(); }, 10000))
            qFatal("the session check did not end");
        test::await(auth->login(account.name, account.password));
    }
    MyApp* app() const { return root->root(); }
    ApiService* api() const { return app()->apiService(); }
    // Index 0 is read as the newest message: in refusedSaveKeepsTheInput the success of the first
    // save comes before the refusal that is expected here. Without a message the result is an
    // empty string, so a comparison fails instead of reading past the end.
    QString lastToast() const
    {
        auto* toasts = ToastNotification::forRoot(app());
        return toasts->count() ? toasts->messageAt(0) : QString();
    }
};

// What the details screen hands the sheets: the record's content and its id.
QVariant detailsContent(const Booking& b)
{
    QJsonObject json = b.toJson();
    // insert replaces a value already under that key, so the map holds this id whether or not
    // toJson wrote one.
    json.insert(QStringLiteral("id"), b.id);
    return json.toVariantMap();
}

// A hackathon (it has the questionnaire step) on a weekday of its own.
QJsonObject hackathonRequest(const QString& company)
{
    QJsonObject body = test::visitRequest(company);
    body.insert(QStringLiteral("engagementType"), QStringLiteral("HACKATHON"));
    // editSheet expects this same "09:00" in the sheet's locked line, so the two have to change
    // together.
    body.insert(QStringLiteral("startTime"), QStringLiteral("09:00"));
    body.insert(QStringLiteral("duration"), QStringLiteral("EIGHT_HOURS"));
    body.insert(QStringLiteral("requiresAlignmentCall"), true);
    // Only q1 and q2 are answered. The tests fill q3 to q5 in the sheet, and
    // ownerAnswersAChangeRequest checks that q1 survives the save.
    body.insert(QStringLiteral("questionnaireAnswers"),
        QJsonObject {
            {QStringLiteral("q1"), QStringLiteral("Robotics")}, {QStringLiteral("q2"), QStringLiteral("Cost")}});
    return body;
}

// The requester's part, which a request made straight through the API leaves
// out, and an address the form takes for its visitor (".example" is longer
// than a last part may be).
void fillRequester(EditBookingController& edit)
{
    // Row 0 exists only if the booking has an attendee. Just its address is replaced; the name and
    // the other fields stay as the request had them.
    if (edit.attendees()->rowCount() > 0)
        edit.attendees()->setField(0, QStringLiteral("email"), QStringLiteral("visitor@bell-check.io"));
    // These names must match the controller's declared properties exactly. QObject::setProperty
    // accepts an unknown name by adding a dynamic property, so a misspelt one would leave the
    // form's field empty and the save would stop at the required fields.
    edit.setProperty("name", QStringLiteral("Grace Hopper"));
    edit.setProperty("employeeId", QStringLiteral("654321"));
    edit.setProperty("vertical", QStringLiteral("CMT"));
}

} // namespace

// Tests of the edit and reschedule sheets that share one demo server. Each test signs in clients
// of its own and creates its own booking, so none depends on what another left behind. The first
// two drive EditBookingController directly; the others open the sheets in a real window through
// the harness and use mouse and keyboard.
class TestBookingEditSheets : public QObject {
    Q_OBJECT

    test::ServerProcess m_server;
    // Sign-in data by account name, such as "user" or "manager", filled once in initTestCase.
    QHash<QString, test::DemoAccount> m_accounts;

    // The sheets harness of `client` at w × h, the active window (on a real
    // window system a shown window has the keyboard only once activated).
    bool show(QQuickView& view, SheetsClient& client, int w, int h)
    {
        // Each step needs the one before it: the content is loaded, the window shown and exposed,
        // and only then activated. The first step that fails gives false, which the callers turn
        // into a test failure with QVERIFY.
        if (!client.root->loadQml(view, kSheetsHarness))
            return false;
        view.resize(w, h);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return false;
        // Active focus exists only in an active window. Without this the checks on the focused
        // item would see no focus, and Escape might not reach the sheet.
        view.requestActivate();
        return QTest::qWaitForWindowActive(&view);
    }
    // The search starts anew at the content item on each call, because drawers are made and
    // removed while a test runs. Where an item may be absent, the callers test for null before
    // they use it.
    static QQuickItem* item(QQuickView& view, const char* name)
    {
        return test::findItem(view.contentItem(), QString::fromLatin1(name));
    }
    // The sheet named `frame` ("editBooking", "reschedule") has risen to `fraction`.
    static bool risen(QQuickView& view, const char* frame, double fraction)
    {
        // The sheet is looked up again in every round, since it may not exist yet just after the
        // call that opens it. For "editBooking" and 0.9 it searches for "editBookingSheet" and
        // accepts a fraction between 0.899 and 0.901. Waiting for the final height also keeps
        // later clicks from aiming at a moving button.
        return QTest::qWaitFor(
            [&] {
                QQuickItem* sheet = test::findItem(view.contentItem(), QString::fromLatin1(frame) + u"Sheet");
                return sheet && qAbs(sheet->property("fraction").toDouble() - fraction) < 0.001;
            },
            5000);
    }
    // An empty result means either that nothing has the focus or that the focused item has no
    // object name, so it is useful only for comparing with a known name.
    static QString focused(QQuickView& view)
    {
        return view.activeFocusItem() ? view.activeFocusItem()->objectName() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If the server does not start, its log becomes the failure message.
        QVERIFY2(m_server.start({QStringLiteral("--seed-demo")}), m_server.log().constData());
        // The accounts are read from the server's data directory, so this has to follow a
        // successful start.
        m_accounts = test::demoAccountsOf(m_server.dataDir());
        QVERIFY(m_accounts.contains(QStringLiteral("user")));
    }

    // A change request answered through the sheet's controller: the server
    // then has the booking under review with the new content.
    void ownerAnswersAChangeRequest()
    {
        // Two separate applications are needed, because asking for changes is the manager's part
        // and answering is the owner's.
        SheetsClient user(m_server.baseUrl(), m_accounts[QStringLiteral("user")]);
        SheetsClient manager(m_server.baseUrl(), m_accounts[QStringLiteral("manager")]);
        const QString id = test::await(user.api()->createBooking(hackathonRequest(QStringLiteral("Lumen Analytics"))));
        // This puts the booking into NEED_EDIT, the state in which the server takes the owner's
        // changes. Without it the save would be refused, as refusedSaveKeepsTheInput shows.
        test::await(manager.api()->requestEdit(id, QStringLiteral("Please name the attendees.")));
        const Booking asked = test::await(user.api()->getBookingById(id));
        QCOMPARE(asked.status, BookingStatus::NEED_EDIT);

        EditBookingController edit;
        edit.setRoot(user.app());
        edit.open(detailsContent(asked));
        // A spy counts only what is emitted after it was made, so it has to exist before the
        // next() that saves.
        QSignalSpy done(&edit, &EditBookingController::done);
        // The blanks around this name, around the organization and after the "3" below are
        // deliberate: the saved booking must hold "Grace Hopper", "Lumen Labs" and the number 3.
        edit.setProperty("name", QStringLiteral(" Grace Hopper "));
        edit.setProperty("employeeId", QStringLiteral("654321"));
        edit.setProperty("vertical", QStringLiteral("HI_TECH"));
        edit.setProperty("organizationName", QStringLiteral(" Lumen Labs "));
        edit.setTargetAudience({QStringLiteral("EXECUTIVES"), QStringLiteral("TECHNICAL_TEAM")});
        // The request's only attendee goes first, so the added one becomes row 0 and the fields
        // below are set on it. The saved booking must then have one attendee and an expected count
        // of 1.
        edit.removeAttendee(0);
        QVERIFY(edit.addAttendee());
        edit.attendees()->setField(0, QStringLiteral("name"), QStringLiteral("Alan Turing"));
        edit.attendees()->setField(0, QStringLiteral("email"), QStringLiteral("alan@lumen-labs.io"));
        edit.attendees()->setField(0, QStringLiteral("yearsWorkingWithZelvan"), QStringLiteral("3 "));
        // On step 3 of a hackathon this checks the fields and moves on to the questionnaire;
        // nothing is saved yet.
        edit.next();
        // If the step did not change, the message shows which fields were refused, as JSON,
        // followed by the last toast.
        QVERIFY2(edit.step() == 4,
            qPrintable(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(edit.errors())).toJson())
                + user.lastToast()));
        for (const char* key : {"q3", "q4", "q5"})
            edit.setAnswer(QLatin1String(key), QStringLiteral("Answer ") + QLatin1String(key));
        // From the last step, next() sends the changes. saving() has to be true as soon as it
        // returns, before the event loop has handled the answer.
        edit.next();
        QVERIFY(edit.saving());
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
        QCOMPARE(user.lastToast(), QStringLiteral("Booking updated successfully! Status changed to Under Review."));

        // The booking is fetched again, so the checks below compare what the server stored and not
        // what the controller still holds.
        const Booking saved = test::await(user.api()->getBookingById(id));
        QCOMPARE(saved.status, BookingStatus::UNDER_REVIEW);
        QCOMPARE(saved.requesterName.value_or(QString()), QStringLiteral("Grace Hopper"));
        QCOMPARE(saved.organizationName.value_or(QString()), QStringLiteral("Lumen Labs"));
        // The sheet was given only an organization name, yet the company name has to follow it.
        QCOMPARE(saved.companyName, QStringLiteral("Lumen Labs"));
        QCOMPARE(saved.vertical, std::optional(ZelvanVertical::HI_TECH));
        QCOMPARE(saved.targetAudience.value_or(QList<TargetAudience>()).size(), 2);
        const QList<Attendee> attendees = saved.attendees.value_or(QList<Attendee>());
        // A failed QCOMPARE leaves the test function, so at(0) below is reached only with exactly
        // one attendee.
        QCOMPARE(attendees.size(), 1);
        QCOMPARE(attendees.at(0).name, QStringLiteral("Alan Turing"));
        QCOMPARE(attendees.at(0).yearsWorkingWithZelvan, std::optional(3));
        QCOMPARE(saved.expectedAttendees, 1);
        // q1 came with the original request and q5 from the sheet: saving must add the new answers
        // without dropping the earlier ones.
        QCOMPARE(saved.questionnaireAnswers->value(QStringLiteral("q1")).toString(), QStringLiteral("Robotics"));
        QCOMPARE(saved.questionnaireAnswers->value(QStringLiteral("q5")).toString(), QStringLiteral("Answer q5"));
        // What the sheet never sends stays as it was.
        QCOMPARE(saved.date, asked.date);
        QCOMPARE(saved.startTime, asked.startTime);
        QCOMPARE(saved.duration, asked.duration);
        QCOMPARE(saved.engagementType, asked.engagementType);
        QCOMPARE(saved.visitType, asked.visitType);
    }

    // The server refuses (the booking is under review, nobody asked for
    // changes): the refusal is shown as it stands, everything typed stays
    // and the buttons take presses again.
    void refusedSaveKeepsTheInput()
    {
        // The booking is saved twice. The first save answers the change request and puts it under
        // review, so the second, from a new controller, is the one the server refuses.
        SheetsClient user(m_server.baseUrl(), m_accounts[QStringLiteral("user")]);
        const QString id = test::await(user.api()->createBooking(test::visitRequest(QStringLiteral("Orbit Freight"))));
        SheetsClient manager(m_server.baseUrl(), m_accounts[QStringLiteral("manager")]);
        test::await(manager.api()->requestEdit(id));
        EditBookingController first;
        first.setRoot(user.app());
        first.open(detailsContent(test::await(user.api()->getBookingById(id))));
        QSignalSpy firstDone(&first, &EditBookingController::done);
        fillRequester(first);
        first.next(); // a tour: saved at once
        QTRY_COMPARE_WITH_TIMEOUT(firstDone.count(), 1, 10000);

        EditBookingController again;
        again.setRoot(user.app());
        // The booking is read again after the first save, so the requester's fields are already
        // filled. The form's own checks therefore pass, and the refusal really comes from the
        // server.
        again.open(detailsContent(test::await(user.api()->getBookingById(id))));
        QSignalSpy done(&again, &EditBookingController::done);
        again.setProperty("organizationName", QStringLiteral("Orbit Freight International"));
        again.next();
        QVERIFY(again.saving());
        // done must not be emitted here, so the end of saving is what shows that the answer has
        // arrived. Only after that does a count of 0 mean anything.
        QTRY_VERIFY_WITH_TIMEOUT(!again.saving(), 10000);
        QCOMPARE(done.count(), 0);
        QVERIFY2(user.lastToast().startsWith(QStringLiteral("Error updating booking: You can edit this booking only")),
            qPrintable(user.lastToast()));
        QCOMPARE(again.property("organizationName").toString(), QStringLiteral("Orbit Freight International"));
        // A tour has no questionnaire, so step 3 is its last one and the button reads "Update
        // Booking" instead of "Next".
        QCOMPARE(again.step(), 3);
        QCOMPARE(again.mainButtonText(), QStringLiteral("Update Booking"));
    }

    // The edit sheet over the whole window at 90 %: the header, the locked
    // line, the footer; saving from the sheet closes it, tells the details
    // and gives the keyboard back.
    void editSheet_data()
    {
        QTest::addColumn<bool>("dark");
        // Each row repeats the whole test with a new booking; its theme also becomes part of the
        // picture names, so the rows do not overwrite each other's pictures.
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void editSheet()
    {
        QFETCH(bool, dark);
        SheetsClient user(m_server.baseUrl(), m_accounts[QStringLiteral("user")], dark);
        SheetsClient manager(m_server.baseUrl(), m_accounts[QStringLiteral("manager")]);
        const QString id = test::await(user.api()->createBooking(hackathonRequest(QStringLiteral("Lumen Analytics"))));
        test::await(manager.api()->requestEdit(id));
        const Booking asked = test::await(user.api()->getBookingById(id));

        QQuickView view;
        QVERIFY(show(view, user, 1280, 720));
        QTRY_COMPARE(focused(view), QStringLiteral("detailsStandIn"));
        QObject* sheets = item(view, "sheets");
        // invokeMethod finds the method by its argument types, so the map is passed as the
        // QVariant that openEdit takes.
        QVERIFY(QMetaObject::invokeMethod(sheets, "openEdit", Q_ARG(QVariant, detailsContent(asked))));
        QVERIFY(risen(view, "editBooking", 0.9));
        QCOMPARE(item(view, "editBookingTitle")->property("text").toString(), QStringLiteral("Edit Base Information"));
        // The expected text is built from the stored date: 21 December 2026 would read "Mon, Dec
        // 21, 2026".
        QCOMPARE(item(view, "editBookingDate")->property("text").toString(),
            asked.date.date().toString(u"ddd, MMM d, yyyy"));
        QCOMPARE(item(view, "editBookingTime")->property("text").toString(), QStringLiteral("09:00"));
        QCOMPARE(item(view, "editBookingMain")->property("text").toString(), QStringLiteral("Next"));
        QCOMPARE(item(view, "formEmployeeId")->property("placeholderText").toString(),
            QStringLiteral("Enter your employee ID"));
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(test::saveScreenshot(view, test::screenshotPath(u"booking-edit-step3-" + theme + u"-1280"), 200));
        view.resize(700, 720);
        QVERIFY(test::saveScreenshot(view, test::screenshotPath(u"booking-edit-step3-" + theme + u"-700"), 300));

        // The questionnaire step, then the save from the sheet.
        auto* controller = sheets->property("editDrawer").value<QQuickItem*>()->findChild<EditBookingController*>();
        QVERIFY(controller);
        // The required fields are set in the controller and not typed; the step itself is then
        // taken with a real click.
        fillRequester(*controller);
        // The point 20 pixels into the button is turned into window coordinates at the moment of
        // the click, because the window has just become 700 wide and the button may have moved.
        QTest::mouseClick(
            &view, Qt::LeftButton, {}, item(view, "editBookingMain")->mapToScene(QPointF(20, 20)).toPoint());
        QTRY_COMPARE(controller->step(), 4);
        QVERIFY(item(view, "editBookingBack")->isVisible());
        QVERIFY(item(view, "questionsBanner")->isVisible());
        QVERIFY(test::saveScreenshot(view, test::screenshotPath(u"booking-edit-step4-" + theme + u"-700"), 300));
        view.resize(1280, 720);
        QVERIFY(test::saveScreenshot(view, test::screenshotPath(u"booking-edit-step4-" + theme + u"-1280"), 300));
        for (const char* key : {"q3", "q4", "q5"})
            controller->setAnswer(QLatin1String(key), QStringLiteral("Yes"));
        QTest::mouseClick(
            &view, Qt::LeftButton, {}, item(view, "editBookingMain")->mapToScene(QPointF(20, 20)).toPoint());
        // The harness counts the sheets' edited signal. It has to arrive once, after the server's
        // answer, which is why this waits up to 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(view.rootObject()->property("editedCount").toInt(), 1, 10000);
        QTRY_VERIFY(!sheets->property("editOpen").toBool());
        QTRY_COMPARE(focused(view), QStringLiteral("detailsStandIn"));
        QCOMPARE(test::await(user.api()->getBookingById(id)).status, BookingStatus::UNDER_REVIEW);
    }

    // Escape cancels the edit sheet: nothing is sent, the keyboard goes back.
    void escapeCancelsTheEditSheet()
    {
        SheetsClient user(m_server.baseUrl(), m_accounts[QStringLiteral("user")]);
        SheetsClient manager(m_server.baseUrl(), m_accounts[QStringLiteral("manager")]);
        const QString id = test::await(user.api()->createBooking(test::visitRequest(QStringLiteral("Quiet Harbour"))));
        test::await(manager.api()->requestEdit(id));
        QQuickView view;
        QVERIFY(show(view, user, 1280, 720));
        QTRY_COMPARE(focused(view), QStringLiteral("detailsStandIn"));
        QObject* sheets = item(view, "sheets");
        // The content is fetched after the manager's request, so the sheet opens with the booking
        // as NEED_EDIT.
        QVERIFY(QMetaObject::invokeMethod(
            sheets, "openEdit", Q_ARG(QVariant, detailsContent(test::await(user.api()->getBookingById(id))))));
        QVERIFY(risen(view, "editBooking", 0.9));
        QCOMPARE(item(view, "editBookingMain")->property("text").toString(), QStringLiteral("Update Booking"));
        // Without the requester's part, the save stops at the fields.
        QTest::mouseClick(
            &view, Qt::LeftButton, {}, item(view, "editBookingMain")->mapToScene(QPointF(20, 20)).toPoint());
        // The request was made without a requester's name, employee ID and vertical, so the click
        // ends at the form's check and the sheet stays open.
        QTRY_COMPARE(user.lastToast(), QStringLiteral("Please fill in all required fields"));
        QVERIFY(sheets->property("editOpen").toBool());
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_VERIFY(!sheets->property("editOpen").toBool());
        // The drawer must be gone as soon as editOpen is false; there is no further wait between
        // the two checks.
        QCOMPARE(sheets->property("editDrawer").value<QObject*>(), nullptr);
        QTRY_COMPARE(focused(view), QStringLiteral("detailsStandIn"));
        // Cancelling must leave both sides untouched: the details hear of no edit, and the server
        // still has the booking waiting for changes.
        QCOMPARE(view.rootObject()->property("editedCount").toInt(), 0);
        QCOMPARE(test::await(user.api()->getBookingById(id)).status, BookingStatus::NEED_EDIT);
    }

    // The reschedule sheet at 95 % with the calendar below its header;
    // closing it without a date leaves the booking waiting for a new one.
    void rescheduleSheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void rescheduleSheet()
    {
        QFETCH(bool, dark);
        SheetsClient user(m_server.baseUrl(), m_accounts[QStringLiteral("user")], dark);
        SheetsClient manager(m_server.baseUrl(), m_accounts[QStringLiteral("manager")]);
        const QString id = test::await(user.api()->createBooking(test::visitRequest(QStringLiteral("Northwind"))));
        // Only this request puts the booking into NEED_RESCHEDULE, the state that has to be
        // unchanged after the sheet closes.
        test::await(manager.api()->requestReschedule(id, QStringLiteral("The venue is closed that week.")));
        const Booking asked = test::await(user.api()->getBookingById(id));
        QCOMPARE(asked.status, BookingStatus::NEED_RESCHEDULE);

        QQuickView view;
        QVERIFY(show(view, user, 1280, 720));
        QTRY_COMPARE(focused(view), QStringLiteral("detailsStandIn"));
        QObject* sheets = item(view, "sheets");
        QVERIFY(QMetaObject::invokeMethod(sheets, "openReschedule", Q_ARG(QVariant, detailsContent(asked))));
        QVERIFY(risen(view, "reschedule", 0.95));
        QCOMPARE(item(view, "rescheduleTitle")->property("text").toString(), QStringLiteral("Choose New Date"));
        QCOMPARE(item(view, "rescheduleSubtitle")->property("text").toString(),
            QStringLiteral("Click on an available date to reschedule"));
        QQuickItem* calendar = item(view, "rescheduleCalendar");
        QVERIFY(calendar);
        // The calendar loads its data from the server after the sheet opens. Its body is checked,
        // and a day chosen, only once that has ended.
        QTRY_VERIFY_WITH_TIMEOUT(
            !calendar->property("controller").value<QObject*>()->property("loading").toBool(), 10000);
        QVERIFY(item(view, "calendarBody")->isVisible());
        // The calendar has the keyboard: the arrows move its day.
        QCOMPARE(focused(view), QStringLiteral("rescheduleCalendar"));
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(test::saveScreenshot(view, test::screenshotPath(u"booking-reschedule-" + theme + u"-1280"), 400));
        view.resize(700, 720);
        QVERIFY(test::saveScreenshot(view, test::screenshotPath(u"booking-reschedule-" + theme + u"-700"), 400));

        // A bookable day and "New Event" start the wizard above the sheet.
        QDate day = calendar::minimumBookableDate(QDateTime::currentDateTime());
        auto* calendarController
            = qobject_cast<CalendarScreenController*>(calendar->property("controller").value<QObject*>());
        // The search starts at the earliest bookable date and goes on a day at a time while either
        // call refuses. newEvent() is asked only for a day that selectDay() accepted, and its
        // success ends the loop with the wizard already started. If the first two days are
        // refused, for example, the wizard starts on the third.
        while (!calendarController->selectDay(day) || !calendarController->newEvent())
            day = day.addDays(1);
        QTRY_VERIFY(item(view, "engagementTypeDrawer") && item(view, "engagementTypeDrawer")->isVisible());
        QCOMPARE(calendarController->flow()->step(), BookingFlowService::Step::Engagement);
        // The wizard has to be gone before Escape is pressed, so that the key closes the
        // reschedule sheet and not the drawer above it.
        calendarController->flow()->dismiss();
        // A closed drawer may be removed or merely hidden, so either counts.
        QTRY_VERIFY(!item(view, "engagementTypeDrawer") || !item(view, "engagementTypeDrawer")->isVisible());
        // The wizard may have taken the keyboard. Giving it back to the calendar lets Escape reach
        // the sheet from inside.
        calendar->forceActiveFocus();

        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_VERIFY(!sheets->property("rescheduleOpen").toBool());
        QTRY_COMPARE(focused(view), QStringLiteral("detailsStandIn"));
        // No date was confirmed, so the server must still wait for one.
        QCOMPARE(test::await(user.api()->getBookingById(id)).status, BookingStatus::NEED_RESCHEDULE);
    }
};

// The test class is declared with Q_OBJECT in a .cpp file, so moc's output has to be included
// below, after the class; without it the program would not link.
NIMBREL_TEST_MAIN(TestBookingEditSheets)
#include "tst_booking_edit_sheets.moc"
