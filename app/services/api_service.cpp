#include "api_service.h"

#include "upload_thread.h"

#include "utils/session_network.h"

#include "api_exceptions.h"
#include "token_storage.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <QtCore/QTimer>

#include <cmath>
#include <coroutine>

namespace nimbrel {

namespace {

int seconds(std::chrono::milliseconds ms)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(ms).count());
}

QString textForm(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d);
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// Parses any JSON text, scalars included.
QJsonValue parseJson(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error == QJsonParseError::NoError) {
        if (doc.isArray())
            return doc.array();
        return doc.object();
    }
    // A lone scalar: valid JSON that the document type does not hold by itself.
    QJsonParseError wrappedError {};
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + utf8 + "]", &wrappedError);
    if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().at(0);
    throw JsonFormatException(QStringLiteral("%1 (at character %2)").arg(error.errorString()).arg(error.offset));
}

} // namespace

ApiService::ApiService(QString baseUrl, TokenStorage* tokenStorage, QObject* parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_tokenStorage(tokenStorage)
    , m_cookieShare(std::make_shared<SessionCookieShare>(QUrl(m_baseUrl)))
{
    // The session cookie is carried by hand: no cookie jar may add or replace it.
    m_network.setCookieJar(nullptr);
}

void ApiService::_publishCookie()
{
    m_cookieShare->set(m_sessionCookie);
}

// Waits for a reply to finish, as QCoro's own wait does (the finished signal is
// taken queued, so the network code that emitted it has returned before the
// caller goes on), with two more ways out: a time limit, and cancelAll, which
// resumes the caller at once. QCoro's wait listens through the reply itself and
// never resumes if the reply is destroyed under it, which would leave every
// caller up the chain suspended for good.
class ApiService::ReplyWait {
public:
    enum class End { Finished, TimedOut, Cancelled };

    ReplyWait(ApiService* api, QNetworkReply* reply, std::chrono::milliseconds timeout)
        : m_api(api)
        , m_reply(reply)
        , m_timeout(timeout)
    {
    }
    ReplyWait(const ReplyWait&) = delete;
    ReplyWait& operator=(const ReplyWait&) = delete;
    ~ReplyWait()
    {
        _detach();
        // Never deleted inside its own timeout (the frame may end while it delivers it).
        if (m_inTimeout)
            m_timer->deleteLater();
        else
            delete m_timer;
    }

    bool await_ready() const noexcept { return m_reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        m_awaiting = awaiting;
        m_api->m_waits.append(this);
        m_finished = QObject::connect(
            m_reply, &QNetworkReply::finished, m_reply, [this] { _end(End::Finished); }, Qt::QueuedConnection);
        if (m_timeout.count() >= 0) {
            m_timer->setSingleShot(true);
            QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
                m_inTimeout = true;
                _end(End::TimedOut);
            });
            m_timer->start(m_timeout);
        }
    }
    End await_resume() const noexcept { return m_end; }

    // What co_await takes: a plain handle on this wait (g++ 12 copies an
    // awaiter named by an lvalue, which this one cannot be).
    struct Ref {
        ReplyWait* wait;
        bool await_ready() const noexcept { return wait->await_ready(); }
        void await_suspend(std::coroutine_handle<> awaiting) { wait->await_suspend(awaiting); }
        End await_resume() const noexcept { return wait->await_resume(); }
    };
    Ref ref() { return Ref {this}; }

    void cancel() { _end(End::Cancelled); }

private:
    void _detach()
    {
        QObject::disconnect(m_finished);
        m_timer->stop();
        if (m_api) {
            m_api->m_waits.removeOne(this);
            m_api = nullptr;
        }
    }
    void _end(End end)
    {
        if (!m_awaiting)
            return;
        _detach();
        m_end = end;
        std::exchange(m_awaiting, {}).resume(); // may end the caller's frame, and this object with it
    }

    ApiService* m_api;
    QNetworkReply* m_reply;
    std::chrono::milliseconds m_timeout;
    std::coroutine_handle<> m_awaiting;
    QMetaObject::Connection m_finished;
    QTimer* m_timer = new QTimer;
    End m_end = End::Finished;
    bool m_inTimeout = false;
};

ApiService::~ApiService()
{
    cancelAll();
}

