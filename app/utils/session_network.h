#pragma once

#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtQml/QQmlNetworkAccessManagerFactory>

#include <memory>
#include <optional>

namespace nimbrel {

// The session cookie as the API service holds it, readable from the threads
// on which QML loads pictures. Only the service writes it.
class SessionCookieShare {
public:
    explicit SessionCookieShare(QUrl server)
        : m_server(std::move(server))
    {
    }
    void set(std::optional<QString> cookie)
    {
        QMutexLocker lock(&m_mutex);
        m_cookie = std::move(cookie);
    }
    std::optional<QString> cookie() const
    {
        QMutexLocker lock(&m_mutex);
        return m_cookie;
    }
    const QUrl& server() const { return m_server; }
    // Whether `url` is on the server itself (same scheme, host and port):
    // the only place the cookie may go.
    bool isServer(const QUrl& url) const;

private:
    const QUrl m_server;
    mutable QMutex m_mutex;
    std::optional<QString> m_cookie;
};

// The network access of the QML engine: pictures and files that the views
// load straight from the server (a ticket's images, which the server gives
// only to the ticket's people) carry the session cookie; requests to any
// other address never do.
class SessionNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT

public:
    SessionNetworkAccessManager(std::shared_ptr<const SessionCookieShare> share, QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override;

private:
    std::shared_ptr<const SessionCookieShare> m_share;
};

class SessionNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    explicit SessionNetworkFactory(std::shared_ptr<const SessionCookieShare> share)
        : m_share(std::move(share))
    {
    }
    QNetworkAccessManager* create(QObject* parent) override;

private:
    std::shared_ptr<const SessionCookieShare> m_share;
};

} // namespace nimbrel
