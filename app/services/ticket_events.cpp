/*
 * Turns JSON messages from the ticket channel into typed Qt signals. follow() asks the channel to
 * connect for the signed-in user and subscribes a new TicketEvents to its message stream. Each
 * message then reaches dispatch(), where parseTicketEvent checks it and builds one event value,
 * and a visitor emits the matching signal. A message that is unknown or lacks a required field is
 * dropped without a signal.
 */
#include "ticket_events.h"

#include "api_exceptions.h"
#include "models/json_fields.h"
#include "my_app.h"
#include "providers/auth_provider.h"
#include "websocket_service.h"

namespace nimbrel {

namespace {

// Gives nothing for a missing key or another JSON type, so a number is not turned into text.
std::optional<QString> eventText(const QJsonObject& data, QLatin1StringView key)
{
    const QJsonValue v = data.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<bool> eventFlag(const QJsonObject& data, QLatin1StringView key)
{
    const QJsonValue v = data.value(key);
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

// An indicator event: the ticket's id and one flag, both required.
template <class Event> std::optional<TicketEvent> indicatorEvent(const QJsonObject& data, QLatin1StringView flagKey)
{
    // With ticketId "t1" and isTyping true this gives the event {"t1", true}. A flag sent as the
    // text "true" is rejected.
    const auto ticketId = eventText(data, QLatin1StringView("ticketId"));
    const auto flag = eventFlag(data, flagKey);
    if (!ticketId || !flag)
        return std::nullopt;
    return Event {*ticketId, *flag};
}

} // namespace

std::optional<TicketEvent> parseTicketEvent(const QJsonObject& message)
{
    const QJsonValue typeValue = message.value(QLatin1StringView("type"));
    if (!typeValue.isString())
        return std::nullopt;
    const QString type = typeValue.toString();
    // Reload events carry nothing the client reads.
    if (type == QLatin1String("ticket_created"))
        return TicketCreatedEvent {};
    if (type == QLatin1String("ticket_updated"))
        return TicketUpdatedEvent {};

    // Tested after the two reload events, which are therefore accepted without a data object.
    const QJsonValue dataValue = message.value(QLatin1StringView("data"));
    if (!dataValue.isObject())
        return std::nullopt;
    const QJsonObject data = dataValue.toObject();
    // A ClientException thrown while the model is read makes the message count as unusable; other
    // exceptions pass on to the caller.
    try {
        if (type == QLatin1String("ticket_message"))
            return TicketMessageEvent {TicketMessage::fromJson(data)};
        if (type == QLatin1String("ticket_read"))
            return TicketReadEvent {Ticket::fromJson(data)};
    } catch (const ClientException&) {
        return std::nullopt;
    }
    if (type == QLatin1String("message_read")) {
        const auto ticketId = eventText(data, QLatin1StringView("ticketId"));
        const auto messageId = eventText(data, QLatin1StringView("messageId"));
        const auto readAtText = eventText(data, QLatin1StringView("readAt"));
        if (!ticketId || !messageId || !readAtText)
            return std::nullopt;
        // The time must parse too: a readAt that is text but no valid date drops the whole event.
        auto readAt = parseIsoDateTime(QStringView(*readAtText));
        if (!readAt)
            return std::nullopt;
        return MessageReadEvent {*ticketId, *messageId, *std::move(readAt)};
    }
    if (type == QLatin1String("user_typing"))
        return indicatorEvent<UserTypingEvent>(data, QLatin1StringView("isTyping"));
    if (type == QLatin1String("user_recording"))
        return indicatorEvent<UserRecordingEvent>(data, QLatin1StringView("isRecording"));
    return std::nullopt;
}

TicketEvents* TicketEvents::follow(MyApp* app, QObject* owner)
{
    // Callers must expect null: there is nothing to follow without an app, a signed-in user or a
    // channel.
    if (!app || !app->authProvider()->user())
        return nullptr;
    WebSocketService* channel = WebSocketService::forRoot(app);
    if (!channel)
        return nullptr;
    // The task is not awaited, so the object is returned before the connection's outcome is known.
    auto open = channel->connect(app->authProvider()->user()->id);
    Q_UNUSED(open);
    // The result is a child of owner and is deleted with it, which also ends the subscription.
    return new TicketEvents(channel->messages(), owner);
}

TicketEvents::TicketEvents(TicketMessageStream* stream, QObject* parent)
    : QObject(parent)
{
    // With a null stream the object exists but emits nothing by itself.
    if (stream)
        connect(stream, &TicketMessageStream::message, this, &TicketEvents::dispatch);
}

void TicketEvents::dispatch(const QJsonObject& message)
{
    const std::optional<TicketEvent> event = parseTicketEvent(message);
    if (!event)
        return;
    // One overload for each event type. std::visit needs them all, so a type added to TicketEvent
    // without an overload here fails to compile.
    struct Emit {
        TicketEvents* self;
        void operator()(const TicketMessageEvent& e) const { Q_EMIT self->ticketMessage(e.message); }
        void operator()(const TicketCreatedEvent&) const { Q_EMIT self->ticketCreated(); }
        void operator()(const TicketUpdatedEvent&) const { Q_EMIT self->ticketUpdated(); }
        void operator()(const MessageReadEvent& e) const
        {
            Q_EMIT self->messageRead(e.ticketId, e.messageId, e.readAt);
        }
        void operator()(const TicketReadEvent& e) const { Q_EMIT self->ticketRead(e.ticket); }
        void operator()(const UserTypingEvent& e) const { Q_EMIT self->userTyping(e.ticketId, e.isTyping); }
        void operator()(const UserRecordingEvent& e) const { Q_EMIT self->userRecording(e.ticketId, e.isRecording); }
    };
    std::visit(Emit {this}, *event);
}

} // namespace nimbrel
