// The ticket operations of ApiService against a loopback server that answers
// with exact bytes and records each request (method, path with its query,
// body), and the attachment upload streamed from a file to a receiver that
// counts and checks the bytes without keeping them.

#include "await.h"
#include "models/ticket.h"
#include "scripted_client.h"
#include "scripted_http_server.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/attachment_upload.h"
#include "services/preference_store.h"
#include "services/token_storage.h"
#include "test_main.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>

#include <functional>

using namespace nimbrel;
using test::ScriptedHttpServer;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

const QByteArray kTicketUser = R"({"id":"u1","email":"ana@zelvan.test","name":"Ana","role":"USER",)"
                               R"("createdAt":"2026-01-05T09:00:00.000Z"})";

QByteArray ticketAnswer(const QByteArray& id, const QByteArray& status = "OPEN")
{
    return R"({"id":")" + id + R"(","title":"Crash","description":"On start","status":")" + status
        + R"(","priority":"HIGH","category":"BUG","createdBy":)" + kTicketUser
        + R"(,"messages":[{"id":"m1","content":"Hi","ticketId":")" + id + R"(","author":)" + kTicketUser
        + R"(,"createdAt":"2026-03-01T10:00:00Z","updatedAt":"2026-03-01T10:00:00Z"}],)"
          R"("createdAt":"2026-03-01T09:59:00Z","updatedAt":"2026-03-01T10:00:00Z"})";
}

QString idsOf(const QList<Ticket>& tickets)
{
    QStringList ids;
    for (const Ticket& t : tickets)
        ids << t.id + QLatin1Char('/') + t.statusName();
    return ids.join(QLatin1Char(','));
}

// Runs one operation by name; gives what the caller got, as text.
QString runTicketOp(ApiService& api, const QString& op)
{
    const QString id = QStringLiteral("t1");
    const QJsonObject file {{QStringLiteral("fileName"), QStringLiteral("a.png")},
        {QStringLiteral("fileUrl"), QStringLiteral("/uploads/x.png")}, {QStringLiteral("fileSize"), 10},
        {QStringLiteral("mimeType"), QStringLiteral("image/png")}};
    if (op == QLatin1String("list"))
        return idsOf(test::await(api.getTickets()));
    if (op == QLatin1String("search"))
        return idsOf(test::await(api.getTickets(QStringLiteral("café & crash/1?+#"))));
    if (op == QLatin1String("one"))
        return test::await(api.getTicket(id)).messages.value(0).content;
    if (op == QLatin1String("create")) {
        test::await(api.createTicket(ApiService::ticketCreationBody(
            QStringLiteral("Crash"), QStringLiteral("On start"), TicketCategory::BUG, TicketPriority::HIGH)));
        return {};
    }
    if (op == QLatin1String("create full")) {
        test::await(api.createTicket(ApiService::ticketCreationBody(QStringLiteral("Crash"), QStringLiteral("On start"),
            TicketCategory::QUESTION, TicketPriority::LOW, Platform::LINUX,
            QJsonObject {{QStringLiteral("platform"), QStringLiteral("LINUX")}}, {file})));
        return {};
    }
    if (op == QLatin1String("status"))
        return test::await(api.updateTicketStatus(id, TicketStatus::RESOLVED)).statusName();
    if (op == QLatin1String("message")) {
        test::await(api.postTicketMessage(id, QStringLiteral("Still broken")));
        return {};
    }
    if (op == QLatin1String("message with file")) {
        test::await(api.postTicketMessage(id, QString(), {file}));
        return {};
    }
    if (op == QLatin1String("read")) {
        test::await(api.markTicketMessagesRead(id, {QStringLiteral("m1"), QStringLiteral("m2")}));
        return {};
    }
    if (op == QLatin1String("typing")) {
        test::await(api.sendTypingIndicator(id, true));
        return {};
    }
    if (op == QLatin1String("recording")) {
        test::await(api.sendRecordingIndicator(id, false));
        return {};
    }
    qFatal("unknown operation %s", qPrintable(op));
}

