// Opening remote documents against a small HTTP responder on loopback: the
// file is written under a safe name and handed to the opener; failures and
// program files end in the error dialog.

#include "platform/platform_registry.h"
#include "platform/url_opener.h"
#include "providers/theme_data.h"
#include "screenshot.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/document_opener.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkCookie>
#include <QtNetwork/QNetworkCookieJar>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// Answers GET requests from a table of paths; records what it was asked.
class HttpResponder : public QObject {
public:
    // An entry without a status counts as 200. The status goes straight into the response line, so
    // a test can serve any code along with any body.
    struct Answer {
        int status = 200;
        QByteArray body;
    };

    HttpResponder()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection in one go, so that none is left behind when several
            // have come in by the time the slot runs.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        });
        // Port 0 lets the system choose a free port, so parallel test runs do not collide; url()
        // asks the server for the number it got.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url(const QString& path) const
    {
        // The path has to be filled in last. It may hold escapes such as "%2F" or "%5C", which a
        // further arg() call would take for place markers and replace.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // The key is the request target exactly as it is sent, with query and percent escapes. A
    // second answer for the same target replaces the first.
    void answer(const QByteArray& target, Answer a) { m_answers.insert(target, std::move(a)); }
    // While held, requests are recorded but not answered until release().
    void hold() { m_held = true; }
    // Answers what came in while held, in order of arrival, and lets later requests be answered at
    // once.
    void release()
    {
        m_held = false;
        // The list is moved out before the loop, which leaves m_waiting empty for the next hold()
        // and keeps the loop independent of the member. A socket deleted in the meantime shows up
        // as a null pointer and is passed over.
        const auto waiting = std::exchange(m_waiting, {});
        for (const auto& [socket, target] : waiting)
            if (socket)
                reply(socket, target);
    }

    QList<QByteArray> requests; // the request heads as received
    // Runs after the request head is recorded and before it is answered or queued, so a test can
    // look at the client's state in the middle of a download. May be left empty.
    std::function<void()> onRequest;

private:
    // A request head can arrive in several pieces, so the bytes are gathered per socket and
    // nothing happens until the blank line that ends the head is there.
    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        requests << head;
        // The second word of the request line is the target: "GET /c.pdf HTTP/1.1" gives "/c.pdf".
        // With value() a line without blanks gives an empty target instead of an index out of
        // range, and reply() then looks that up like any other.
        const QByteArray target = head.split(' ').value(1);
        if (onRequest)
            onRequest();
        if (m_held)
            m_waiting.push_back({QPointer<QTcpSocket>(socket), target});
        else
            reply(socket, target);
    }

    void reply(QTcpSocket* socket, const QByteArray& target)
    {
        // A target without an entry gets a 404, so tests of a missing document can simply leave
        // the answer out, as dialogsDrawn() does with /gone.pdf.
        const Answer a = m_answers.value(target, Answer {404, QByteArrayLiteral("not here")});
        QByteArray response = "HTTP/1.1 " + QByteArray::number(a.status) + " Whatever\r\n";
        // The exact length tells the client when the body is complete, and "Connection: close"
        // announces the disconnect that follows, so every download uses a connection of its own.
        response += "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(a.body.size())
            + "\r\nConnection: close\r\n\r\n" + a.body;
        socket->write(response);
        // disconnectFromHost() first sends what is still in the write buffer and then closes; an
        // abort here could cut off a large body.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    bool m_held = false;
    // Held requests in order of arrival. The sockets are guarded pointers because a client may
    // give up, and its socket vanish, before release().
    std::vector<std::pair<QPointer<QTcpSocket>, QByteArray>> m_waiting;
};

// Records what it is asked to open instead of starting a desktop application.
class RecordingOpener : public platform::UrlOpener {
public:
    QString implementationName() const override { return QStringLiteral("recording"); }
    bool canOpen(const QUrl&) const override { return true; }
    bool open(const QUrl& url) override
    {
        // The address is recorded before the result is given, so a refused attempt shows up in
        // `opened` as well.
        opened << url;
        return succeed;
    }