void ApiService::cancelAll()
{
    m_closing = true;
    while (!m_waits.isEmpty())
        m_waits.takeFirst()->cancel();
    // Their callers resume at once and take themselves off the list.
    while (!m_fileUploads.isEmpty())
        m_fileUploads.takeFirst()->abort();
}

QString ApiService::absoluteUrl(const QString& pathOrUrl) const
{
    if (pathOrUrl.startsWith(QLatin1String("http")))
        return pathOrUrl;
    if (pathOrUrl.startsWith(QLatin1Char('/')))
        return m_baseUrl + pathOrUrl;
    return m_baseUrl + QLatin1Char('/') + pathOrUrl;
}

// --- session cookie ----------------------------------------------------------

QCoro::Task<> ApiService::initialize()
{
    if (m_initialized)
        co_return;
    auto read = m_tokenStorage->readSessionCookie();
    const std::optional<QString> stored = co_await std::move(read);
    // A cookie set meanwhile (a login racing the first request) is newer than the stored one.
    if (stored && !m_initialized && !m_sessionCookie) {
        m_sessionCookie = stored;
        _publishCookie();
    }
    m_initialized = true;
}

QCoro::Task<> ApiService::setSessionCookie(std::optional<QString> cookie)
{
    m_sessionCookie = cookie;
    _publishCookie();
    if (cookie) {
        auto save = m_tokenStorage->saveSessionCookie(*cookie);
        co_await std::move(save);
    } else {
        auto remove = m_tokenStorage->deleteSessionCookie();
        co_await std::move(remove);
    }
}

QCoro::Task<> ApiService::_deleteStoredCookieQuietly()
{
    try {
        auto remove = m_tokenStorage->deleteSessionCookie();
        co_await std::move(remove);
    } catch (...) {
        // Nobody waits for this deletion; its failure has no one to reach.
    }
}

void ApiService::clearSessionCookie()
{
    m_sessionCookie.reset();
    _publishCookie();
    // A caller that gives up because its request was cancelled at shutdown has
    // learnt nothing about the session: the stored cookie stays for next time.
    if (!m_closing)
        _deleteStoredCookieQuietly();
}

std::optional<QString> ApiService::parseSetCookie(const QString& joined)
{
    // A comma starts the next cookie when a cookie name (an RFC 6265 token)
    // and "=" follow; the comma in an Expires date is followed by a blank and
    // a day, which is no name.
    static const QRegularExpression splitter(QStringLiteral(",(?=\\s*[!#$%&'*+.^_`|~0-9A-Za-z-]+=)"));
    QStringList pairs;
    for (const QString& piece : joined.split(splitter)) {
        const QString pair = piece.section(QLatin1Char(';'), 0, 0).trimmed();
        if (!pair.isEmpty())
            pairs << pair;
    }
    if (pairs.isEmpty())
        return std::nullopt;
    return pairs.join(QStringLiteral("; "));
}

QCoro::Task<> ApiService::_extractAndSaveCookies(QString joined)
{
    const auto cookie = parseSetCookie(joined);
    if (!cookie)
        co_return;
    m_sessionCookie = cookie; // replaces the previous value entirely
    _publishCookie();
    auto save = m_tokenStorage->saveSessionCookie(*cookie);
    co_await std::move(save);
}

QCoro::Task<> ApiService::_storeWithoutWaiting(QString joined)
{
    try {
        auto extract = _extractAndSaveCookies(joined);
        co_await std::move(extract);
    } catch (...) {
        // PATCH and DELETE callers do not see store failures.
    }
}

// --- responses -------------------------------------------------------------

namespace {

struct MediaType {
    QByteArray mime; // lower case
    QByteArray charset; // as given; empty when none
};

MediaType mediaTypeOf(const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    MediaType type {parts.value(0).trimmed().toLower(), {}};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts.at(i).trimmed();
        if (param.toLower().startsWith("charset="))
            type.charset = param.mid(8).trimmed().replace('"', "");
    }
    return type;
}

} // namespace

QString ApiService::decodeBody(const QByteArray& contentType, const QByteArray& body)
{
    const auto [mime, charset] = mediaTypeOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
        return QString::fromLatin1(body); // a charset we do not know
    }
    if (mime == "application/json")
        return QString::fromUtf8(body);
    return QString::fromLatin1(body);
}