// The exception's kind and text, or ("ok", what `read` gave).
std::pair<QString, QString> ticketOutcomeOf(const std::function<QString()>& read)
{
    try {
        return {QStringLiteral("ok"), read()};
    } catch (const UnauthorizedException& e) {
        return {QStringLiteral("unauthorized"), e.text()};
    } catch (const ApiException& e) {
        return {QStringLiteral("api"), e.text()};
    } catch (const RecordFormatException& e) {
        return {QStringLiteral("record"), e.text()};
    } catch (const UploadCancelledException& e) {
        return {QStringLiteral("cancelled"), e.text()};
    } catch (const FileTooLargeException& e) {
        return {QStringLiteral("too large"), e.text()};
    } catch (const TimeoutException& e) {
        return {QStringLiteral("timeout"), e.text()};
    } catch (const ClientException& e) {
        return {QStringLiteral("other"), e.text()};
    }
}

// Peak resident memory of this process so far (kB), from /proc.
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The byte at `offset` of the test files: a pattern that a shifted, dropped
// or repeated block would break.
char patternByte(qint64 offset)
{
    return static_cast<char>((offset * 131 + offset / 4096) % 251);
}

// Writes a file of `size` pattern bytes a block at a time; gives its SHA-256.
QByteArray writePatternFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < size;) {
        const qint64 n = std::min<qint64>(block.size(), size - written);
        for (qint64 i = 0; i < n; ++i)
            block[i] = patternByte(written + i);
        file.write(block.constData(), n);
        hash.addData(QByteArrayView(block.constData(), n));
        written += n;
    }
    return hash.result();
}

// A loopback HTTP receiver for one multipart upload at a time that keeps only
// what it checks: the request's head, the file part's headers, the count of
// body bytes and the SHA-256 of the file's bytes as they pass. It answers
// once the whole body is in, with `status` and `answer`.
class UploadReceiver : public QObject {
public:
    int status = 200;
    QByteArray answer = R"({"filename":"big.bin","url":"/uploads/r4nd0m.bin","size":26214400,)"
                        R"("type":"application/octet-stream"})";

    // What the last request brought.
    QByteArray head; // request line and headers
    QByteArray partHeaders;
    qint64 bodyBytes = 0;
    qint64 contentLength = -1;
    QByteArray fileHash;
    bool complete = false;
    int connections = 0;
    // Takes connections and then reads nothing, like a server that hangs.
    bool silent = false;
    // Stops reading once this many body bytes have come, until release(), so
    // that the sender is held back by the connection itself.
    qint64 holdAfter = -1;
    std::function<void()> held; // called once, when the hold begins
    bool closed = false; // the last connection was closed by the sender