    QList<QUrl> opened;
    // Set to false to play a system on which no application takes the file.
    bool succeed = true;
};

// Gives empty bytes both for a missing file and for an empty one. The comparisons here use bodies
// that are not empty, so a missing file cannot pass for a saved one.
QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Every case runs against a fresh responder, registry, network manager and folder, made in init()
// and torn down in cleanup(). Most cases go through open(), which drives one DocumentOpener to its
// end; those that must look at or destroy the controller during the download build it themselves.
class TestDocumentOpener : public QObject {
    Q_OBJECT

private:
    HttpResponder* m_http = nullptr;
    platform::PlatformRegistry* m_registry = nullptr;
    // Borrowed: the registry owns this object, so the pointer is valid only as long as m_registry
    // lives.
    RecordingOpener* m_opener = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    std::unique_ptr<QTemporaryDir> m_folder;

    // Opens `url` with a fresh controller and waits for the end.
    std::unique_ptr<DocumentOpener> open(const QUrl& url, const platform::PlatformRegistry* registry)
    {
        auto opener = std::make_unique<DocumentOpener>(registry, m_network);
        opener->setFolder(m_folder->path());
        // The spy is attached before the download starts, so the signal cannot slip by.
        QSignalSpy finished(opener.get(), &DocumentOpener::finished);
        opener->openDocument(url);
        // QVERIFY cannot be used in a function that returns a value, so a time-out is reported as
        // null and each caller checks the pointer first.
        if (!finished.wait(20000))
            return nullptr;
        return opener;
    }

private Q_SLOTS:
    void init()
    {
        m_http = new HttpResponder;
        m_registry = new platform::PlatformRegistry;
        auto opener = std::make_unique<RecordingOpener>();
        // The plain pointer has to be taken before the move, since `opener` is empty afterwards.
        m_opener = opener.get();
        m_registry->add(std::move(opener));
        m_network = new QNetworkAccessManager;
        m_folder = std::make_unique<QTemporaryDir>();
    }

    // Runs after each data row too, so recorded requests and opened files never carry over to the
    // next row. m_opener goes with the registry, and resetting the folder removes it from disk
    // with all that was saved in it.
    void cleanup()
    {
        delete m_http;
        delete m_registry;
        delete m_network;
        m_folder.reset();
    }

    // Status 200: the file lands in the folder under its safe name and goes to the opener.
    void downloadedAndOpened_data()
    {
        QTest::addColumn<QString>("path");
        // `served` is the target the responder must see. It equals `path` in these rows, which
        // also shows that the client sends the escapes unchanged: if "%5C" were altered on the
        // way, the lookup would miss and the answer be a 404.
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QString>("savedName");
        // The query is part of the request but not of the file name.
        QTest::newRow("pdf with query") << QStringLiteral("/files/report.pdf?x=1")
                                        << QByteArray("/files/report.pdf?x=1") << QStringLiteral("report.pdf");
        // "..%5C..%5Cescape.docx" is one path segment that decodes to "..\..\escape.docx". Only
        // the part after the last backslash may remain, on systems where the backslash is an
        // ordinary character as well.
        QTest::newRow("encoded traversal")
            << QStringLiteral("/files/..%5C..%5Cescape.docx") << QByteArray("/files/..%5C..%5Cescape.docx")
            << QStringLiteral("escape.docx");
        QTest::newRow("encoded blank") << QStringLiteral("/files/my%20report.pdf")
                                       << QByteArray("/files/my%20report.pdf") << QStringLiteral("my report.pdf");
        // The escaped slashes turn into real ones on decoding, so "../../passwd" has to be cut
        // down to "passwd" after decoding and not before.
        QTest::newRow("encoded slash") << QStringLiteral("/files/..%2F..%2Fpasswd")
                                       << QByteArray("/files/..%2F..%2Fpasswd") << QStringLiteral("passwd");
        // CON is a reserved device name on Windows even with an extension, hence the underscore in
        // front.
        QTest::newRow("device name") << QStringLiteral("/files/CON.png") << QByteArray("/files/CON.png")
                                     << QStringLiteral("_CON.png");
        // With no name to take from the address, a fixed one is used.
        QTest::newRow("nothing after the slash")
            << QStringLiteral("/files/") << QByteArray("/files/") << QStringLiteral("download");
    }
    void downloadedAndOpened()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, served);
        QFETCH(QString, savedName);
        // With over 70000 bytes the body is likely to arrive in several reads, so the content
        // check also covers putting the pieces together.
        const QByteArray body = QByteArrayLiteral("%PDF-1.4\n% a small document\n") + QByteArray(70000, 'x');
        m_http->answer(served, {200, body});

