#pragma once

#include "models/ticket.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>
#include <variant>

namespace nimbrel {

class MyApp;

class TicketMessageStream;

// The ticket events of the ticket channel, read into records.
struct TicketMessageEvent { // "ticket_message"
    TicketMessage message; // carries its ticketId
};
struct TicketCreatedEvent { }; // "ticket_created": lists reload
struct TicketUpdatedEvent { }; // "ticket_updated": lists and the open conversation reload
struct MessageReadEvent { // "message_read"
    QString ticketId;
    QString messageId;
    QDateTime readAt;
};
struct TicketReadEvent { // "ticket_read": the ticket with its messages as now read
    Ticket ticket;
};
struct UserTypingEvent { // "user_typing": the other side's typing indicator
    QString ticketId;
    bool isTyping = false;
};
struct UserRecordingEvent { // "user_recording": the other side's recording indicator
    QString ticketId;
    bool isRecording = false;
};
using TicketEvent = std::variant<TicketMessageEvent, TicketCreatedEvent, TicketUpdatedEvent, MessageReadEvent,
    TicketReadEvent, UserTypingEvent, UserRecordingEvent>;

// One channel message ({"type", "data"}) as a ticket event. Nothing for any
// other type ("mark_as_read_success" and "pong" included) and for a message
// whose data cannot be read (a missing key, a value of the wrong type, an
// unreadable record): such messages are ignored.
std::optional<TicketEvent> parseTicketEvent(const QJsonObject& message);

// Hands the ticket events of a channel's message stream out as typed
// signals, in the order they arrive; everything else on the stream is
// ignored. A screen makes one for as long as it listens:
//
//   auto open = channel->connect(userId);
//   auto* events = new TicketEvents(channel->messages(), this);
//   QObject::connect(events, &TicketEvents::ticketMessage, this, &Foo::onMessage);
class TicketEvents : public QObject {
    Q_OBJECT

public:
    explicit TicketEvents(TicketMessageStream* stream, QObject* parent = nullptr);

    // Opens the root's ticket channel for its signed-in user and gives the
    // events, for as long as `owner` lives; null when nobody is signed in.
    static TicketEvents* follow(MyApp* app, QObject* owner);

    // Dispatches one channel message (what the stream delivers).
    void dispatch(const QJsonObject& message);

Q_SIGNALS:
    void ticketMessage(const nimbrel::TicketMessage& message);
    void ticketCreated();
    void ticketUpdated();
    void messageRead(const QString& ticketId, const QString& messageId, const QDateTime& readAt);
    void ticketRead(const nimbrel::Ticket& ticket);
    void userTyping(const QString& ticketId, bool isTyping);
    void userRecording(const QString& ticketId, bool isRecording);
};

} // namespace nimbrel