    UploadReceiver()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                reset();
                if (silent)
                    continue;
                // Bounded, so that a receiver that falls behind holds the
                // sender back instead of buffering the body in this process,
                // whose peak memory the streaming test measures.
                socket->setReadBufferSize(holdAfter >= 0 ? 64 * 1024 : 1024 * 1024);
                m_socket = socket;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
                // Also emitted from the socket's destructor: no use of the pointer here.
                connect(socket, &QTcpSocket::disconnected, this, [this, number = connections] {
                    if (number == connections)
                        closed = true;
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Reads again, and takes in what waited.
    void release()
    {
        m_held = false;
        if (auto* socket = qobject_cast<QTcpSocket*>(m_socket.data()))
            onReadyRead(socket);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Receives on `thread` from now on.
    void moveAllToThread(QThread* thread)
    {
        moveToThread(thread);
        m_server.moveToThread(thread);
    }

private:
    void reset()
    {
        head.clear();
        partHeaders.clear();
        bodyBytes = 0;
        contentLength = -1;
        fileHash.clear();
        complete = false;
        closed = false;
        m_held = holdAfter >= 0;
        m_pending.clear();
        m_hash.reset();
        m_fileStart = -1;
        m_fileEnd = -1;
    }

    void onReadyRead(QTcpSocket* socket)
    {
        if (m_held && contentLength >= 0 && bodyBytes >= holdAfter)
            return;
        QByteArray data = socket->readAll();
        if (contentLength < 0) {
            m_pending += data;
            const qsizetype end = m_pending.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            head = m_pending.left(end);
            for (const QByteArray& line : head.split('\n')) {
                const QByteArray lower = line.trimmed().toLower();
                if (lower.startsWith("content-length:"))
                    contentLength = lower.mid(15).trimmed().toLongLong();
                if (lower.startsWith("content-type:") && lower.contains("boundary=")) {
                    QByteArray boundary = line.trimmed().mid(line.toLower().indexOf("boundary=") + 9);
                    boundary.replace('"', QByteArray());
                    m_tailSize = boundary.size() + 8; // "\r\n--" boundary "--\r\n"
                }
            }
            data = m_pending.mid(end + 4);
            m_pending.clear();
        }
        take(data);
        if (m_held && bodyBytes >= holdAfter && held)
            std::exchange(held, nullptr)();
        if (contentLength >= 0 && bodyBytes >= contentLength && !complete) {
            complete = true;
            fileHash = m_hash.result();
            socket->write("HTTP/1.1 " + QByteArray::number(status)
                + " Answered\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(answer.size())
                + "\r\nConnection: close\r\n\r\n" + answer);
            socket->disconnectFromHost();
        }
    }

    // Body bytes as they come: the part's headers are kept, the file's bytes hashed.
    void take(const QByteArray& data)
    {
        const qint64 from = bodyBytes;
        bodyBytes += data.size();
        if (m_fileStart < 0) {
            partHeaders += data.left(4096);
            const qsizetype end = partHeaders.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            m_fileStart = end + 4;
            m_fileEnd = contentLength - m_tailSize;
            partHeaders.truncate(end);
        }
        const qint64 start = std::max(from, m_fileStart);
        const qint64 stop = std::min(bodyBytes, m_fileEnd);
        if (stop > start)
            m_hash.addData(QByteArrayView(data.constData() + (start - from), stop - start));
    }

    QTcpServer m_server;
    QPointer<QObject> m_socket;
    bool m_held = false;
    QByteArray m_pending;
    QCryptographicHash m_hash {QCryptographicHash::Sha256};
    qint64 m_fileStart = -1;
    qint64 m_fileEnd = -1;
    qint64 m_tailSize = 0;
};

// An ApiService of its own, for a receiver.
struct UploadClient {
    explicit UploadClient(const QString& baseUrl)
        : api(baseUrl, &tokens)
    {
    }
    QTemporaryDir dir;
    PreferenceStore prefs {dir.filePath(QStringLiteral("prefs.ini"))};
    TokenStorage tokens {nullptr, &prefs};
    ApiService api;
};

} // namespace

class TestTicketApi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requests_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body"); // exact bytes; empty: no body
        QTest::addColumn<QString>("result");
        const QByteArray file
            = R"({"fileName":"a.png","fileSize":10,"fileUrl":"/uploads/x.png","mimeType":"image/png"})";
        QTest::newRow("list") << "list" << QByteArray("GET") << QByteArray("/api/tickets") << QByteArray()
                              << "t1/OPEN,t2/OPEN";
        QTest::newRow("search, encoded as a URL component")
            << "search" << QByteArray("GET") << QByteArray("/api/tickets?search=caf%C3%A9%20%26%20crash%2F1%3F%2B%23")
            << QByteArray() << "t1/OPEN,t2/OPEN";
        QTest::newRow("one ticket") << "one" << QByteArray("GET") << QByteArray("/api/tickets/t1") << QByteArray()
                                    << "Hi";
        QTest::newRow("create, only what was given")
            << "create" << QByteArray("POST") << QByteArray("/api/tickets")
            << QByteArray(R"({"category":"BUG","description":"On start","priority":"HIGH","title":"Crash"})") << "";
        QTest::newRow("create with platform, device and files")
            << "create full" << QByteArray("POST") << QByteArray("/api/tickets")
            << QByteArray(R"({"attachments":[)" + file
                   + R"(],"category":"QUESTION","description":"On start","deviceInfo":{"platform":"LINUX"},)"
                     R"("platform":"LINUX","priority":"LOW","title":"Crash"})")
            << "";
        QTest::newRow("change status") << "status" << QByteArray("PATCH") << QByteArray("/api/tickets/t1")
                                       << QByteArray(R"({"status":"RESOLVED"})") << "OPEN";
        QTest::newRow("post a message") << "message" << QByteArray("POST") << QByteArray("/api/tickets/t1/messages")
                                        << QByteArray(R"({"content":"Still broken"})") << "";
        QTest::newRow("post a file only")
            << "message with file" << QByteArray("POST") << QByteArray("/api/tickets/t1/messages")
            << QByteArray(R"({"attachments":[)" + file + R"(],"content":""})") << "";
        QTest::newRow("mark read") << "read" << QByteArray("POST") << QByteArray("/api/tickets/t1/read")
                                   << QByteArray(R"({"messageIds":["m1","m2"]})") << "";
        QTest::newRow("typing") << "typing" << QByteArray("POST") << QByteArray("/api/tickets/t1/typing")
                                << QByteArray(R"({"isTyping":true})") << "";
        QTest::newRow("recording") << "recording" << QByteArray("POST") << QByteArray("/api/tickets/t1/recording")
                                   << QByteArray(R"({"isRecording":false})") << "";
    }
    void requests()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        test::ScriptedClient client;
        const QByteArray answer = op == QLatin1String("list") || op == QLatin1String("search")
            ? "[" + ticketAnswer("t1") + "," + ticketAnswer("t2") + "]"
            : ticketAnswer("t1");
        client.server.respond(200, answer);
        QCOMPARE(
            ticketOutcomeOf([&] { return runTicketOp(client.api, op); }), std::make_pair(QStringLiteral("ok"), result));
        const auto request = client.server.lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QCOMPARE(request.body, body);
        if (!body.isEmpty())
            QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    }

    // The list reads a bare array, one wrapped in "data", and nothing else.
    void listAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        const QByteArray two = ticketAnswer("t1") + "," + ticketAnswer("t2", "CLOSED");
        QTest::newRow("bare array") << "[" + two + "]"
                                    << "ok"
                                    << "t1/OPEN,t2/CLOSED";
        QTest::newRow("wrapped in data") << R"({"data":[)" + two + R"(],"total":2})"
                                         << "ok"
                                         << "t1/OPEN,t2/CLOSED";
        QTest::newRow("empty list") << QByteArray("[]") << "ok"
                                    << "";
        QTest::newRow("data null") << QByteArray(R"({"data":null})") << "ok"
                                   << "";
        QTest::newRow("an object without data") << QByteArray(R"({"tickets":[]})") << "record"
                                                << "FormatException: ticket list: expected a list of tickets";
        QTest::newRow("one status in lower case")
            << "[" + ticketAnswer("t1") + "," + ticketAnswer("t2", "open") + "]"
            << "record"
            << "FormatException: ticket record: \"status\" has an unknown name: open";
    }
    void listAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        test::ScriptedClient client;
        client.server.respond(200, answer);
        QCOMPARE(ticketOutcomeOf([&] { return runTicketOp(client.api, QStringLiteral("list")); }),
            std::make_pair(kind, text));
    }

    // Refusals reach the caller with the server's message as it stands.
    void refusals_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("archived ticket") << "message" << 409
                                         << QByteArray(R"({"error":"This ticket is closed and takes no new messages"})")
                                         << "api"
                                         << "This ticket is closed and takes no new messages";
        QTest::newRow("status by a user")
            << "status" << 403 << QByteArray(R"({"message":"Only administrators can change the status"})") << "api"
            << "Only administrators can change the status";
        QTest::newRow("someone else's ticket")
            << "one" << 404 << QByteArray(R"({"error":{"message":"Ticket not found"}})") << "api"
            << "Ticket not found";
        QTest::newRow("bad create") << "create" << 400 << QByteArray() << "api"
                                    << "Request failed";
        QTest::newRow("signed out") << "list" << 401 << QByteArray(R"({"error":"no session"})") << "unauthorized"
                                    << "Unauthorized";
        QTest::newRow("typing refused") << "typing" << 500 << QByteArray("{}") << "api"
                                        << "Unknown error";
    }
    void refusals()
    {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        test::ScriptedClient client;
        client.server.respond(status, answer);
        QCOMPARE(ticketOutcomeOf([&] { return runTicketOp(client.api, op); }), std::make_pair(kind, text));
    }

    // A file of exactly 25 MiB goes out as one multipart part read from the
    // file as it is sent: the receiver gets every byte in order, progress
    // rises to the whole request, and this process's peak memory does not
    // grow by anything like the file's size.
    void streamsALargeFile()
    {
        UploadReceiver receiver;
        UploadClient client(receiver.baseUrl());
        const QString path = client.dir.filePath(QStringLiteral("big.bin"));
        const QByteArray expectedHash = writePatternFile(path, ApiService::kMaxAttachmentBytes);

        AttachmentUpload progress;
        QList<qint64> sent;
        qint64 total = 0;
        connect(&progress, &AttachmentUpload::progressChanged, this, [&](qint64 s, qint64 t) {
            sent << s;
            total = t;
        });
        const qint64 peakBefore = peakResidentKb();
        const auto outcome = ticketOutcomeOf([&] {
            const QJsonObject answer
                = test::await(client.api.uploadAttachment(path, QStringLiteral("big \"report\".bin"), &progress));
            return QString::fromUtf8(
                QJsonDocument(Tickets::attachmentFromUpload(answer)).toJson(QJsonDocument::Compact));
        });
        const qint64 peakAfter = peakResidentKb();
        qInfo("[TestTicketApi] VmHWM before %lld kB, after %lld kB (file %lld kB); %lld progress reports", peakBefore,
            peakAfter, ApiService::kMaxAttachmentBytes / 1024, static_cast<qint64>(sent.size()));

        QCOMPARE(outcome.first, QStringLiteral("ok"));
        QCOMPARE(outcome.second,
            QStringLiteral(R"({"fileName":"big.bin","fileSize":26214400,"fileUrl":"/uploads/r4nd0m.bin",)"
                           R"("mimeType":"application/octet-stream"})"));
        QVERIFY(receiver.complete);
        QCOMPARE(receiver.bodyBytes, receiver.contentLength);
        QCOMPARE(receiver.fileHash.toHex(), expectedHash.toHex());
        QVERIFY2(receiver.head.startsWith("POST /api/upload/attachment HTTP/1.1"), receiver.head.constData());
        QVERIFY(receiver.head.toLower().contains("content-type: multipart/form-data; boundary="));
        QVERIFY(receiver.head.toLower().contains("accept: application/json"));
        QVERIFY(receiver.partHeaders.contains(R"(name="file"; filename="big _report_.bin")"));
        QVERIFY(receiver.partHeaders.toLower().contains("content-type: application/octet-stream"));

        QVERIFY(sent.size() >= 2);
        QVERIFY(std::is_sorted(sent.cbegin(), sent.cend()));
        QCOMPARE(total, receiver.contentLength);
        QCOMPARE(sent.last(), total);
        QCOMPARE(progress.fraction(), 1.0);
        // Under AddressSanitizer freed blocks stay in its quarantine, so the
        // peak grows with every byte that passed: the figures are printed only.
        if (peakBefore > 0 && !kUnderAddressSanitizer)
            QVERIFY2(peakAfter - peakBefore < ApiService::kMaxAttachmentBytes / 1024 / 2,
                qPrintable(QStringLiteral("peak grew by %1 kB").arg(peakAfter - peakBefore)));
    }

    // A server that takes the upload's connection and then reads nothing: the
    // upload gives up at its limit instead of waiting for ever.
    void givesUpWhenTheServerStopsReading()
    {
        UploadReceiver receiver;
        receiver.silent = true;
        UploadClient client(receiver.baseUrl());
        ApiService::Timeouts limits;
        limits.attachmentUpload = std::chrono::milliseconds(300);
        client.api.setTimeouts(limits);
        const QString path = client.dir.filePath(QStringLiteral("big.bin"));
        writePatternFile(path, ApiService::kMaxAttachmentBytes);
        AttachmentUpload progress;
        // Were the limit to end nothing, this would, and the test would fail instead of hanging.
        QTimer::singleShot(20000, &progress, &AttachmentUpload::cancel);
        const auto [kind, text] = ticketOutcomeOf([&] {
            test::await(client.api.uploadAttachment(path, QStringLiteral("big.bin"), &progress));
            return QString();
        });
        QCOMPARE(kind, QStringLiteral("timeout"));
        QVERIFY(text.startsWith(QStringLiteral("TimeoutException")));
        QCOMPARE(receiver.connections, 1);
    }

    // Cancelling mid-way aborts the request: the caller gets
    // UploadCancelledException, the connection is closed so the rest of the
    // body never comes, and the progress stays where the upload was stopped,
    // whatever reports were still on their way from the sending thread. The
    // receiver holds the sender back at 6 MB and the cancel is made there:
    // loopback moves the whole 25 MB faster than the network stack reports
    // progress, so a cancel made on a report could come after the last byte.
    void cancelsMidway()
    {
        UploadReceiver receiver;
        UploadClient client(receiver.baseUrl());
        const QString path = client.dir.filePath(QStringLiteral("big.pdf"));
        writePatternFile(path, ApiService::kMaxAttachmentBytes);
        AttachmentUpload progress;
        qint64 sentWhenCancelled = -1;
        receiver.holdAfter = 6 * 1024 * 1024;
        receiver.held = [&] {
            sentWhenCancelled = progress.bytesSent();
            progress.cancel();
        };
        const auto outcome = ticketOutcomeOf([&] {
            test::await(client.api.uploadAttachment(path, QStringLiteral("big.pdf"), &progress));
            return QString();
        });
        QCOMPARE(outcome, std::make_pair(QStringLiteral("cancelled"), QStringLiteral("Upload cancelled")));
        QVERIFY(progress.isCancelled());
        QCOMPARE(progress.bytesSent(), sentWhenCancelled);
        // A report that was still on its way from the sending thread.
        progress.report(receiver.contentLength, receiver.contentLength);
        QCOMPARE(progress.bytesSent(), sentWhenCancelled);
        // Were the request left running, the rest of the body would now come.
        receiver.release();
        QTRY_VERIFY(receiver.closed);
        QVERIFY(!receiver.complete);
        QVERIFY(receiver.bodyBytes < receiver.contentLength);
        receiver.holdAfter = -1;

        // Cancelled before it starts: nothing leaves.
        AttachmentUpload early;
        early.cancel();
        const int connections = receiver.connections;
        const auto before = ticketOutcomeOf([&] {
            test::await(client.api.uploadAttachment(path, QStringLiteral("big.pdf"), &early));
            return QString();
        });
        QCOMPARE(before.first, QStringLiteral("cancelled"));
        QCOMPARE(receiver.connections, connections);
    }

    // The file is read and sent on a thread of its own: a caller's thread
    // that is busy (a long frame, say) does not hold it up. The receiver runs
    // on its own thread too; the caller's thread sleeps once the upload has
    // begun, and afterwards the answer is a few turns of its event loop away.
    void sendsWhileTheCallersThreadIsBusy()
    {
        UploadReceiver receiver;
        QThread receiving;
        receiver.moveAllToThread(&receiving);
        receiving.start();
        UploadClient client(receiver.baseUrl());
        const QString path = client.dir.filePath(QStringLiteral("clip.mp4"));
        writePatternFile(path, 8 * 1024 * 1024);
        AttachmentUpload progress;
        auto op = client.api.uploadAttachment(path, QStringLiteral("clip.mp4"), &progress);
        QTRY_VERIFY(progress.bytesSent() > 0);
        QThread::sleep(3);
        for (int turn = 0; turn < 5 && !op.isReady(); ++turn)
            QCoreApplication::processEvents();
        QVERIFY2(op.isReady(),
            qPrintable(QStringLiteral("%1 of %2 bytes sent").arg(progress.bytesSent()).arg(progress.bytesTotal())));
        const QJsonObject answer = test::await(std::move(op));
        QCOMPARE(answer.value(QStringLiteral("url")).toString(), QStringLiteral("/uploads/r4nd0m.bin"));
        receiving.quit();
        receiving.wait();
        QVERIFY(receiver.complete);
        QCOMPARE(progress.fraction(), 1.0);
    }

    // A service that goes away with an upload in flight resumes its caller
    // with the cancellation first.
    void closingWithAnUploadInFlight()
    {
        UploadReceiver receiver;
        auto client = std::make_unique<UploadClient>(receiver.baseUrl());
        const QString path = client->dir.filePath(QStringLiteral("big.bin"));
        writePatternFile(path, ApiService::kMaxAttachmentBytes);
        AttachmentUpload progress;
        QString outcome;
        auto run = [&]() -> QCoro::Task<> {
            try {
                auto send = client->api.uploadAttachment(path, QStringLiteral("big.bin"), &progress);
                co_await std::move(send);
                outcome = QStringLiteral("answered");
            } catch (const NetworkException& e) {
                outcome = e.text();
            }
        };
        auto task = run();
        QTRY_VERIFY(progress.bytesSent() > 0);
        client.reset();
        QCOMPARE(outcome, QStringLiteral("NetworkException: the request was cancelled"));
        QVERIFY(!receiver.complete);
    }

    // Refused before sending: a file over the limit, or one that is not there.
    // The server's own refusal reaches the caller as it stands.
    void refusedUploads()
    {
        UploadReceiver receiver;
        UploadClient client(receiver.baseUrl());
        const QString big = client.dir.filePath(QStringLiteral("over.mp4"));
        writePatternFile(big, ApiService::kMaxAttachmentBytes + 1);
        const auto over = ticketOutcomeOf([&] {
            test::await(client.api.uploadAttachment(big, QStringLiteral("over.mp4"), nullptr));
            return QString();
        });
        QCOMPARE(
            over, std::make_pair(QStringLiteral("too large"), QStringLiteral("File too large. Maximum size is 25MB")));
        const auto missing = ticketOutcomeOf([&] {
            test::await(client.api.uploadAttachment(
                client.dir.filePath(QStringLiteral("gone.txt")), QStringLiteral("gone.txt"), nullptr));
            return QString();
        });
        QCOMPARE(missing.first, QStringLiteral("other"));
        QVERIFY2(missing.second.contains(QLatin1String("gone.txt")), qPrintable(missing.second));
        QCOMPARE(receiver.connections, 0);

        const QString small = client.dir.filePath(QStringLiteral("notes.txt"));
        writePatternFile(small, 1000);
        receiver.status = 413;
        receiver.answer = R"({"error":"File too large: attachments are limited to 25 MB"})";
        const auto refused = ticketOutcomeOf([&] {
            test::await(client.api.uploadAttachment(small, QStringLiteral("notes.txt"), nullptr));
            return QString();
        });
        QCOMPARE(refused,
            std::make_pair(QStringLiteral("api"), QStringLiteral("File too large: attachments are limited to 25 MB")));
        QVERIFY(receiver.partHeaders.toLower().contains("content-type: text/plain"));
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestTicketApi)
#include "tst_ticket_api.moc"