        const auto opener = open(m_http->url(path), m_registry);
        QVERIFY(opener);
        const QString saved = QDir(m_folder->path()).filePath(savedName);
        QCOMPARE(fileContent(saved), body);
        // Hidden files are listed too, so a leftover partial or temporary file would make this
        // fail.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList {savedName});
        QCOMPARE(opener->lastSavedPath(), saved);
        // The opener gets the address of the saved file, not the remote one, and gets it exactly
        // once.
        QCOMPARE(m_opener->opened, QList<QUrl> {QUrl::fromLocalFile(saved)});
        QVERIFY(!opener->errorShown());
        QVERIFY(!opener->downloading());
    }

    // Failures end in the error dialog with the exact text; nothing is opened.
    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("404") << 404
                             << QStringLiteral("Failed to open document: Exception: Failed to download file: 404");
        QTest::newRow("500") << 500
                             << QStringLiteral("Failed to open document: Exception: Failed to download file: 500");
        // 204 is a success code in HTTP, yet the expected outcome is the same as for 404 and 500:
        // an answer without a document counts as a failure.
        QTest::newRow("204") << 204
                             << QStringLiteral("Failed to open document: Exception: Failed to download file: 204");
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        m_http->answer("/files/doc.pdf", {status, QByteArrayLiteral("nope")});
        const auto opener = open(m_http->url(QStringLiteral("/files/doc.pdf")), m_registry);
        QVERIFY(opener);
        QVERIFY(opener->errorShown());
        QCOMPARE(opener->errorTitle(), QStringLiteral("Error"));
        QCOMPARE(opener->errorMessage(), message);
        QCOMPARE(opener->errorButtonText(), QStringLiteral("OK"));
        QVERIFY(!opener->downloading());
        QVERIFY(m_opener->opened.isEmpty());
        // The body of the failed answer, "nope", must not end up on disk.
        QVERIFY(QDir(m_folder->path()).isEmpty());

        // Attached only after the failure, so the count of one below belongs to dismissError()
        // alone.
        QSignalSpy changed(opener.get(), &DocumentOpener::errorChanged);
        opener->dismissError();
        QVERIFY(!opener->errorShown());
        QCOMPARE(changed.count(), 1);
    }

    void noServer()
    {
        // Listening for a moment yields a port that was free just now; once it is closed again, a
        // connection to it is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        const auto opener = open(QUrl(QStringLiteral("http://127.0.0.1:%1/files/a.pdf").arg(port)), m_registry);
        QVERIFY(opener);
        QVERIFY(opener->errorShown());
        QVERIFY2(opener->errorMessage().startsWith(QLatin1String("Failed to open document: ")),
            qPrintable(opener->errorMessage()));
        // What follows the prefix comes from the failed connection and is not pinned down, so the
        // test only asks that there is some text.
        QVERIFY(opener->errorMessage().size() > QStringLiteral("Failed to open document: ").size());
        QVERIFY(m_opener->opened.isEmpty());
    }

    // Program and script files are saved but never handed to the system.
    void programsAreNotOpened_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("savedName");
        // The explicit length is needed because the bytes contain a zero, at which the plain
        // constructor would stop.
        QTest::newRow("exe") << QStringLiteral("/files/setup.exe") << QByteArray("MZ\x90\x00\x03", 5)
                             << QStringLiteral("setup.exe");
        QTest::newRow("pdf then exe") << QStringLiteral("/files/invoice.pdf.exe") << QByteArray("MZ")
                                      << QStringLiteral("invoice.pdf.exe");
        // The dot at the end is dropped from the saved name, and the file must then be judged as
        // the "run.bat" it has become.
        QTest::newRow("trailing dot") << QStringLiteral("/files/run.bat.") << QByteArray("@echo off")
                                      << QStringLiteral("run.bat");
        QTest::newRow("shell script") << QStringLiteral("/files/install.sh") << QByteArray("#!/bin/sh\necho hi\n")
                                      << QStringLiteral("install.sh");
        QTest::newRow("desktop entry") << QStringLiteral("/files/app.desktop")
                                       << QByteArray("[Desktop Entry]\nExec=x\n") << QStringLiteral("app.desktop");
        // Here the name looks harmless and only the "#!" at the start of the content gives the
        // script away, so a check of the extension alone would fail this row.
        QTest::newRow("script under a text name")
            << QStringLiteral("/files/notes.txt") << QByteArray("#!/bin/sh\nrm -rf ~\n") << QStringLiteral("notes.txt");
        // Neither name nor extension says anything here, so the content has to decide. The literal
        // is split after "\x7f" because the E of "ELF" is a hex digit and would be read as part of
        // the escape. The length of 20 keeps the zero bytes.
        QTest::newRow("program without extension")
            << QStringLiteral("/files/tool")
            << QByteArray("\x7f"
                          "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x3e\x00",
                   20)
            << QStringLiteral("tool");
    }
    void programsAreNotOpened()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, savedName);
        // The paths in this table need no escaping, so the path itself serves as the request
        // target.
        m_http->answer(path.toUtf8(), {200, body});
        const auto opener = open(m_http->url(path), m_registry);
        QVERIFY(opener);
        const QString saved = QDir(m_folder->path()).filePath(savedName);
        QCOMPARE(fileContent(saved), body); // kept
        QVERIFY(m_opener->opened.isEmpty());
        QVERIFY(opener->errorShown());
        QVERIFY2(opener->errorMessage().contains(QLatin1String("not opened")), qPrintable(opener->errorMessage()));
        // The message names the file, so that the user can find what was saved but not opened.
        QVERIFY(opener->errorMessage().contains(savedName));
    }

    void openerFailures_data()
    {
        QTest::addColumn<bool>("withOpener");
        QTest::addColumn<QString>("message");
        QTest::newRow("opener refuses") << true << QStringLiteral("No application could open \"a.pdf\".");
        QTest::newRow("no opener registered")
            << false << QStringLiteral("Opening files is not available on this system.");
    }
    void openerFailures()
    {
        QFETCH(bool, withOpener);
        QFETCH(QString, message);
        // Matters only in the row with the registered opener; the other row uses a registry that
        // does not contain it.
        m_opener->succeed = false;
        m_http->answer("/a.pdf", {200, QByteArrayLiteral("%PDF-1.4\n")});
        // A second registry in which the facility is reserved but no opener is added, for the row
        // where opening is not available at all.
        platform::PlatformRegistry reserved;
        reserved.reserve(platform::Facility::UrlOpening);
        const auto opener = open(m_http->url(QStringLiteral("/a.pdf")), withOpener ? m_registry : &reserved);
        QVERIFY(opener);
        // The whole text is compared: unlike a failed download, these two cases carry no "Failed
        // to open document" prefix.
        QCOMPARE(opener->errorMessage(), message);
        QVERIFY(opener->errorShown());
        // The download itself succeeded, so the file stays even though nothing opened it.
        QVERIFY(QFile::exists(QDir(m_folder->path()).filePath(QStringLiteral("a.pdf"))));
    }

    // The progress dialog is up while the download runs, and only for a shown screen.
    void progressDialog_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("screen shown") << true;
        QTest::newRow("screen gone") << false;
    }
    void progressDialog()
    {
        QFETCH(bool, shown);
        m_http->answer("/b.pdf", {200, QByteArrayLiteral("%PDF-1.4\n")});
        // Built here and not through open(), because the shown state has to be set, and the change
        // signal watched, before the download starts.
        DocumentOpener opener(m_registry, m_network);
        opener.setFolder(m_folder->path());
        opener.setShown(shown);
        QCOMPARE(opener.progressText(), QStringLiteral("Downloading document..."));
        bool downloadingDuringRequest = false;
        // Takes the sample when the request reaches the responder, which is surely after the start
        // and before the end of the download. The lambda refers to locals of this function, and
        // the wait below keeps them alive until the request is through.
        m_http->onRequest = [&] { downloadingDuringRequest = opener.downloading(); };
        QSignalSpy downloadingChanged(&opener, &DocumentOpener::downloadingChanged);
        QSignalSpy finished(&opener, &DocumentOpener::finished);
        opener.openDocument(m_http->url(QStringLiteral("/b.pdf")));
        QVERIFY(finished.wait(20000));
        QCOMPARE(downloadingDuringRequest, shown);
        // A shown screen sees two changes, on at the start and off at the end. Without one,
        // downloading() stays false throughout and no change is signalled.
        QCOMPARE(downloadingChanged.count(), shown ? 2 : 0);
        QVERIFY(!opener.downloading());
        // Being hidden only suppresses the progress state; the document is opened in both rows.
        QCOMPARE(m_opener->opened.size(), 1);
    }

    // The session cookie of the client's own network access never goes out.
    void plainRequestWithoutCookies()
    {
        auto* jar = new QNetworkCookieJar;
        QNetworkCookie cookie(QByteArrayLiteral("session"), QByteArrayLiteral("secret"));
        cookie.setDomain(QStringLiteral("127.0.0.1"));
        cookie.setPath(QStringLiteral("/"));
        QVERIFY(jar->setCookiesFromUrl({cookie}, m_http->url(QStringLiteral("/"))));
        // The network manager takes ownership of the jar, so it is not deleted here.
        m_network->setCookieJar(jar);
        // Makes sure that the jar would offer the cookie for this very address. Otherwise the
        // missing header below would prove nothing.
        QVERIFY(!jar->cookiesForUrl(m_http->url(QStringLiteral("/c.pdf"))).isEmpty());

        m_http->answer("/c.pdf", {200, QByteArrayLiteral("%PDF-1.4\n")});
        const auto opener = open(m_http->url(QStringLiteral("/c.pdf")), m_registry);
        QVERIFY(opener);
        QCOMPARE(m_http->requests.size(), 1);
        const QByteArray head = m_http->requests.first();
        QVERIFY(head.startsWith("GET /c.pdf HTTP/1.1"));
        // Header names are not case sensitive, hence toLower(). The line break in front pins the
        // match to the start of a header line.
        QVERIFY2(!head.toLower().contains("\r\ncookie:"), head.constData());
        QCOMPARE(m_opener->opened.size(), 1);
    }

    // The dialogs as a screen shows them, in both themes.
    void dialogsDrawn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void dialogsDrawn()
    {
        QFETCH(bool, dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        test::TestRoot root(test::TestRoot::Options {dark, 11200, {}});
        QQuickView view;
        view.resize(640, 420);
        view.setColor(dark ? ThemeData::dark().pageBackground : ThemeData::light().pageBackground);
        root.attach(view);
        QQmlComponent component(view.engine());
        // The page is written inline to pair a controller with its dialogs as a screen would. The
        // alias makes the inner object reachable from C++ through property("opener").
        component.setData("import QtQuick\nimport Nimbrel.App\n"
                          "Item { anchors.fill: parent\n"
                          "  property alias opener: opener\n"
                          "  DocumentOpener { id: opener }\n"
                          "  DocumentOpenerDialogs { anchors.fill: parent; opener: opener }\n"
                          "}\n",
            QUrl());
        // The pointer owns the page, and being declared after the view and the root it is
        // destroyed before them. setParentItem() below only places the page in the scene and does
        // not pass on ownership.
        std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(page, qPrintable(component.errorString()));
        page->setParentItem(view.contentItem());
        auto* opener = page->property("opener").value<DocumentOpener*>();
        QVERIFY(opener);
        opener->setFolder(m_folder->path());
        QObject* progress = page->findChild<QObject*>(QStringLiteral("documentProgressDialog"));
        QObject* error = page->findChild<QObject*>(QStringLiteral("documentErrorDialog"));
        QVERIFY(progress && error);

        // Holding the answer keeps the download running for as long as the progress dialog is
        // checked and drawn; otherwise it could be gone before the screenshot.
        m_http->hold();
        QSignalSpy finished(opener, &DocumentOpener::finished);
        // No answer is stored for this target, so release() leads to the 404 that the error dialog
        // then reports.
        opener->openDocument(m_http->url(QStringLiteral("/gone.pdf")));
        QTRY_COMPARE(m_http->requests.size(), 1);
        QTRY_VERIFY(progress->property("opened").toBool());
        // The two dialogs must not be up together: the error one appears only once the download
        // has ended.
        QVERIFY(!error->property("visible").toBool());
        QVERIFY(test::saveScreenshot(
            view, QStringLiteral(NIMBREL_SCREENSHOT_DIR "/document-progress-") + theme + QStringLiteral(".png"), 300));

        m_http->release();
        QVERIFY(finished.wait(20000));
        QTRY_VERIFY(!progress->property("visible").toBool());
        QTRY_VERIFY(error->property("opened").toBool());
        auto* message = page->findChild<QQuickItem*>(QStringLiteral("documentErrorMessage"));
        QVERIFY(message);
        QCOMPARE(message->property("text").toString(),
            QStringLiteral("Failed to open document: Exception: Failed to download file: 404"));
        QCOMPARE(error->property("title").toString(), QStringLiteral("Error"));
        QVERIFY(test::saveScreenshot(
            view, QStringLiteral(NIMBREL_SCREENSHOT_DIR "/document-error-") + theme + QStringLiteral(".png"), 300));

        auto* ok = page->findChild<QQuickItem*>(QStringLiteral("documentErrorOk"));
        QVERIFY(ok);
        // The click is sent to the window, so the middle of the button is converted from the
        // button's own coordinates to those of the scene.
        const QPointF centre = ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        // Checks both sides of the dismissal: the click has to clear the error in the controller,
        // and the dialog has to follow.
        QTRY_VERIFY(!opener->errorShown());
        QTRY_VERIFY(!error->property("visible").toBool());
    }

    // The screen (and its controller) goes away while the download runs.
    void controllerGoneDuringDownload()
    {
        m_http->answer("/slow.pdf", {200, QByteArrayLiteral("%PDF-1.4\n")});
        m_http->hold();
        // Held by a pointer so that it can be destroyed in the middle of the download.
        auto opener = std::make_unique<DocumentOpener>(m_registry, m_network);
        opener->setFolder(m_folder->path());
        opener->openDocument(m_http->url(QStringLiteral("/slow.pdf")));
        // Waits until the request has arrived. Destroying the controller earlier might test a
        // download that never started.
        QTRY_COMPARE(m_http->requests.size(), 1);
        // The controller goes before the answer is released, so the data can only come in after
        // its end. The network manager outlives it, which is why a forgotten reply would still be
        // found among its children.
        opener.reset();
        m_http->release();
        // The answer arrives for nobody: the reply is let go, nothing is written or opened.
        QTRY_VERIFY(m_network->findChildren<QNetworkReply*>().isEmpty());
        QVERIFY(m_opener->opened.isEmpty());
        QVERIFY(QDir(m_folder->path()).isEmpty());
    }
};

NIMBREL_TEST_MAIN(TestDocumentOpener)
#include "tst_document_opener.moc"
