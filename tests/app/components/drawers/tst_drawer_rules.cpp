// Rules of the routed drawers, the bottom sheet and the profile sheet.

#include "components/drawers/profile_drawer_controller.h"
#include "components/drawers/sheet_geometry.h"
#include "services/drawer_service.h"
#include "test_main.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;

// Most of these checks call static functions of DrawerService and ProfileDrawerController with
// rows of input and compare the answer, so no window or server is needed. Two cases build a
// DrawerService with null for both constructor arguments and follow its signals and its stack of
// open sheets. SheetGeometry is driven as a drag would drive it: the range is set first, dragTo
// gives a fraction of the parent's height, and that fraction is passed to shouldDismiss and
// settle. Declaring the optional text as a metatype lets it be a column of the route table.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestDrawerRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void baseRoute_data()
    {
        QTest::addColumn<std::optional<QString>>("previous");
        QTest::addColumn<DrawerType>("type");
        QTest::addColumn<std::optional<QString>>("expected");
        const auto none = std::optional<QString>();
        // An empty text made with this helper is still an optional with a value, which differs
        // from `none`. The table has rows for both, because both must lead to the fallback of the
        // drawer's kind.
        const auto s = [](const char* t) { return std::optional<QString>(QString::fromLatin1(t)); };
        QTest::newRow("previous path kept") << s("/app/my-visits") << DrawerType::BookingDetails << s("/app/my-visits");
        // Keeping the query would lead back to an address that still names booking 42 after the
        // drawer is closed.
        QTest::newRow("query dropped") << s("/app/my-visits?bookingId=42") << DrawerType::BookingDetails
                                       << s("/app/my-visits");
        QTest::newRow("below /app/booking/ goes to the calendar")
            << s("/app/booking/7") << DrawerType::BookingDetails << s("/app/schedule");
        // The fallback for a ticket is /app/support, so the calendar here shows that the booking
        // rule looks at the path and not at the kind. It also shows that the query does not hide
        // the match.
        QTest::newRow("booking route with query")
            << s("/app/booking/7?x=1") << DrawerType::TicketDetails << s("/app/schedule");
        QTest::newRow("previous wins over the kind") << s("/app/rooms") << DrawerType::TicketDetails << s("/app/rooms");
        // The compared prefix ends with a slash. Without it "/app/bookings" would match too and be
        // sent to the calendar.
        QTest::newRow("/app/bookings is not below /app/booking/")
            << s("/app/bookings") << DrawerType::Notifications << s("/app/bookings");
        QTest::newRow("empty counts as none") << s("") << DrawerType::TicketDetails << s("/app/support");
        QTest::newRow("none, booking details") << none << DrawerType::BookingDetails << s("/app/schedule");
        QTest::newRow("none, notifications") << none << DrawerType::Notifications << s("/app/schedule");
        QTest::newRow("none, ticket details") << none << DrawerType::TicketDetails << s("/app/support");
        // This kind has no fallback route, so the result stays without a value, and a caller has
        // to allow for that.
        QTest::newRow("none, room booking stays") << none << DrawerType::RoomBookingDetails << none;
    }
    void baseRoute()
    {
        QFETCH(std::optional<QString>, previous);
        QFETCH(DrawerType, type);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(DrawerService::baseRoute(previous, type), expected);
    }

    void kindsTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("idKey");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<double>("open");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        // The three numbers are fractions of the parent's height: where the sheet opens, and the
        // lowest and highest it settles at. The opening fraction has to lie between the other two.
        QTest::newRow("booking") << "bookingDetails"
                                 << "Booking Details"
                                 << "bookingId"
                                 << "Booking ID is required" << 0.75 << 0.5 << 0.9;
        // Notifications belong to no single item, so the id key and the message for a missing id
        // are both empty.
        QTest::newRow("notifications") << "notifications"
                                       << "Notifications"
                                       << ""
                                       << "" << 0.75 << 0.5 << 0.9;
        QTest::newRow("ticket") << "ticketDetails"
                                << "Support Ticket"
                                << "ticketId"
                                << "Ticket ID is required" << 0.85 << 0.5 << 0.95;
        QTest::newRow("room booking") << "roomBookingDetails"
                                      << "Room Booking"
                                      << "roomBookingId"
                                      << "Room Booking ID is required" << 0.75 << 0.5 << 0.9;
    }
    void kindsTable()
    {
        QFETCH(QString, name);
        const auto type = drawerTypeFromName(name);
        // The lookup gives an optional, which is dereferenced on the next line, so an unknown name
        // must stop the case here.
        QVERIFY(type);
        QCOMPARE(drawerTypeName(*type), name);
        const DrawerKind& k = DrawerService::kind(*type);
        // QTEST compares with the column of that name in the current row, so these columns need no
        // QFETCH.
        QTEST(k.title, "title");
        QTEST(k.idKey, "idKey");
        QTEST(k.missingIdText, "missing");
        QTEST(k.openFraction, "open");
        QTEST(k.minFraction, "min");
        QTEST(k.maxFraction, "max");
        // Names are matched with their case: the capital B makes this one unknown.
        QVERIFY(!drawerTypeFromName(QStringLiteral("BookingDetails")));
    }

    // The id argument must be a text: anything else shows the missing-id message.
    void sheetSpecNeedsATextId_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<bool>("hasId");
        QTest::newRow("text") << QVariantMap {{QStringLiteral("bookingId"), QStringLiteral("7")}} << true;
        QTest::newRow("missing") << QVariantMap {} << false;
        // A QVariant holding 7 would turn into the text "7" if simply converted, so the type
        // itself has to be checked.
        QTest::newRow("number") << QVariantMap {{QStringLiteral("bookingId"), 7}} << false;
        QTest::newRow("other key") << QVariantMap {{QStringLiteral("ticketId"), QStringLiteral("7")}} << false;
    }
    void sheetSpecNeedsATextId()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(bool, hasId);
        const QVariantMap spec = DrawerService::sheetSpec(3, DrawerType::BookingDetails, arguments);
        QCOMPARE(spec.value(QStringLiteral("hasId")).toBool(), hasId);
        // Without a usable id itemId is empty, so the number 7 does not slip through here either.
        QCOMPARE(spec.value(QStringLiteral("itemId")).toString(), hasId ? QStringLiteral("7") : QString());
        QCOMPARE(spec.value(QStringLiteral("id")).toInt(), 3);
        // A kind without an id key counts as having its id even with no arguments; otherwise the
        // notifications would show a message about a missing id.
        QVERIFY(DrawerService::sheetSpec(1, DrawerType::Notifications, {}).value(QStringLiteral("hasId")).toBool());
    }

    void closeWithoutASheetDoesNothing()
    {
        DrawerService service(nullptr, nullptr);
        QSignalSpy closed(&service, &DrawerService::sheetClosed);
        QSignalSpy current(&service, &DrawerService::currentDrawerChanged);
        service.closeDrawer();
        // No sheet was opened, so the id 1 is unknown, and a late or repeated dismissal must
        // change nothing and send no signal.
        service.sheetDismissed(1);
        QCOMPARE(closed.count(), 0);
        QCOMPARE(current.count(), 0);
        QVERIFY(!service.currentDrawer());
        QVERIFY(!service.previousRoute());
    }

    // Sheets stack: closing the top one leaves the one below current, and
    // the next close closes that one.
    void stackedSheetsCloseInTurn()
    {
        DrawerService service(nullptr, nullptr);
        QSignalSpy closed(&service, &DrawerService::sheetClosed);
        // The result is kept because it becomes ready only when its own sheet has closed, which
        // the end of the case checks for both.
        auto first
            = service.openDrawer(DrawerType::BookingDetails, {{QStringLiteral("bookingId"), QStringLiteral("42")}});
        auto second = service.openDrawer(
            DrawerType::RoomBookingDetails, {{QStringLiteral("roomBookingId"), QStringLiteral("r7")}});
        QCOMPARE(service.openSheetCount(), 2);
        QCOMPARE(service.currentDrawer(), DrawerType::RoomBookingDetails);
        // closeDrawer takes no id: it works on the sheet opened last, so the booking details
        // become current again.
        service.closeDrawer();
        QCOMPARE(service.openSheetCount(), 1);
        QCOMPARE(service.currentDrawer(), DrawerType::BookingDetails);
        service.closeDrawer();
        QCOMPARE(service.openSheetCount(), 0);
        QVERIFY(!service.currentDrawer());
        QCOMPARE(closed.count(), 2);
        // The results may become ready only through the event loop, so QTRY_VERIFY keeps
        // processing events until they are, or until its time runs out.
        QTRY_VERIFY(first.isReady() && second.isReady());
    }

    void sheetGeometry_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("deltaY");
        QTest::addColumn<double>("dragged");
        QTest::addColumn<bool>("dismiss");
        QTest::addColumn<double>("settled");
        // Range 0.5–0.9 of a 1000 px high parent.
        QTest::newRow("no move") << 0.75 << 0.0 << 0.75 << false << 0.75;
        // Moving up is a negative deltaY and makes the sheet taller: 0.75 + 100 / 1000 = 0.85.
        QTest::newRow("up within") << 0.75 << -100.0 << 0.85 << false << 0.85;
        // The sum would be 1.15, and the drag itself stops at the upper end of the range.
        QTest::newRow("up past the top stops at max") << 0.75 << -400.0 << 0.9 << false << 0.9;
        QTest::newRow("down within") << 0.75 << 200.0 << 0.55 << false << 0.55;
        // The lower end is softer than the upper: a drag may go below 0.5 so that the sheet
        // follows the finger, and settling brings it back.
        QTest::newRow("just below min settles at min") << 0.75 << 300.0 << 0.45 << false << 0.5;
        QTest::newRow("at the slack edge settles") << 0.75 << 330.0 << 0.42 << false << 0.5;
        // Together with the row above this brackets the slack: 0.08 below the lowest fraction
        // still returns, 0.09 dismisses. The settled value stays 0.5, as settle only keeps to the
        // range and does not know about dismissal.
        QTest::newRow("past the slack dismisses") << 0.75 << 340.0 << 0.41 << true << 0.5;
        // 0.75 - 2 would be negative, so the height stops at 0.
        QTest::newRow("never below 0") << 0.75 << 2000.0 << 0.0 << true << 0.5;
    }
    void sheetGeometry()
    {
        QFETCH(double, start);
        QFETCH(double, deltaY);
        QFETCH(double, dragged);
        QFETCH(bool, dismiss);
        QFETCH(double, settled);
        SheetGeometry g;
        g.setMinFraction(0.5);
        g.setMaxFraction(0.9);
        const double f = g.dragTo(start, deltaY, 1000);
        // The fractions come from a division and a subtraction, so they are compared with a small
        // absolute tolerance, which also works for the row that expects 0.
        QVERIFY2(qAbs(f - dragged) < 1e-9, qPrintable(QString::number(f)));
        QCOMPARE(g.shouldDismiss(f), dismiss);
        QVERIFY(qAbs(g.settle(f) - settled) < 1e-9);
    }

    void sheetGeometryClampsAndScrolls()
    {
        SheetGeometry g;
        g.setMinFraction(0.4);
        g.setMaxFraction(0.9);
        QCOMPARE(g.clamp(0.2), 0.4);
        QCOMPARE(g.clamp(0.95), 0.9);
        // A target inside the range comes back unchanged; there are no fixed steps it would snap
        // to.
        QCOMPARE(g.target(0.82), 0.82);
        QCOMPARE(g.dragTo(0.6, 50, 0), 0.6); // no height yet: nothing moves
        // The content scrolls once the sheet is at its highest fraction. Below that, at 0.85 of
        // 0.9, a drag moves the sheet instead.
        QVERIFY(g.contentScrolls(0.9));
        QVERIFY(!g.contentScrolls(0.85));
        // The spy is made after the first two setters, so it counts only the change that follows.
        QSignalSpy range(&g, &SheetGeometry::rangeChanged);
        // A fraction above 1 would be taller than the parent, so it is cut to 1.0. That is still a
        // change from 0.9 and is signalled once.
        g.setMaxFraction(1.4);
        QCOMPARE(g.maxFraction(), 1.0);
        QCOMPARE(range.count(), 1);
    }

    void profileSheetSize()
    {
        QCOMPARE(ProfileDrawerController::fractionFor(false, false), 0.62);
        // One flag is enough for the taller sheet, and a second one adds nothing. The third
        // argument can be left out and then counts as false.
        QCOMPARE(ProfileDrawerController::fractionFor(true, false), 0.82);
        QCOMPARE(ProfileDrawerController::fractionFor(false, true), 0.82);
        QCOMPARE(ProfileDrawerController::fractionFor(true, true), 0.82);
        QCOMPARE(ProfileDrawerController::fractionFor(false, false, true), 0.82); // the Calendar feed section
    }

    void avatarSizeRule()
    {
        QVERIFY(ProfileDrawerController::avatarSizeAllowed(0));
        // 10485760 is 10 × 1024 × 1024 bytes and is still allowed; one byte more is refused.
        QVERIFY(ProfileDrawerController::avatarSizeAllowed(10485760));
        QVERIFY(!ProfileDrawerController::avatarSizeAllowed(10485761));
    }

    void passwordChange_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("problem");
        const QString rule
            = QStringLiteral("Password must contain at least one uppercase letter, one lowercase letter, one "
                             "number, and one special character");
        // Every field is wrong here, and just the first problem is reported. The order is the
        // current password, the new one, its length, the match and last the characters; the rows
        // below fix that order.
        QTest::newRow("current empty") << ""
                                       << ""
                                       << ""
                                       << "Please enter your current password";
        QTest::newRow("current only blanks") << "   "
                                             << "Abcdefg1!"
                                             << "Abcdefg1!"
                                             << "Please enter your current password";
        QTest::newRow("new empty") << "old"
                                   << "  "
                                   << ""
                                   << "Please enter a new password";
        QTest::newRow("new short") << "old"
                                   << "Ab1!xyz"
                                   << "Ab1!xyz"
                                   << "New password must be at least 8 characters";
        // With its blanks this has 9 characters, without them 7, so the length is taken after
        // trimming.
        QTest::newRow("short after trimming") << "old"
                                              << " Ab1!xyz "
                                              << " Ab1!xyz "
                                              << "New password must be at least 8 characters";
        QTest::newRow("short before mismatch") << "old"
                                               << "Ab1!"
                                               << "other"
                                               << "New password must be at least 8 characters";
        QTest::newRow("mismatch") << "old"
                                  << "Abcdefg1!"
                                  << "Abcdefg1?"
                                  << "Passwords do not match";
        // Both texts also lack a capital, a digit and a special character, yet the mismatch is
        // named first.
        QTest::newRow("mismatch before the rule") << "old"
                                                  << "abcdefgh"
                                                  << "abcdefgi"
                                                  << "Passwords do not match";
        // This row and the next three each leave out one kind of character and keep the length and
        // the match right, so only the missing kind can cause the message.
        QTest::newRow("no upper") << "old"
                                  << "abcdefg1!"
                                  << "abcdefg1!" << rule;
        QTest::newRow("no lower") << "old"
                                  << "ABCDEFG1!"
                                  << "ABCDEFG1!" << rule;
        QTest::newRow("no digit") << "old"
                                  << "Abcdefgh!"
                                  << "Abcdefgh!" << rule;
        QTest::newRow("no special") << "old"
                                    << "Abcdefgh1"
                                    << "Abcdefgh1" << rule;
        QTest::newRow("caret is not special here") << "old"
                                                   << "Abcdefg1^"
                                                   << "Abcdefg1^" << rule;
        // These are 8 characters, so the length is enough, but only A to Z and a to z count as
        // capital and small letters.
        QTest::newRow("non-ASCII letters do not count") << "old"
                                                        << "ÄÖÜäöü1!"
                                                        << "ÄÖÜäöü1!" << rule;
        // One row for each accepted special character. An empty problem stands for a password that
        // is accepted.
        for (const char c : QByteArrayLiteral("@$!%*?&#")) {
            const QString pw = QStringLiteral("Abcdefg1") + QLatin1Char(c);
            QTest::addRow("special %c", c) << "old" << pw << pw << "";
        }
        // The new password has blanks around it and the confirmation has none, so they match only
        // if both are compared after trimming.
        QTest::newRow("blanks around are trimmed") << "  old  "
                                                   << "  Abcdefg1!  "
                                                   << "Abcdefg1!"
                                                   << "";
    }
    void passwordChange()
    {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, confirm);
        QFETCH(QString, problem);
        // No problem comes back as an optional without a value; value_or turns it into an empty
        // text, which QCOMPARE treats as equal to the "" of the table.
        QCOMPARE(ProfileDrawerController::passwordChangeProblem(current, next, confirm).value_or(QString()), problem);
    }

    void switchedRoleText()
    {
        // The role goes into the text exactly as given, in capitals.
        QCOMPARE(ProfileDrawerController::switchedRoleText(QStringLiteral("MANAGER")),
            QStringLiteral("Switched to MANAGER role"));
    }
};

NIMBREL_TEST_MAIN(TestDrawerRules)
#include "tst_drawer_rules.moc"
