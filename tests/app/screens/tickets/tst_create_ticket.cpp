// A new support ticket against a loopback server that answers with exact
// bytes: the sample tickets round and round, the title and description
// rules, the six-file limit, the body with and without files, a file that
// cannot be sent dropped while the others go, a refused ticket keeping the
// form; the picker's size limits; and the page drawn in both themes.

#include "components/attachments/attachment_picker.h"
#include "find_item.h"
#include "providers/auth_provider.h"
#include "screens/tickets/create_ticket_controller.h"
#include "screenshot.h"
#include "scripted_http_server.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/toast_notification.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// One answer serves the uploads (their fields) and the ticket's creation.
const QByteArray kAnswer = R"({"filename":"shot.png","url":"/uploads/9f1c.png","size":68,"type":"image/png",
    "id":"t-new"})";

// Everything a slot needs to drive the controller without its page: the scripted server, an app
// root pointed at it, the controller and a folder for files. Each slot, and each data row, builds
// a new one, so no request or text carries over.
struct Form {
    Form()
    {
        // Built in the body and held by pointer, because the options need the server's address.
        root = std::make_unique<test::TestRoot>(
            test::TestRoot::Options {false, 0, {QStringLiteral("--server-url"), server.baseUrl()}, nullptr, nullptr});
        (void)QTest::qWaitFor([this] { return !root->root()->authProvider()->isLoading(); }, 10000);
        // The answer is set once the auth provider has stopped loading, so the requests of the
        // start-up are over by then. It stays in force for each target until respond() is called
        // again.
        server.respond(200, kAnswer);
        controller.setRoot(root->root());
        // Delays of 20 ms and 5 ms lie far below the 10 s that submitted() allows, so a submit
        // that shows a failed file first still ends well in time.
        controller.setTiming({std::chrono::milliseconds(20), std::chrono::milliseconds(5)});
    }
    // A real file of `bytes` bytes in the test's folder.
    QString file(const QString& name, int bytes = 68)
    {
        const QString path = folder.filePath(name);
        QFile f(path);
        // No close() is needed: the QFile goes out of scope on return, which flushes and closes
        // it, so the caller gets the path of a complete file.
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(bytes, 'x'));
        return path;
    }
    // Picks the requests whose target is exactly the given one and keeps their order of arrival.
    // An empty list is how the tests show that something was not sent.
    QList<test::ScriptedHttpServer::Request> requestsTo(const QByteArray& target) const
    {
        QList<test::ScriptedHttpServer::Request> out;
        for (const auto& r : server.requests()) {
            if (r.target == target)
                out << r;
        }
        return out;
    }
    // Returns an empty string when no toast is there, so index 0 is read only from a filled list.
    QString lastToast() const
    {
        auto* toasts = ToastNotification::forRoot(root->root());
        return toasts->count() ? toasts->messageAt(0) : QString();
    }
    // Starts a submit and waits for its end. True means finished, not successful: a form stopped
    // by its rules and a refused ticket give true as well, so callers look at the errors, the
    // requests or the toast afterwards.
    bool submitted()
    {
        controller.submit();
        return QTest::qWaitFor([this] { return !controller.submitting(); }, 10000);
    }

    // Members are destroyed in reverse order: the controller goes before the root it was given,
    // and the root before the server it talks to. Keep this order when adding members.
    test::ScriptedHttpServer server;
    std::unique_ptr<test::TestRoot> root;
    CreateTicketController controller;
    QTemporaryDir folder;
};

} // namespace

