#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtNetwork/QTcpServer>

namespace nimbrel::test {

// A loopback HTTP server that answers every request with exactly the bytes it
// is given (status line, headers, body), or not at all, and records what it got.
class ScriptedHttpServer : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    ScriptedHttpServer();
    ~ScriptedHttpServer() override;

    QString baseUrl() const;
    // The raw response for the following requests.
    void respondWith(QByteArray rawResponse);
    // Convenience: a response with a status, extra header lines and a body.
    void respond(int status, const QByteArray& body, const QList<QByteArray>& headerLines = {});
    // Accept requests and never answer them.
    void neverAnswer() { m_silent = true; }

    const QList<Request>& requests() const { return m_requests; }
    Request lastRequest() const { return m_requests.isEmpty() ? Request {} : m_requests.last(); }

private:
    void onReadyRead(class QTcpSocket* socket);

    QTcpServer m_server;
    QByteArray m_response;
    bool m_silent = false;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace nimbrel::test
