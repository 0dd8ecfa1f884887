// The ticket's information sheet from the conversation and the ticket's own
// page, against the demo server: the sheet shows the title, the description
// and the first six of nine files, and only an administrator gets the
// statuses; the current status sends nothing, two quick choices send one
// change, which the conversation then shows. The page (/app/support/:id)
// shows the header, follows the conversation, opens its facts sheet, goes
// back to the inbox, and says "Ticket" for a ticket it cannot load.

#include "await.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "providers/theme_provider.h"
#include "routed_client.h"
#include "screens/ticket_chat/ticket_chat_controller.h"
#include "screens/ticket_details/ticket_detail_screen_controller.h"
#include "screens/ticket_details/ticket_details_drawer_controller.h"
#include "screens/tickets/tickets_screen_controller.h"
#include "screenshot.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/navigation_service.h"
#include "test_main.h"
#include "utils/toast_notification.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtTest/QTest>

using namespace nimbrel;

namespace ticket_details_test {

// One window with its client and the steps both slots repeat: open a conversation, open its sheet,
// scroll, take pictures. The client has to be signed in before the open methods are used.
struct Window {
    Window(const QUrl& server, bool dark)
        : client(server, dark, QStringLiteral("MyApp.qml"))
    {
        client.view.resize(1280, 720);
    }
    // Goes to the inbox, waits for its list, selects the ticket and waits for the conversation.
    // Null means that the inbox did not finish loading or that no conversation appeared. After a
    // timeout the last controller found is returned, even if its ticket is still loading.
    TicketChatController* openConversation(const QString& id)
    {
        NavigationService::forRoot(client.app())->navigateTo(QStringLiteral("/app/support"));
        TicketsScreenController* inbox = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    return (inbox = client.view.rootObject()->findChild<TicketsScreenController*>())
                        && !inbox->loading();
                },
                10000))
            return nullptr;
        // Selecting comes after the list has loaded, so that the inbox already knows its tickets
        // when it is given the id.
        inbox->select(id);
        TicketChatController* chat = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                // Searched again on each round, since the conversation is built only after the
                // selection.
                chat = client.view.rootObject()->findChild<TicketChatController*>();
                return chat && chat->hasTicket() && !chat->loading();
            },
            10000);
        return chat;
    }
    // Presses the conversation's information button; the sheet once it stands open.
    TicketDetailsDrawerController* openDetails()
    {
        if (!client.pages.click(QStringLiteral("ticketChatInfoButton")))
            return nullptr;
        TicketDetailsDrawerController* c = nullptr;
        const bool open = QTest::qWaitFor(
            [&] {
                QQuickItem* sheet = client.item(QStringLiteral("ticketDetailsDrawer"));
                // The search starts at the sheet and not at the window's root, so the controller
                // found is the one that belongs to this sheet.
                c = sheet ? sheet->findChild<TicketDetailsDrawerController*>() : nullptr;
                // A non-null c implies a non-null sheet, so the property can be read without a
                // check of its own. The sheet rests at 0.8, and the comparison allows for
                // rounding.
                return c && qAbs(sheet->property("fraction").toDouble() - 0.8) < 1e-6;
            },
            5000);
        // On a timeout the controller may exist in a sheet that is still moving; null is returned
        // then, so that nobody clicks into it.
        return open ? c : nullptr;
    }
    // Scrolls the sheet to its end, where the statuses are.
    void scrollSheetToEnd()
    {
        QQuickItem* scroller = client.item(QStringLiteral("ticketDetailsScroller"));
        const qreal end = scroller->property("contentHeight").toReal() - scroller->height();
        // Content shorter than the viewport gives a negative end, which is raised to zero: 600 in
        // a viewport of 720 would be -120 and becomes 0.
        scroller->setProperty("contentY", qMax<qreal>(0, end));
    }
    // The empty string stands for "no toast", which also keeps index 0 from being read in an empty
    // list.
    QString lastToast() const
    {
        auto* toasts = ToastNotification::forRoot(client.app());
        return toasts->count() ? toasts->messageAt(0) : QString();
    }
    // Takes a light and a dark picture at the given width and then restores 1280, the width the
    // other steps work at. The window is left dark. True means that both pictures were saved.
    bool shots(const QString& name, int width)
    {
        client.view.resize(width, 720);
        bool ok = true;
        for (const bool dark : {false, true}) {
            if (client.app()->themeProvider()->isDark() != dark)
                client.app()->themeProvider()->toggleTheme();
            // The two-argument arg() fills %1 and %2 in one go and the second call fills %3, so
            // "ticket-page" at 700 becomes ticket-page-light-700. "&& ok" comes last so that the
            // second picture is taken even after a failed first.
            ok = test::saveScreenshot(client.view,
                     test::screenshotPath(QStringLiteral("%1-%2-%3")
                                              .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                              .arg(width)),
                     500)
                && ok;
        }
        client.view.resize(1280, 720);
        return ok;
    }
    test::RoutedClient client;
};