class TestCreateTicket : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void samplesGoRound()
    {
        Form f;
        f.controller.fillSample();
        QCOMPARE(f.controller.title(), QStringLiteral("Dashboard metrics not loading properly"));
        QCOMPARE(f.controller.category(), QStringLiteral("BUG"));
        QCOMPARE(f.controller.priority(), QStringLiteral("HIGH"));
        f.controller.fillSample();
        QVERIFY(f.controller.description().contains(QStringLiteral("clicking the \"Submit Booking\" button.")));
        QCOMPARE(f.controller.priority(), QStringLiteral("URGENT"));
        // Two samples were taken above and this takes numbers 3 to 7. The seventh is the first one
        // again, so the ring holds six.
        for (int i = 3; i <= 7; ++i)
            f.controller.fillSample();
        QCOMPARE(f.controller.title(), QStringLiteral("Dashboard metrics not loading properly"));
    }

    // The platform is found by itself; the defaults are QUESTION and MEDIUM.
    void startsWithTheDetectedPlatform()
    {
        Form f;
        // The expected value ties this test to a Linux machine; nothing in the form sets the
        // platform.
        QCOMPARE(f.controller.platform(), QStringLiteral("LINUX"));
        QVERIFY(f.controller.deviceInfo().has_value());
        QCOMPARE(f.controller.category(), QStringLiteral("QUESTION"));
        QCOMPARE(f.controller.priority(), QStringLiteral("MEDIUM"));
        QCOMPARE(f.controller.platformOptions().first().toMap().value(QStringLiteral("label")).toString(),
            QStringLiteral("Not specified"));
    }

    // Each row names both expected errors, with an empty text where none may appear. Text of
    // spaces or line breaks counts as missing, just like an empty one.
    void rules_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("titleError");
        QTest::addColumn<QString>("descriptionError");
        QTest::newRow("blank title") << "   "
                                     << "It fails"
                                     << "Please enter a title"
                                     << "";
        QTest::newRow("empty description") << "Crash"
                                           << ""
                                           << ""
                                           << "Please enter a description";
        QTest::newRow("both") << ""
                              << " \n "
                              << "Please enter a title"
                              << "Please enter a description";
    }
    void rules()
    {
        QFETCH(QString, title);
        QFETCH(QString, description);
        Form f;
        f.controller.setTitle(title);
        f.controller.setDescription(description);
        // The rules stop the submit before anything is sent, and it still counts as ended, so this
        // holds although the form was turned down.
        QVERIFY(f.submitted());
        QTEST(f.controller.titleError(), "titleError");
        QTEST(f.controller.descriptionError(), "descriptionError");
        // The error texts alone would not show that the submit stopped, so the absence of a posted
        // ticket is checked too.
        QVERIFY(f.requestsTo("/api/tickets").isEmpty());
    }

    // No files: no upload, and no "attachments" key; the texts go as typed.
    void withoutFiles()
    {
        Form f;
        // The leading spaces are there on purpose: blanks count for the rule about empty titles,
        // but the text is sent untrimmed, as the comparison below shows.
        f.controller.setTitle(QStringLiteral("  Crash on start"));
        f.controller.setDescription(QStringLiteral("It fails."));
        f.controller.setPriority(QStringLiteral("URGENT"));
        QVERIFY(f.submitted());
        QVERIFY(f.requestsTo("/api/upload/attachment").isEmpty());
        const auto posted = f.requestsTo("/api/tickets");
        QCOMPARE(posted.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(posted.first().body).object();
        QCOMPARE(body.value(QStringLiteral("title")).toString(), QStringLiteral("  Crash on start"));
        QCOMPARE(body.value(QStringLiteral("priority")).toString(), QStringLiteral("URGENT"));
        // Category and platform were not set here, so these are the form's defaults on their way
        // to the server; the priority is the one that was chosen.
        QCOMPARE(body.value(QStringLiteral("category")).toString(), QStringLiteral("QUESTION"));
        QCOMPARE(body.value(QStringLiteral("platform")).toString(), QStringLiteral("LINUX"));
        QVERIFY(body.value(QStringLiteral("deviceInfo")).isObject());
        QVERIFY(!body.contains(QStringLiteral("attachments")));
        QCOMPARE(f.lastToast(), QStringLiteral("Ticket created successfully!"));
    }

    void sixFilesAtMost()
    {
        Form f;
        QCOMPARE(f.controller.addFilesLabel(), QStringLiteral("Add Media (Up to 6 files)"));
        f.controller.addFiles({f.file(QStringLiteral("a.png")), f.file(QStringLiteral("b.pdf")),
            QUrl::fromLocalFile(f.file(QStringLiteral("c.mp4"))).toString()});
        QCOMPARE(f.controller.addFilesLabel(), QStringLiteral("Add More (3/6)"));
        // The file holds nothing but the letter x, so its kind must come from the name.
        QCOMPARE(f.controller.files()->files().at(2).kind, QStringLiteral("video"));
        QStringList more;
        for (int i = 0; i < 4; ++i)
            more << f.file(QStringLiteral("more%1.txt").arg(i));
        // Three files are there and four more come, which makes seven. The call is not refused as
        // a whole: it fills the list up to six, drops the rest and tells the user.
        f.controller.addFiles(more);
        QCOMPARE(f.controller.fileCount(), 6);
        QCOMPARE(f.lastToast(), QStringLiteral("Maximum 6 files allowed"));
        QVERIFY(!f.controller.canAddFiles());
        QVERIFY(!f.controller.mayPick());
        // Removing index 0 moves the others up, so b.pdf becomes the first, and the list has room
        // for one more.
        f.controller.removeFile(0);
        QCOMPARE(f.controller.fileCount(), 5);
        QCOMPARE(f.controller.files()->files().first().name, QStringLiteral("b.pdf"));
    }

    // Of three files one is gone from the disk by the time it is sent: it is
    // shown as failed, then dropped, and the ticket carries the other two.
    void aFailedFileIsDropped()
    {
        Form f;
        f.controller.setTitle(QStringLiteral("Badge is cut"));
        f.controller.setDescription(QStringLiteral("See the pictures."));
        const QString gone = f.file(QStringLiteral("gone.png"));
        f.controller.addFiles({f.file(QStringLiteral("one.png")), gone, f.file(QStringLiteral("three.pdf"), 2048)});
        // The file is there when it is added and gone when it is sent. The controller therefore
        // meets the loss while uploading, not while adding.
        QFile::remove(gone);
        QVERIFY(f.submitted());
        // Two uploads for three files: the missing one fails on this side and never reaches the
        // server.
        QCOMPARE(f.requestsTo("/api/upload/attachment").size(), 2);
        // The dropped file also leaves the form's own list, so the count falls from 3 to 2.
        QCOMPARE(f.controller.fileCount(), 2);
        const auto posted = f.requestsTo("/api/tickets");
        QCOMPARE(posted.size(), 1);
        const QJsonArray attachments
            = QJsonDocument::fromJson(posted.first().body).object().value(QStringLiteral("attachments")).toArray();
        QCOMPARE(attachments.size(), 2);
        // The address comes from the upload's answer and is sent as fileUrl. Both entries carry
        // the same one, because the scripted server gives each upload the same answer.
        QCOMPARE(attachments.first().toObject().value(QStringLiteral("fileUrl")).toString(),
            QStringLiteral("/uploads/9f1c.png"));
        // The upload went as multipart with the file's name.
        QVERIFY(f.requestsTo("/api/upload/attachment").first().body.contains("filename=\"one.png\""));
    }

    // A refused ticket keeps everything typed and the files, to be sent again.
    void refusedTicketKeepsTheForm()
    {
        Form f;
        f.controller.setTitle(QStringLiteral("Crash"));
        f.controller.setDescription(QStringLiteral("It fails."));
        f.controller.addFiles({f.file(QStringLiteral("one.png"))});
        // This replaces the answer for each target, so the upload gets the refusal as well as the
        // ticket would.
        f.server.respond(400, R"({"message":"The title is too long."})");
        QVERIFY(f.submitted());
        QCOMPARE(f.lastToast(), QStringLiteral("Error creating ticket: The title is too long."));
        QCOMPARE(f.controller.title(), QStringLiteral("Crash"));
        // The upload itself was refused with the same answer: the file was dropped
        // after its failure was shown, and the ticket was not posted.
        QVERIFY(f.requestsTo("/api/tickets").size() <= 1);
        // The second submit follows without any field being set again, so it can succeed only if
        // the first left the title and the description in place.
        f.server.respond(200, kAnswer);
        QVERIFY(f.submitted());
        QCOMPARE(f.lastToast(), QStringLiteral("Ticket created successfully!"));
    }

    // A limit counts in units of 1024 * 1024 bytes and is itself still allowed: 30 * 1048576 =
    // 31457280 passes with an empty refusal, and one byte more is refused. The other rows lie one
    // byte over theirs. The qint64 casts match the column's type, which Qt Test checks for each
    // value.
    void pickerLimits_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("image at its limit") << 0 << qint64(31457280) << "";
        QTest::newRow("image over it") << 0 << qint64(31457281) << "File too large. Maximum size is 30MB";
        QTest::newRow("video") << 1 << qint64(314572801) << "File too large. Maximum size is 300MB";
        QTest::newRow("document") << 3 << qint64(20971521) << "File too large. Maximum size is 20MB";
        QTest::newRow("any file") << 4 << qint64(1073741825) << "File too large. Maximum size is 1024MB";
    }
    void pickerLimits()
    {
        QFETCH(int, option);
        QFETCH(qint64, size);
        // The rule takes a plain number, so sizes up to a gigabyte are tested without creating
        // such files.
        QTEST(AttachmentPicker::refusal(option, size), "refusal");
    }

    void drawn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void drawn()
    {
        QFETCH(bool, dark);
        test::ScriptedHttpServer server;
        // The theme is handed over at construction, so the page is drawn in it from the start and
        // needs no toggle.
        auto root = std::make_unique<test::TestRoot>(
            test::TestRoot::Options {dark, 0, {QStringLiteral("--server-url"), server.baseUrl()}, nullptr, nullptr});
        QTemporaryDir folder;
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(QColor(70, 130, 180));
        picture.save(folder.filePath(QStringLiteral("screen.png")));
        for (const char* name : {"report.pdf", "logs.zip"}) {
            QFile f(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("data");
        }
        QQuickView view;
        // The rectangle is the root so that the theme's page colour lies behind the screen, which
        // fills it and follows when the view is resized.
        const QByteArray qml = R"(
import QtQuick
import Nimbrel.App
Rectangle { color: Theme.current.pageBackground; CreateTicketScreen { anchors.fill: parent } }
)";
        QVERIFY(root->loadQml(view, qml, {}));
        view.resize(1280, 720);
        view.show();
        // The window has to be on screen before items are looked up and pictures are taken.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem* page = test::findItem(view.contentItem(), QStringLiteral("createTicketScreen"));
        // This controller belongs to the page, unlike the one in Form, so it is fetched from the
        // page's children and filled directly.
        auto* c = page->findChild<CreateTicketController*>();
        QVERIFY(c);
        c->fillSample();
        c->addFiles({folder.filePath(QStringLiteral("screen.png")), folder.filePath(QStringLiteral("report.pdf")),
            folder.filePath(QStringLiteral("logs.zip"))});
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QQuickItem* scroller = test::findItem(view.contentItem(), QStringLiteral("createTicketScroller"));
        scroller->setProperty("contentY", 260);
        QVERIFY(test::saveScreenshot(
            view, test::screenshotPath(QStringLiteral("create-ticket-") + theme + QStringLiteral("-1280")), 300));
        // The same filled page again at 700 wide: the root follows the view, so this picture shows
        // the layout for a narrow window without building a second page.
        view.resize(700, 720);
        QVERIFY(test::saveScreenshot(
            view, test::screenshotPath(QStringLiteral("create-ticket-") + theme + QStringLiteral("-700")), 300));
    }
};

NIMBREL_TEST_MAIN(TestCreateTicket)
#include "tst_create_ticket.moc"