QString ApiService::pickErrorMessage(const QJsonValue& parsed)
{
    const QJsonObject object = parsed.toObject(); // not an object: no keys at all
    const QJsonValue error = object.value(QStringLiteral("error"));
    if (error.isUndefined() || error.isNull()) {
        const QJsonValue message = object.value(QStringLiteral("message"));
        if (message.isUndefined() || message.isNull())
            return QStringLiteral("Unknown error");
        return textForm(message);
    }
    if (error.isString())
        return error.toString();
    if (error.isObject()) {
        const QJsonValue message = error.toObject().value(QStringLiteral("message"));
        if (message.isUndefined() || message.isNull())
            return textForm(error);
        return textForm(message);
    }
    return textForm(error);
}

bool ApiService::isUtf8Body(const QByteArray& contentType)
{
    const auto [mime, charset] = mediaTypeOf(contentType);
    if (charset.isEmpty())
        return mime == "application/json";
    return charset.compare("utf-8", Qt::CaseInsensitive) == 0;
}

void ApiService::_checkStatus(int status, const QByteArray& contentType, const QByteArray& body)
{
    if (status < 200 || status > 299) {
        if (status == 401)
            throw UnauthorizedException();
        const QString text = decodeBody(contentType, body);
        const QJsonValue parsed = text.isEmpty()
            ? QJsonValue(QJsonObject {{QStringLiteral("error"), QStringLiteral("Request failed")}})
            : parseJson(text);
        throw ApiException(pickErrorMessage(parsed));
    }
}

QJsonObject ApiService::_handleResponse(int status, const QByteArray& contentType, const QByteArray& body)
{
    _checkStatus(status, contentType, body);
    const QString text = decodeBody(contentType, body);
    if (text.isEmpty())
        return {};
    const QJsonValue parsed = parseJson(text);
    if (parsed.isArray())
        return QJsonObject {{QStringLiteral("data"), parsed}};
    if (parsed.isObject())
        return parsed.toObject();
    throw JsonFormatException(
        QStringLiteral("expected a JSON object or array from the server, got: %1").arg(textForm(parsed)));
}

// --- request rules ---------------------------------------------------------

QString ApiService::queryOf(std::initializer_list<std::pair<QLatin1StringView, std::optional<QString>>> pairs)
{
    QString query;
    for (const auto& [key, value] : pairs) {
        if (!value)
            continue;
        query += query.isEmpty() ? QLatin1Char('?') : QLatin1Char('&');
        query += key + QLatin1Char('=') + *value;
    }
    return query;
}

// --- requests ----------------------------------------------------------------

QCoro::Task<ApiService::Reply> ApiService::_receive(
    QNetworkReply* reply, std::chrono::milliseconds timeout, CookieWait cookieWait)
{
    // The reply lives as long as the network manager, that is as long as this
    // service, and cancelAll resumes every wait before the service goes.
    ReplyWait wait(this, reply, timeout);
    ReplyWait::End end = ReplyWait::End::Cancelled;
    if (!m_closing) {
        auto waiting = wait.ref();
        end = co_await std::move(waiting);
    }
    if (end != ReplyWait::End::Finished) {
        reply->abort();
        reply->deleteLater();
        if (end == ReplyWait::End::TimedOut)
            throw TimeoutException(seconds(timeout));
        throw NetworkException(QStringLiteral("the request was cancelled"));
    }
    reply->deleteLater(); // never deleted directly: it may still be on the stack that resumed us

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        throw NetworkException(reply->errorString());
    Reply answer {
        statusAttribute.toInt(), reply->rawHeader("Content-Type"), reply->readAll(), reply->rawHeader("ETag")};

    // Several set-cookie headers reach us joined by new lines; the rule joins them by commas.
    if (cookieWait != CookieWait::Ignore && reply->hasRawHeader("Set-Cookie")) {
        const QString joined
            = QString::fromLatin1(reply->rawHeader("Set-Cookie")).replace(QLatin1Char('\n'), QLatin1Char(','));
        if (cookieWait == CookieWait::Wait) {
            auto store = _extractAndSaveCookies(joined);
            co_await std::move(store);
        } else {
            _storeWithoutWaiting(joined);
        }
    }
    co_return answer;
}

