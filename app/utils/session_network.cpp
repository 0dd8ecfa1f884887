/*
 * Adds the session cookie to requests for the one server and passes others on unchanged.
 * SessionNetworkFactory builds a new manager for each create() call; they share one
 * SessionCookieShare, whose cookie is read anew for each request, so a change takes effect from
 * the next one.
 */
#include "session_network.h"

#include <QtNetwork/QNetworkRequest>

namespace nimbrel {

bool SessionCookieShare::isServer(const QUrl& url) const
{
    // Fills in the scheme's default port, so an https URL without a port matches one that names
    // 443.
    const auto port = [](const QUrl& u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    return url.isValid() && !m_server.isEmpty() && url.scheme() == m_server.scheme()
        && url.host().compare(m_server.host(), Qt::CaseInsensitive) == 0 && port(url) == port(m_server);
}

SessionNetworkAccessManager::SessionNetworkAccessManager(
    std::shared_ptr<const SessionCookieShare> share, QObject* parent)
    : QNetworkAccessManager(parent)
    , m_share(std::move(share))
{
    // The cookie is set by hand for the server alone; no jar keeps or sends others.
    setCookieJar(nullptr);
}

QNetworkReply* SessionNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request, QIODevice* data)
{
    if (!m_share || !m_share->isServer(request.url()))
        return QNetworkAccessManager::createRequest(op, request, data);
    QNetworkRequest withSession(request);
    // Redirects could take the cookie elsewhere: none are followed.
    withSession.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Without a cookie the request still goes out, and its redirects still stay unfollowed.
    if (const auto cookie = m_share->cookie())
        withSession.setRawHeader("Cookie", cookie->toUtf8());
    return QNetworkAccessManager::createRequest(op, withSession, data);
}

QNetworkAccessManager* SessionNetworkFactory::create(QObject* parent)
{
    return new SessionNetworkAccessManager(m_share, parent);
}

} // namespace nimbrel