// A ticket of the user's with nine files: three pictures, then six others.
QString ticketWithNineFiles(ApiService* api)
{
    QList<QJsonObject> files;
    QImage picture(120, 80, QImage::Format_RGB32);
    // The order matters to the checks: entries 0 to 2 are pictures and entry 3 is the PDF whose
    // icon is compared. With six shown, sheet.xlsx is the last visible file, and the call, the
    // clip and the archive are left out.
    const QStringList names {QStringLiteral("front.png"), QStringLiteral("back.jpg"), QStringLiteral("cut.webp"),
        QStringLiteral("log.pdf"), QStringLiteral("notes.txt"), QStringLiteral("sheet.xlsx"),
        QStringLiteral("call.mp3"), QStringLiteral("clip.mp4"), QStringLiteral("extra.zip")};
    for (int i = 0; i < names.size(); ++i) {
        QByteArray bytes;
        // The first three need real picture data, because the test waits for a tile to finish
        // loading its picture. For the others a few bytes of text do, as only their names matter
        // here.
        if (i < 3) {
            // The hue steps by 90 degrees, giving 0, 90 and 180, so the three pictures can be told
            // apart. Filling also overwrites the uninitialised pixels of the new image.
            picture.fill(QColor::fromHsv(i * 90, 160, 220));
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            // The format follows the index: 1 is written as JPG, 0 and 2 as PNG, so cut.webp
            // carries PNG bytes.
            picture.save(&buffer, i == 1 ? "JPG" : "PNG");
        } else {
            bytes = QByteArray("file ") + names[i].toUtf8();
        }
        // Each upload is awaited before the next one starts, so the attachments keep the order of
        // the names. What the server answers to an upload becomes the entry sent with the ticket.
        files << Tickets::attachmentFromUpload(test::await(api->uploadAttachment(bytes, names[i])));
    }
    const QString title = QStringLiteral("Lobby screen shows the wrong visitors");
    test::await(api->createTicket(ApiService::ticketCreationBody(title,
        QStringLiteral("Since Monday the lobby screen lists yesterday's visitors until noon."), TicketCategory::BUG,
        TicketPriority::HIGH, std::nullopt, std::nullopt, files)));
    // The id is found by listing the tickets again and comparing titles, so the title must not
    // occur in the demo data. The first match is taken.
    for (const Ticket& t : test::await(api->getTickets())) {
        if (t.title == title)
            return t.id;
    }
    // An empty id tells the caller that the ticket is not in the list; the caller checks for it
    // before going on.
    return {};
}

} // namespace ticket_details_test

using namespace ticket_details_test;

