/*
 * Plays an HTTP server with a prepared answer for client tests. Bytes from each socket gather in
 * m_buffers until onReadyRead sees a whole request; it is then recorded and, unless the server is
 * silent, answered with m_response, after which the connection closes. One response serves all
 * requests until respond() or respondWith() replaces it.
 */
#include "scripted_http_server.h"

#include <QtNetwork/QTcpSocket>

namespace nimbrel::test {

ScriptedHttpServer::ScriptedHttpServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
    // Gives requests a valid empty JSON object until a test sets its own response.
    respond(200, "{}");
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    // Sockets still open announce their end while they are destroyed: not to us.
    const auto sockets = m_server.findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets)
        socket->disconnect(this);
}

QString ScriptedHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

// Also ends the silence that neverAnswer() began.
void ScriptedHttpServer::respondWith(QByteArray rawResponse)
{
    m_response = std::move(rawResponse);
    m_silent = false;
}

void ScriptedHttpServer::respond(int status, const QByteArray& body, const QList<QByteArray>& headerLines)
{
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n";
    bool hasType = false;
    for (const QByteArray& line : headerLines) {
        raw += line + "\r\n";
        // Compared in lower case, so "content-type: text/plain" from the caller also keeps the
        // JSON default out.
        hasType = hasType || line.toLower().startsWith("content-type:");
    }
    if (!hasType)
        raw += "Content-Type: application/json\r\n";
    raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    respondWith(raw);
}

void ScriptedHttpServer::onReadyRead(QTcpSocket* socket)
{
    // Kept per socket because a request may arrive in pieces; each call parses again from the
    // start of what has gathered.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        // A line without a name before the colon is skipped; a repeated header keeps its last
        // value.
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the blank line's "\r\n\r\n": with `end` at 100 and a length of 20, 124 bytes are
    // needed.
    if (buffer.size() < end + 4 + length)
        return; // the body is still coming
    request.body = buffer.mid(end + 4, length);
    buffer.clear();
    m_requests << request;
    if (m_silent)
        return;
    socket->write(m_response);
    // Qt sends what is still waiting to be written before it closes the socket, so the response is
    // not cut off.
    socket->disconnectFromHost();
}

} // namespace nimbrel::test
