// A support conversation through two whole windows against the demo server:
// a user opens a ticket with two files from the create page; in the inbox
// the conversation shows it; the user writes. The administrator opens it
// from their inbox (the user's message shows read), types in the composer
// (the user sees "Typing..."), presses Enter (the answer arrives live in the
// user's conversation) and resolves the ticket from its details sheet (both
// conversations turn read-only). Pictures of both windows in both themes.

#include "await.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "providers/theme_provider.h"
#include "routed_client.h"
#include "screens/ticket_chat/ticket_chat_controller.h"
#include "screens/tickets/create_ticket_controller.h"
#include "screens/tickets/tickets_screen_controller.h"
#include "screenshot.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/navigation_service.h"
#include "test_main.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QTest>

using namespace nimbrel;

namespace ticket_flow_test {

// Gives the first row whose content equals the text exactly, or null while there is none, so a
// QTRY check can poll on it. The pointer leads into the model's row list, so look the row up again
// once events have run instead of keeping it: a changed list may move its rows.
const ChatRowView* rowWith(TicketChatController* chat, const QString& content)
{
    for (const ChatRowView& r : chat->messages()->rows()) {
        if (r.content == content)
            return &r;
    }
    return nullptr;
}

// Saves the window twice under name + "-light" and name + "-dark", and returns true when both
// pictures were saved. The window ends light whatever it started as, so the administrator's
// window, which is built dark, stays light after its first pair.
bool shots(test::RoutedClient& c, const QString& name)
{
    bool ok = true;
    for (const bool dark : {false, true}) {
        // The provider is only toggled here, not set, so the current theme is compared first. A
        // light window skips the first toggle; a dark one is turned light and then dark again.
        if (c.app()->themeProvider()->isDark() != dark)
            c.app()->themeProvider()->toggleTheme();
        // The call stands before "&& ok", so the dark picture is still taken when the light one
        // failed, and the earlier failure is kept in the result.
        ok = test::saveScreenshot(
                 c.view, test::screenshotPath(name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"))), 600)
            && ok;
    }
    // The loop leaves the window dark, so one toggle brings it back to light.
    c.app()->themeProvider()->toggleTheme();
    return ok;
}

} // namespace ticket_flow_test

using namespace ticket_flow_test;

// One long slot, since each step lives on what the step before left behind: the ticket's id, the
// open conversation and the two signed-in windows.
class TestTicketFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void conversationThroughWindows()
    {
        // Declared before both clients, so it is destroyed after them: the windows never outlive
        // the server they talk to.
        test::ServerProcess server;
        // The server's log is the failure message, so a server that does not come up explains
        // itself in the test output.
        QVERIFY2(
            server.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")}),
            server.log().constData());
        // The accounts are read from the server's data folder, so this has to come after a
        // successful start.
        const auto accounts = test::demoAccountsOf(server.dataDir());
        test::RoutedClient user(server.baseUrl(), false, QStringLiteral("MyApp.qml"));
        user.view.resize(1280, 720);
        QVERIFY(user.signIn(accounts[QStringLiteral("user")]));

        // Two files on disk: a picture and a PDF.
        QTemporaryDir folder;
        QImage picture(640, 360, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels; filling it makes the saved picture the same in
        // each run.
        picture.fill(QColor(37, 99, 235));
        QVERIFY(picture.save(folder.filePath(QStringLiteral("badge-cut.png"))));
        QFile pdf(folder.filePath(QStringLiteral("printer-log.pdf")));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");
        // Closing flushes the buffered bytes. The controller opens the file by its path later and
        // would otherwise find it short or empty.
        pdf.close();

        NavigationService::forRoot(user.app())->navigateTo(QStringLiteral("/app/support/create"));
        CreateTicketController* form = nullptr;
        // The controller comes with the page, some time after navigateTo. The assignment sits
        // inside the polled condition, so the tree is searched again on each try until the pointer
        // is set.
        QTRY_VERIFY_WITH_TIMEOUT((form = user.view.rootObject()->findChild<CreateTicketController*>()), 10000);
        form->setTitle(QStringLiteral("Badges print cut off"));
        form->setDescription(QStringLiteral("Since this morning the badge printer cuts the bottom of every badge."));
        form->setCategory(QStringLiteral("BUG"));
        form->addFiles(
            {folder.filePath(QStringLiteral("badge-cut.png")), folder.filePath(QStringLiteral("printer-log.pdf"))});
        QQuickItem* scroller = user.item(QStringLiteral("createTicketScroller"));
        // The layout has to settle first: while the content is not taller than the viewport, the
        // subtraction below gives zero or less and nothing would be scrolled.
        QTRY_VERIFY(scroller->property("contentHeight").toReal() > scroller->height());
        // The largest valid contentY is the content height minus the viewport height: content of
        // 1100 in a viewport of 700 scrolls to 400. This brings the end of the form into the
        // picture and the submit button within reach of the click.
        scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
        QVERIFY(shots(user, QStringLiteral("ticket-flow-create")));
        QVERIFY(user.pages.click(QStringLiteral("submitTicketButton")));
        // The files are uploaded during the submit, before the ticket is created, so this wait is
        // longer than the others. The change of route is the sign that the creation went through.
        QTRY_COMPARE_WITH_TIMEOUT(user.app()->router()->location(), QStringLiteral("/app/support"), 15000);

        TicketsScreenController* inbox = nullptr;
        // The assignment comes first and && stops at null, so loading() is not called before the
        // inbox exists.
        QTRY_VERIFY_WITH_TIMEOUT(
            (inbox = user.view.rootObject()->findChild<TicketsScreenController*>()) && !inbox->loading(), 10000);
        // The demo data brings tickets of its own, so a non-empty list proves nothing; the new
        // ticket has to stand first before its id is taken.
        QTRY_VERIFY(
            !inbox->tickets().isEmpty() && inbox->tickets().first().title == QStringLiteral("Badges print cut off"));
        const QString id = inbox->tickets().first().id;
        // Asks the server directly instead of the window, which proves that both files were stored
        // with the ticket and not merely shown.
        const Ticket created = test::await(user.api()->getTicket(id));
        QCOMPARE(created.attachments.size(), 2);

        inbox->select(id);
        TicketChatController* chat = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (chat = user.view.rootObject()->findChild<TicketChatController*>()) && chat->hasTicket(), 10000);
        chat->setComposerText(QStringLiteral("It started after the update."));
        chat->send();
        // Finding the text is not enough: the row must also be of kind Message before its receipt
        // is looked at. The null check guards the second lookup.
        QTRY_VERIFY_WITH_TIMEOUT(rowWith(chat, QStringLiteral("It started after the update."))
                && rowWith(chat, QStringLiteral("It started after the update."))->kind == ChatRowView::Kind::Message,
            10000);
        // This has to be checked before the administrator opens the ticket, as that is what turns
        // the flag to true further down.
        QVERIFY(!rowWith(chat, QStringLiteral("It started after the update."))->read);

        // The administrator works a window of their own.
        test::RoutedClient admin(server.baseUrl(), true, QStringLiteral("MyApp.qml"));
        admin.view.resize(1280, 720);
        admin.view.setPosition(40, 40);
        QVERIFY(admin.signIn(accounts[QStringLiteral("admin")]));
        NavigationService::forRoot(admin.app())->navigateTo(QStringLiteral("/app/support"));
        QQuickItem* row = nullptr;
        // The row can exist before it is shown, and a click needs it visible, so both are awaited.
        // Its object name ends in the ticket's id.
        QTRY_VERIFY_WITH_TIMEOUT((row = admin.item(QStringLiteral("ticketRow_") + id)) && row->isVisible(), 10000);
        QVERIFY(admin.pages.click(row));
        TicketChatController* answering = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((answering = admin.view.rootObject()->findChild<TicketChatController*>())
                && answering->hasTicket() && !answering->loading(),
            10000);

        // Opening the conversation reads the user's message: its receipt reaches the user.
        QTRY_VERIFY_WITH_TIMEOUT(rowWith(chat, QStringLiteral("It started after the update."))->read, 10000);

        // The administrator types: the user sees "Typing...".
        const QString answer = QStringLiteral("Thanks, we are replacing the roll now.");
        QVERIFY(admin.pages.type(QStringLiteral("ticketChatComposer"), answer));
        // Typed in one window, observed in the other: the notice has to travel through the server,
        // so it is polled for. The message has not been sent at this point.
        QTRY_VERIFY_WITH_TIMEOUT(chat->otherTyping(), 10000);
        QCOMPARE(chat->indicatorText(), QStringLiteral("Typing..."));
        QVERIFY(shots(user, QStringLiteral("ticket-flow-typing")));
        QVERIFY(shots(admin, QStringLiteral("ticket-flow-admin-typing")));

        // Enter sends; the answer appears live and the typing stops.
        QTest::keyClick(&admin.view, Qt::Key_Return);
        // The answer is looked up in the user's conversation, not in the administrator's, so a row
        // that merely appears at the sender does not pass.
        QTRY_VERIFY_WITH_TIMEOUT(rowWith(chat, answer), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!chat->otherTyping(), 10000);
        QVERIFY(admin.item(QStringLiteral("ticketChatComposer"))->property("text").toString().isEmpty());
        QVERIFY(shots(user, QStringLiteral("ticket-flow-answered")));

        // The administrator resolves the ticket from its details sheet.
        QVERIFY(admin.pages.click(QStringLiteral("ticketChatInfoButton")));
        QQuickItem* sheet = nullptr;
        // The sheet slides in, and its fraction ends at 0.8. Waiting for the final value, with a
        // tolerance because it is a floating-point number, keeps the next click from aiming at a
        // moving button.
        QTRY_VERIFY_WITH_TIMEOUT((sheet = admin.item(QStringLiteral("ticketDetailsDrawer")))
                && qAbs(sheet->property("fraction").toDouble() - 0.8) < 1e-6,
            5000);
        QQuickItem* details = admin.item(QStringLiteral("ticketDetailsScroller"));
        // The lower bound of zero covers a sheet that fits: content of 500 in a viewport of 700
        // would otherwise give -200.
        details->setProperty(
            "contentY", qMax<qreal>(0, details->property("contentHeight").toReal() - details->height()));
        QVERIFY(shots(admin, QStringLiteral("ticket-flow-admin-details")));
        QVERIFY(admin.pages.click(QStringLiteral("ticketDetailsStatus_RESOLVED")));
        // The user's window has done nothing since the last picture, so this turns true only by
        // news from the server. Once it has, the stored status can be compared without polling.
        QTRY_VERIFY_WITH_TIMEOUT(chat->archived(), 10000);
        QCOMPARE(test::await(user.api()->getTicket(id)).status, TicketStatus::RESOLVED);
        QTRY_VERIFY_WITH_TIMEOUT(answering->archived(), 10000);
        QVERIFY(shots(user, QStringLiteral("ticket-flow-resolved")));
    }
};

NIMBREL_TEST_MAIN(TestTicketFlow)
#include "tst_ticket_flow.moc"