// Both slots share one server, so tickets and statuses left by the first are there for the second.
// Each slot opens windows of its own, and detailPage therefore picks its ticket by status instead
// of relying on a fixed one.
class TestTicketDetails : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots and skips them if it fails, so they can rely
    // on a running server and on the accounts.
    void initTestCase()
    {
        QVERIFY2(
            m_server.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")}),
            m_server.log().constData());
        m_accounts = test::demoAccountsOf(m_server.dataDir());
    }

    // Follows one new ticket through both roles: the user's sheet without the statuses, then the
    // administrator's with them, and there the three ways a choice can go: the same status, a
    // second one during a change, and a plain click.
    void detailsSheetByRole()
    {
        Window user(m_server.baseUrl(), false);
        QVERIFY(user.client.signIn(m_accounts[QStringLiteral("user")]));
        const QString id = ticketWithNineFiles(user.client.api());
        QVERIFY(!id.isEmpty());

        QVERIFY(user.openConversation(id));
        TicketDetailsDrawerController* mine = user.openDetails();
        QVERIFY(mine);
        QCOMPARE(mine->title(), QStringLiteral("Lobby screen shows the wrong visitors"));
        QVERIFY(mine->description().startsWith(QStringLiteral("Since Monday")));
        // Nine files were attached, and the controller hands the sheet no more than six of them.
        QCOMPARE(mine->attachments().size(), 6);
        QCOMPARE(mine->attachments().at(0).toMap().value(QStringLiteral("kind")).toString(), QStringLiteral("image"));
        QCOMPARE(mine->attachments().at(3).toMap().value(QStringLiteral("icon")).toString(),
            QStringLiteral("picture_as_pdf"));
        QVERIFY(!mine->canChangeStatus());
        QVERIFY(!user.client.item(QStringLiteral("ticketDetailsStatusSection"))->isVisible());
        // Tiles count from 0, so _5 is the sixth and last one, and _6 would be a seventh.
        QVERIFY(user.client.item(QStringLiteral("ticketDetailsTile_5")));
        QVERIFY(!user.client.item(QStringLiteral("ticketDetailsTile_6")));
        // The pictures come from the server with this user's session.
        QTRY_COMPARE_WITH_TIMEOUT(test::findItem(user.client.item(QStringLiteral("ticketDetailsTile_0")),
                                      QStringLiteral("ticketDetailsTilePicture"))
                                      ->property("status")
                                      .toInt(),
            1, 10000); // Image.Ready
        QVERIFY(user.shots(QStringLiteral("ticket-details-user"), 1280));
        QTest::keyClick(&user.client.view, Qt::Key_Escape);
        // Closing takes a moment, and the sheet's item leaves the tree at its end, so its absence
        // is polled for.
        QTRY_VERIFY(!user.client.item(QStringLiteral("ticketDetailsDrawer")));

        Window admin(m_server.baseUrl(), true);
        QVERIFY(admin.client.signIn(m_accounts[QStringLiteral("admin")]));
        TicketChatController* theirChat = admin.openConversation(id);
        QVERIFY(theirChat);
        TicketDetailsDrawerController* theirs = admin.openDetails();
        QVERIFY(theirs);
        QVERIFY(theirs->canChangeStatus());
        QVERIFY(admin.client.item(QStringLiteral("ticketDetailsStatusSection"))->isVisible());
        // The statuses stand at the end of the sheet and have to be in view for the pictures and
        // later for the clicks.
        admin.scrollSheetToEnd();
        QVERIFY(admin.shots(QStringLiteral("ticket-details-admin"), 1280));
        QVERIFY(admin.shots(QStringLiteral("ticket-details-admin"), 700));

        // The current status sends nothing.
        admin.scrollSheetToEnd();
        const QString before = theirs->status();
        // A ticket just created is OPEN. The click below depends on it, because it aims at the row
        // of that name.
        QCOMPARE(before, QStringLiteral("OPEN"));
        QVERIFY(admin.client.pages.click(QStringLiteral("ticketDetailsStatus_OPEN")));
        QVERIFY(!theirs->changing());

        // Two quick choices: the first is sent, the second finds a change running.
        theirs->changeStatus(QStringLiteral("IN_PROGRESS"));
        // The flag is raised within the call itself, before any event runs, and that is what makes
        // the next call meet a running change.
        QVERIFY(theirs->changing());
        theirs->changeStatus(QStringLiteral("CLOSED"));
        QTRY_VERIFY_WITH_TIMEOUT(!theirs->changing(), 10000);
        // CLOSED was chosen last, yet IN_PROGRESS stands: a choice made during a change is
        // dropped, not queued for later.
        QCOMPARE(theirs->status(), QStringLiteral("IN_PROGRESS"));
        QCOMPARE(admin.lastToast(), QStringLiteral("Status updated successfully"));
        QCOMPARE(test::await(admin.client.api()->getTicket(id)).status, TicketStatus::IN_PROGRESS);
        // The conversation under the sheet takes the record at once.
        QCOMPARE(theirChat->statusLabel(), Tickets::headerLabel(TicketStatus::IN_PROGRESS));

        // A click on a row works the same way.
        admin.scrollSheetToEnd();
        QVERIFY(admin.client.pages.click(QStringLiteral("ticketDetailsStatus_WAITING_USER")));
        // Both parts are needed: "not changing" also holds before a change has begun, and the new
        // status alone does not say that the change is over.
        QTRY_VERIFY_WITH_TIMEOUT(theirs->status() == QLatin1String("WAITING_USER") && !theirs->changing(), 10000);
        QCOMPARE(test::await(admin.client.api()->getTicket(id)).status, TicketStatus::WAITING_USER);
    }

    // Walks the ticket's own page in one go: header, embedded conversation, facts sheet, a change
    // from outside, the way back and a failed load. The page is checked against the record fetched
    // first, so that ticket must stay unchanged until the administrator's step.
    void detailPage()
    {
        Window user(m_server.baseUrl(), false);
        QVERIFY(user.client.signIn(m_accounts[QStringLiteral("user")]));
        std::optional<Ticket> open;
        for (const Ticket& t : test::await(user.client.api()->getTickets())) {
            // IN_PROGRESS is left out because the administrator sets exactly that status later;
            // with it already set, the wait for the new label would pass without anything having
            // arrived. The last match wins.
            if (!t.isArchived() && t.status != TicketStatus::IN_PROGRESS)
                open = t;
        }
        // An empty optional ends the slot here, before the arrow below would read it.
        QVERIFY(open);
        const QString id = open->id;
        NavigationService::forRoot(user.client.app())->navigateTo(QStringLiteral("/app/support/") + id);
        TicketDetailScreenController* page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (page = user.client.view.rootObject()->findChild<TicketDetailScreenController*>()) && page->hasTicket(),
            10000);
        QCOMPARE(page->statusLabel(), Tickets::detailLabel(open->status));
        TicketChatController* chat = nullptr;
        // The page embeds the conversation, which loads the ticket on its own, so it is awaited
        // separately from the page's controller.
        QTRY_VERIFY_WITH_TIMEOUT(
            (chat = user.client.view.rootObject()->findChild<TicketChatController*>()) && chat->hasTicket(), 10000);
        // The conversation's own header gives way to the page's bar.
        QVERIFY(!user.client.item(QStringLiteral("ticketChatInfoButton"))->isVisible());
        QVERIFY(user.shots(QStringLiteral("ticket-page"), 1280));
        QVERIFY(user.shots(QStringLiteral("ticket-page"), 700));

        QVERIFY(user.client.pages.click(QStringLiteral("ticketDetailInfoButton")));
        QQuickItem* info = nullptr;
        // This sheet rests at half the height, unlike the conversation's sheet with its 0.8.
        QTRY_VERIFY_WITH_TIMEOUT((info = user.client.item(QStringLiteral("ticketDetailInfoSheet")))
                && qAbs(info->property("fraction").toDouble() - 0.5) < 1e-6,
            5000);
        // The order of the chips is part of the check: the status first, the priority second.
        QCOMPARE(page->chips().first(), QStringLiteral("Status: ") + Tickets::detailLabel(open->status));
        QVERIFY(page->chips().at(1).startsWith(QStringLiteral("Priority: ")));
        QVERIFY(user.shots(QStringLiteral("ticket-page-info"), 1280));
        QTest::keyClick(&user.client.view, Qt::Key_Escape);
        QTRY_VERIFY(!user.client.item(QStringLiteral("ticketDetailInfoSheet")));

        // A status change elsewhere reaches the bar through the conversation.
        Window admin(m_server.baseUrl(), true);
        QVERIFY(admin.client.signIn(m_accounts[QStringLiteral("admin")]));
        // The change goes straight through the interface of the server, with no sheet involved.
        // The await ends when the server has answered, and only then does the user's page have to
        // follow.
        test::await(admin.client.api()->updateTicketStatus(id, TicketStatus::IN_PROGRESS));
        QTRY_COMPARE_WITH_TIMEOUT(page->statusLabel(), Tickets::detailLabel(TicketStatus::IN_PROGRESS), 10000);

        // Back goes to the inbox: this router keeps no history.
        QVERIFY(user.client.pages.click(QStringLiteral("ticketDetailBack")));
        QTRY_COMPARE_WITH_TIMEOUT(user.client.app()->router()->location(), QStringLiteral("/app/support"), 5000);

        // A ticket that cannot be loaded: "Ticket", and the conversation's error.
        NavigationService::forRoot(user.client.app())->navigateTo(QStringLiteral("/app/support/no-such-ticket"));
        // The earlier page was left for the inbox, so its pointer is not used again but searched
        // anew. Asking for the id as well makes sure that the finished load belongs to this
        // address.
        QTRY_VERIFY_WITH_TIMEOUT((page = user.client.view.rootObject()->findChild<TicketDetailScreenController*>())
                && !page->loading() && page->ticketId() == QLatin1String("no-such-ticket"),
            10000);
        QCOMPARE(page->title(), QStringLiteral("Ticket"));
        QVERIFY(!page->hasTicket());
        // The item is looked up twice, first for null and then for visibility, as it may not exist
        // yet on the first tries.
        QTRY_VERIFY_WITH_TIMEOUT(user.client.item(QStringLiteral("ticketChatError"))
                && user.client.item(QStringLiteral("ticketChatError"))->isVisible(),
            10000);
    }

private:
    test::ServerProcess m_server;
    QHash<QString, test::DemoAccount> m_accounts;
};

NIMBREL_TEST_MAIN(TestTicketDetails)
#include "tst_ticket_details.moc"
