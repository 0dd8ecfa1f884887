/*
 * Covers the support ticket calls: listing, reading, creating, changing status, and the message
 * traffic within a ticket. Fetched answers go through readRecords, which gets the body size and a
 * closure that decodes the body, while a status change decodes the object that patch already
 * returns. Creation takes two steps: ticketCreationBody assembles the JSON and createTicket posts
 * whatever object it is given. The remaining posts return nothing to the caller, though each one
 * is awaited, so a failure thrown by the request reaches whoever awaits it.
 */
#include "api_service.h"

#include "api_exceptions.h"
#include "api_service_records.h"
#include "models/ticket.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUrl>

namespace nimbrel {

// --- support tickets -----------------------------------------------------------

namespace {

// The action brings its own slash, so id "12" with "/read" gives "/api/tickets/12/read".
QString ticketPath(const QString& id, QLatin1StringView action = {})
{
    return QStringLiteral("/api/tickets/") + id + action;
}

// Keeps the order of the list. An empty list would give an empty array, but both callers test for
// that first and leave the key out instead.
QJsonArray attachmentArray(const QList<QJsonObject>& attachments)
{
    QJsonArray array;
    for (const QJsonObject& a : attachments)
        array.append(a);
    return array;
}

} // namespace

QList<Ticket> ApiService::readTicketList(const QByteArray& contentType, const QByteArray& body)
{
    // The list comes as a bare array (which arrives under "data") or wrapped in "data".
    return readAnswerRecords(
        contentType, body,
        [](const JsonBytesValue& answer) {
            // Only the wrapped form is read here (a bare array is not an object);
            // a missing or null "data" is left to the other reading, which tells them apart.
            const JsonBytesValue data = answer.member(QLatin1StringView("data"));
            // Throwing JsonBytesDeclined here hands the same answer to the QJsonObject decoder
            // below; it does not mean that the answer is bad.
            if (data.isAbsent())
                throw JsonBytesDeclined();
            return Ticket::listFromJson(data);
        },
        [](const QJsonObject& answer) {
            // Undefined means that the key is missing, and then the whole object is passed on for
            // listFromJson to judge. A "data" that is present but null is not undefined, so it is
            // passed on as null.
            const QJsonValue data = answer.value(QLatin1StringView("data"));
            // An object without "data" is not a list of tickets.
            return Ticket::listFromJson(data.isUndefined() ? QJsonValue(answer) : data);
        });
}

Ticket ApiService::readTicket(const QByteArray& contentType, const QByteArray& body)
{
    return readAnswerRecords(
        contentType, body, [](const JsonBytesValue& answer) { return Ticket::fromJson(answer); },
        [](const QJsonObject& answer) { return Ticket::fromJson(answer); });
}

QCoro::Task<QList<Ticket>> ApiService::getTickets(QString search)
{
    QString path = QStringLiteral("/api/tickets");
    // An empty search asks for the plain list, with no query at all. Otherwise the text is
    // percent-encoded so that it stays a single value: "a&b" becomes "?search=a%26b" instead of
    // starting a second parameter. The encoded bytes are plain ASCII, so fromLatin1 loses nothing.
    if (!search.isEmpty())
        path += QStringLiteral("?search=") + QString::fromLatin1(QUrl::toPercentEncoding(search));
    auto op = _fetch(path);
    const Reply answer = co_await std::move(op);
    // The closure owns copies of what it decodes and does not capture this, so it needs nothing
    // from the service while it runs.
    auto read = readRecords(answer.body.size(), [contentType = answer.contentType, body = answer.body] {
        return ApiService::readTicketList(contentType, body);
    });
    co_return co_await std::move(read);
}

QCoro::Task<Ticket> ApiService::getTicket(QString id)
{
    auto op = _fetch(ticketPath(id));
    const Reply answer = co_await std::move(op);
    auto read = readRecords(answer.body.size(),
        [contentType = answer.contentType, body = answer.body] { return ApiService::readTicket(contentType, body); });
    co_return co_await std::move(read);
}

QJsonObject ApiService::ticketCreationBody(const QString& title, const QString& description, TicketCategory category,
    TicketPriority priority, std::optional<Platform> platform, std::optional<QJsonObject> deviceInfo,
    QList<QJsonObject> attachments)
{
    // These four keys are present in every body, even when the title or description is empty. The
    // optional ones below are left out entirely when unset, never sent as null or as an empty
    // array.
    QJsonObject body {
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), description},
        {QStringLiteral("category"), Tickets::wireName(category)},
        {QStringLiteral("priority"), Tickets::wireName(priority)},
    };
    if (platform)
        body.insert(QStringLiteral("platform"), Tickets::wireName(*platform));
    if (deviceInfo)
        body.insert(QStringLiteral("deviceInfo"), *deviceInfo);
    if (!attachments.isEmpty())
        body.insert(QStringLiteral("attachments"), attachmentArray(attachments));
    return body;
}

QCoro::Task<> ApiService::createTicket(QJsonObject body)
{
    auto op = post(QStringLiteral("/api/tickets"), body);
    co_await std::move(op);
}

QCoro::Task<Ticket> ApiService::updateTicketStatus(QString id, TicketStatus status)
{
    // patch yields a parsed object rather than a Reply, so there is no content type to look at and
    // the ticket is built from it directly. The caller gets the ticket as the server describes it
    // after the change.
    auto op = patch(ticketPath(id), QJsonObject {{QStringLiteral("status"), Tickets::wireName(status)}});
    const QJsonObject answer = co_await std::move(op);
    co_return Ticket::fromJson(answer);
}

QCoro::Task<> ApiService::postTicketMessage(QString id, QString content, QList<QJsonObject> attachments)
{
    // The content key is sent even when the text is empty, as it can be for a message that
    // consists only of attachments.
    QJsonObject body {{QStringLiteral("content"), content}};
    if (!attachments.isEmpty())
        body.insert(QStringLiteral("attachments"), attachmentArray(attachments));
    auto op = post(ticketPath(id, QLatin1StringView("/messages")), body);
    co_await std::move(op);
}

QCoro::Task<> ApiService::markTicketMessagesRead(QString id, QStringList messageIds)
{
    // An empty list still sends the request, with "messageIds" as an empty array.
    auto op = post(ticketPath(id, QLatin1StringView("/read")),
        QJsonObject {{QStringLiteral("messageIds"), QJsonArray::fromStringList(messageIds)}});
    co_await std::move(op);
}

QCoro::Task<> ApiService::sendTypingIndicator(QString id, bool isTyping)
{
    // The flag goes both ways: the caller sends true when typing starts and has to send false
    // itself when it ends, as no timer here does it. The recording indicator below works the same
    // way.
    auto op = post(ticketPath(id, QLatin1StringView("/typing")), QJsonObject {{QStringLiteral("isTyping"), isTyping}});
    co_await std::move(op);
}

QCoro::Task<> ApiService::sendRecordingIndicator(QString id, bool isRecording)
{
    auto op = post(
        ticketPath(id, QLatin1StringView("/recording")), QJsonObject {{QStringLiteral("isRecording"), isRecording}});
    co_await std::move(op);
}

} // namespace nimbrel
