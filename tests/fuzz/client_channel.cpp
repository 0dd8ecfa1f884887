// The client's live channel messages: one text frame as the booking channel
// hands it to RealtimeService (envelope, type, payload, listeners and hooks),
// and the same frame read as a ticket channel event (parseTicketEvent).
//
// Every listener and hook reads what it is given the way the product's
// screens do (a booking, a room booking, a notification), so the records'
// rules run over channel payloads too. Checked beyond crashes: payloads
// handed out have the shape the dispatch promises, and ticket events carry
// readable, complete records.
#include "fuzz_check.h"

#include "models/app_notification.h"
#include "models/booking.h"
#include "models/room_booking.h"
#include "services/api_exceptions.h"
#include "services/realtime_service.h"
#include "services/ticket_events.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>

#include <cstdint>

using namespace nimbrel;

namespace {

template <class F> void readQuietly(F&& read)
{
    try {
        read();
    } catch (const ClientException&) {
    }
}

RealtimeService* channel = nullptr;

void listen()
{
    channel = new RealtimeService(nullptr);
    channel->onNotification = [](const QJsonObject& data) {
        readQuietly([&] {
            const AppNotification n = AppNotification::fromJson(data);
            if (!(AppNotification::fromJson(n.toJson()) == n))
                fuzz::fail("a channel notification does not read back from what it writes");
        });
    };
    const auto booking = [](const QJsonObject& data) { readQuietly([&] { Booking::fromJson(data); }); };
    channel->onBookingCreated = booking;
    channel->onBookingUpdated = booking;
    channel->onBookingApproved = booking;
    channel->onBookingDeleted = [](const QString& id) {
        if (id.isNull())
            fuzz::fail("a deleted booking without an id was handed out");
    };
    channel->addBookingCreatedListener(nullptr, booking);
    channel->addBookingUpdatedListener(nullptr, booking);
    channel->addBookingApprovedListener(nullptr, booking);
    channel->addBookingDeletedListener(nullptr, [](const QString&) {});
    channel->addRoomBookingChangedListener(
        nullptr, [](const QJsonObject& data) { readQuietly([&] { RoomBooking::fromJson(data); }); });
}

void checkTicketEvent(const QJsonObject& message)
{
    const std::optional<TicketEvent> event = parseTicketEvent(message);
    if (!event)
        return;
    if (const auto* m = std::get_if<TicketMessageEvent>(&*event)) {
        if (!(TicketMessage::fromJson(m->message.toJson()) == m->message))
            fuzz::fail("a ticket message event does not read back from what it writes");
    } else if (const auto* r = std::get_if<MessageReadEvent>(&*event)) {
        if (!r->readAt.isValid())
            fuzz::fail("a message read event with an invalid time");
    } else if (const auto* t = std::get_if<TicketReadEvent>(&*event)) {
        Ticket again = Ticket::fromJson(t->ticket.toJson());
        again.messageCount = t->ticket.messageCount;
        again.attachmentCount = t->ticket.attachmentCount;
        if (!(again == t->ticket))
            fuzz::fail("a ticket read event does not read back from what it writes");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    listen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A text frame arrives as text: the socket has checked its UTF-8.
    const QString text = QString::fromUtf8(bytes);
    channel->_handleMessage(text);

    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject())
        checkTicketEvent(document.object());
    return 0;
}
