// A support conversation through whole windows against the demo server: a
// user opens a ticket with two files from the create page; in the inbox the
// conversation shows it; the user writes, the administrator types (the
// user sees "Typing..."), answers (live in the user's conversation), reads
// (the user's message shows read), and resolves the ticket (the user's
// conversation turns read-only). Pictures in both themes.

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

const ChatRowView* rowWith(TicketChatController* chat, const QString& content)
{
    for (const ChatRowView& r : chat->messages()->rows()) {
        if (r.content == content)
            return &r;
    }
    return nullptr;
}

bool shots(test::RoutedClient& c, const QString& name)
{
    bool ok = true;
    for (const bool dark : {false, true}) {
        if (c.app()->themeProvider()->isDark() != dark)
            c.app()->themeProvider()->toggleTheme();
        ok = test::saveScreenshot(
                 c.view, test::screenshotPath(name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"))), 600)
            && ok;
    }
    c.app()->themeProvider()->toggleTheme();
    return ok;
}

} // namespace ticket_flow_test

using namespace ticket_flow_test;

class TestTicketFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void conversationThroughWindows()
    {
        test::ServerProcess server;
        QVERIFY2(
            server.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")}),
            server.log().constData());
        const auto accounts = test::demoAccountsOf(server.dataDir());
        test::RoutedClient user(server.baseUrl(), false, QStringLiteral("MyApp.qml"));
        user.view.resize(1280, 720);
        QVERIFY(user.signIn(accounts[QStringLiteral("user")]));

        // Two files on disk: a picture and a PDF.
        QTemporaryDir folder;
        QImage picture(640, 360, QImage::Format_RGB32);
        picture.fill(QColor(37, 99, 235));
        QVERIFY(picture.save(folder.filePath(QStringLiteral("badge-cut.png"))));
        QFile pdf(folder.filePath(QStringLiteral("printer-log.pdf")));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");
        pdf.close();

        NavigationService::forRoot(user.app())->navigateTo(QStringLiteral("/app/support/create"));
        CreateTicketController* form = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((form = user.view.rootObject()->findChild<CreateTicketController*>()), 10000);
        form->setTitle(QStringLiteral("Badges print cut off"));
        form->setDescription(QStringLiteral("Since this morning the badge printer cuts the bottom of every badge."));
        form->setCategory(QStringLiteral("BUG"));
        form->addFiles(
            {folder.filePath(QStringLiteral("badge-cut.png")), folder.filePath(QStringLiteral("printer-log.pdf"))});
        QQuickItem* scroller = user.item(QStringLiteral("createTicketScroller"));
        QTRY_VERIFY(scroller->property("contentHeight").toReal() > scroller->height());
        scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
        QVERIFY(test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("ticket-flow-create-light")), 400));
        QVERIFY(user.pages.click(QStringLiteral("submitTicketButton")));
        QTRY_COMPARE_WITH_TIMEOUT(user.app()->router()->location(), QStringLiteral("/app/support"), 15000);

        TicketsScreenController* inbox = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (inbox = user.view.rootObject()->findChild<TicketsScreenController*>()) && !inbox->loading(), 10000);
        QTRY_VERIFY(
            !inbox->tickets().isEmpty() && inbox->tickets().first().title == QStringLiteral("Badges print cut off"));
        const QString id = inbox->tickets().first().id;
        const Ticket created = test::await(user.api()->getTicket(id));
        QCOMPARE(created.attachments.size(), 2);

        inbox->select(id);
        TicketChatController* chat = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (chat = user.view.rootObject()->findChild<TicketChatController*>()) && chat->hasTicket(), 10000);
        chat->setComposerText(QStringLiteral("It started after the update."));
        chat->send();
        QTRY_VERIFY_WITH_TIMEOUT(rowWith(chat, QStringLiteral("It started after the update."))
                && rowWith(chat, QStringLiteral("It started after the update."))->kind == ChatRowView::Kind::Message,
            10000);
        QVERIFY(!rowWith(chat, QStringLiteral("It started after the update."))->read);

        test::RoutedClient admin(server.baseUrl(), true);
        QVERIFY(admin.signIn(accounts[QStringLiteral("admin")]));
        test::await(admin.api()->sendTypingIndicator(id, true));
        QTRY_VERIFY_WITH_TIMEOUT(chat->otherTyping(), 10000);
        QCOMPARE(chat->indicatorText(), QStringLiteral("Typing..."));
        QVERIFY(shots(user, QStringLiteral("ticket-flow-typing")));

        test::await(admin.api()->postTicketMessage(id, QStringLiteral("Thanks, we are replacing the roll now.")));
        QTRY_VERIFY_WITH_TIMEOUT(rowWith(chat, QStringLiteral("Thanks, we are replacing the roll now.")), 10000);

        // The administrator reads the user's message: its receipt reaches the user.
        const Ticket seen = test::await(admin.api()->getTicket(id));
        QStringList unread;
        for (const TicketMessage& m : seen.messages) {
            if (m.author.id != seen.assignedTo.value_or(User()).id && !m.readAt)
                unread << m.id;
        }
        QVERIFY(!unread.isEmpty());
        test::await(admin.api()->markTicketMessagesRead(id, unread));
        QTRY_VERIFY_WITH_TIMEOUT(rowWith(chat, QStringLiteral("It started after the update."))->read, 10000);
        QVERIFY(shots(user, QStringLiteral("ticket-flow-answered")));

        test::await(admin.api()->updateTicketStatus(id, TicketStatus::RESOLVED));
        QTRY_VERIFY_WITH_TIMEOUT(chat->archived(), 10000);
        QVERIFY(shots(user, QStringLiteral("ticket-flow-resolved")));
    }
};

NIMBREL_TEST_MAIN(TestTicketFlow)
#include "tst_ticket_flow.moc"
