/*
 * Checks the menu and width rules as plain functions, without a server or a window. Expected
 * values sit in data tables, and each table feeds the test function of the same name. The role
 * tables fix which entries a role gets and in what order; the active item test then counts
 * positions in the user's menu, so a change of order there affects both. The width rows check the
 * device class and the sidebar rule side by side.
 */
#include "components/layout/app_menu.h"
#include "test_main.h"

#include <QtTest/QTest>

using namespace nimbrel;

class TestAppMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Labels and paths are paired by position: for a user the third label, My Bookings, belongs to
    // the third path, /app/my-visits.
    void menuPerRole_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("USER") << UserRole::USER
                              << QStringList {QStringLiteral("Events"), QStringLiteral("Rooms"),
                                     QStringLiteral("My Bookings"), QStringLiteral("Support")}
                              << QStringList {QStringLiteral("/app/schedule"), QStringLiteral("/app/rooms"),
                                     QStringLiteral("/app/my-visits"), QStringLiteral("/app/support")};
        QTest::newRow("MANAGER") << UserRole::MANAGER
                                 << QStringList {QStringLiteral("Dashboard"), QStringLiteral("Pending"),
                                        QStringLiteral("Agenda"), QStringLiteral("Users"), QStringLiteral("Support")}
                                 << QStringList {QStringLiteral("/app/dashboard"), QStringLiteral("/app/pending"),
                                        QStringLiteral("/app/agenda"), QStringLiteral("/app/users"),
                                        QStringLiteral("/app/support")};
        QTest::newRow("ADMIN") << UserRole::ADMIN
                               << QStringList {QStringLiteral("Dashboard"), QStringLiteral("Pending"),
                                      QStringLiteral("Events"), QStringLiteral("Agenda"), QStringLiteral("Rooms"),
                                      QStringLiteral("Users"), QStringLiteral("Audit"), QStringLiteral("Support")}
                               << QStringList {QStringLiteral("/app/dashboard"), QStringLiteral("/app/pending"),
                                      QStringLiteral("/app/schedule"), QStringLiteral("/app/agenda"),
                                      QStringLiteral("/app/rooms"), QStringLiteral("/app/users"),
                                      QStringLiteral("/app/audit"), QStringLiteral("/app/support")};
    }
    void menuPerRole()
    {
        QFETCH(UserRole, role);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, paths);
        QStringList gotLabels, gotPaths;
        // Splits the entries into two lists, so a failure tells whether a label or a path is wrong
        // and at which index.
        for (const MenuEntry& e : AppMenu::menuFor(role)) {
            gotLabels << e.label;
            gotPaths << e.path;
        }
        QCOMPARE(gotLabels, labels);
        QCOMPARE(gotPaths, paths);
    }

    void noEntryForInvitationsOrNotifications()
    {
        // Goes through the whole entry list and not one role's menu, so an entry that no role is
        // shown would be caught too.
        for (const MenuEntry& e : AppMenu::entries()) {
            QVERIFY(e.path != QLatin1String("/app/invitations"));
            QVERIFY(e.path != QLatin1String("/app/notifications"));
        }
        // Fixes the length of the whole list, which is not the sum of the three menus above (4 + 5
        // + 8 = 17). Adding or removing an entry means changing this number.
        QCOMPARE(AppMenu::entries().size(), 15);
    }

    void activeItemByExactPath_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("index");
        // Positions refer to the user's menu: Events 0, Rooms 1, My Bookings 2, Support 3.
        QTest::newRow("exact") << "/app/rooms" << 1;
        QTest::newRow("query ignored") << "/app/my-visits?bookingId=42" << 2;
        // Support is in the menu, but a path that merely begins with an entry's path does not
        // match, so the result is -1.
        QTest::newRow("deeper path is not the item") << "/app/support/create" << -1;
        QTest::newRow("not in this menu") << "/app/dashboard" << -1;
    }
    void activeItemByExactPath()
    {
        QFETCH(QString, location);
        QFETCH(int, index);
        QCOMPARE(AppMenu::activeIndex(AppMenu::menuFor(UserRole::USER), location), index);
    }

    // The device class changes at 600 and 1200, the sidebar at 768, in the middle of the tablet
    // range. So 767 and 768 are both tablets, but only the latter has a sidebar.
    void widthClasses_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("device");
        QTest::addColumn<bool>("sidebar");
        QTest::newRow("599") << 599.0 << int(ResponsiveHelper::DeviceType::Mobile) << false;
        QTest::newRow("600") << 600.0 << int(ResponsiveHelper::DeviceType::Tablet) << false;
        QTest::newRow("767") << 767.0 << int(ResponsiveHelper::DeviceType::Tablet) << false;
        QTest::newRow("768") << 768.0 << int(ResponsiveHelper::DeviceType::Tablet) << true;
        // Widths are fractional and are not rounded: 1199.5 is still a tablet.
        QTest::newRow("1199.5") << 1199.5 << int(ResponsiveHelper::DeviceType::Tablet) << true;
        QTest::newRow("1200") << 1200.0 << int(ResponsiveHelper::DeviceType::Desktop) << true;
    }
    void widthClasses()
    {
        QFETCH(double, width);
        QFETCH(int, device);
        QFETCH(bool, sidebar);
        QCOMPARE(int(ResponsiveHelper::getDeviceType(width)), device);
        // The expected value comes from the device column, so it is true for the 599 row alone.
        QCOMPARE(ResponsiveHelper::isMobile(width), device == int(ResponsiveHelper::DeviceType::Mobile));
        QCOMPARE(ResponsiveHelper::showsSidebar(width), sidebar);
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestAppMenu)
#include "tst_app_menu.moc"