QCoro::Task<QJsonObject> ApiService::_finish(
    QNetworkReply* reply, std::chrono::milliseconds timeout, CookieWait cookieWait)
{
    auto receive = _receive(reply, timeout, cookieWait);
    const Reply answer = co_await std::move(receive);
    co_return _handleResponse(answer.status, answer.contentType, answer.body);
}

QCoro::Task<ApiService::Reply> ApiService::_exchange(QByteArray verb, QString path, std::optional<QJsonObject> body,
    CookieWait cookieWait, bool waitForInitialize, bool conditional)
{
    if (waitForInitialize) {
        auto init = initialize();
        co_await std::move(init);
    }
    if (m_closing)
        throw NetworkException(QStringLiteral("the request was cancelled"));

    QNetworkRequest request(QUrl(m_baseUrl + path, QUrl::TolerantMode));
    const auto headers = ApiConfig::defaultHeaders();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    if (m_sessionCookie)
        request.setRawHeader("Cookie", m_sessionCookie->toUtf8());
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    // Answers kept for one session are never offered for another.
    if (m_conditionalSession != m_sessionCookie) {
        m_conditional.clear();
        m_conditionalSession = m_sessionCookie;
    }
    conditional = conditional && verb == "GET";
    QByteArray offered;
    if (conditional) {
        if (const ConditionalCache::Entry* kept = m_conditional.find(path)) {
            offered = kept->etag;
            request.setRawHeader("If-None-Match", offered);
        }
    }

    const QByteArray data = body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray();
    QNetworkReply* reply = m_network.sendCustomRequest(request, verb, data);
    auto receive = _receive(reply, m_timeouts.request, cookieWait);
    Reply answer = co_await std::move(receive);
    if (!conditional)
        co_return answer;
    if (answer.status == 304) {
        const ConditionalCache::Entry* kept = offered.isEmpty() ? nullptr : m_conditional.find(path);
        if (kept && kept->etag == offered)
            co_return Reply {200, kept->contentType, kept->body, kept->etag};
        // Nothing to stand for (the session changed meanwhile): ask plainly.
        auto again = _exchange(std::move(verb), std::move(path), std::move(body), cookieWait, false, false);
        co_return co_await std::move(again);
    }
    if (answer.status == 200 && !answer.etag.isEmpty() && m_conditionalSession == m_sessionCookie)
        m_conditional.store(path, {answer.etag, answer.contentType, answer.body});
    else
        m_conditional.remove(path);
    co_return answer;
}

QCoro::Task<QJsonObject> ApiService::_send(
    QByteArray verb, QString path, std::optional<QJsonObject> body, CookieWait cookieWait, bool waitForInitialize)
{
    auto exchange = _exchange(std::move(verb), std::move(path), std::move(body), cookieWait, waitForInitialize);
    const Reply answer = co_await std::move(exchange);
    co_return _handleResponse(answer.status, answer.contentType, answer.body);
}

QCoro::Task<ApiService::Reply> ApiService::_fetch(QString path)
{
    auto exchange = _exchange(QByteArrayLiteral("GET"), std::move(path), std::nullopt, CookieWait::Wait);
    Reply answer = co_await std::move(exchange);
    _checkStatus(answer.status, answer.contentType, answer.body);
    co_return answer;
}

QCoro::Task<QJsonObject> ApiService::get(QString path)
{
    auto op = _send(QByteArrayLiteral("GET"), path, std::nullopt, CookieWait::Wait);
    co_return co_await std::move(op);
}

QCoro::Task<QJsonObject> ApiService::post(QString path, QJsonObject body)
{
    auto op = _send(QByteArrayLiteral("POST"), path, body, CookieWait::Wait);
    co_return co_await std::move(op);
}

QCoro::Task<QJsonObject> ApiService::patch(QString path, QJsonObject body)
{
    auto op = _send(QByteArrayLiteral("PATCH"), path, body, CookieWait::DoNotWait);
    co_return co_await std::move(op);
}

QCoro::Task<QJsonObject> ApiService::deleteRequest(QString path)
{
    auto op = _send(QByteArrayLiteral("DELETE"), path, std::nullopt, CookieWait::DoNotWait);
    co_return co_await std::move(op);
}

} // namespace nimbrel
