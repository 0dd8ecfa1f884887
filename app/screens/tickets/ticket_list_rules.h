#pragma once

// How the support inbox orders and labels its conversations, and how a live
// event changes a listed ticket: plain functions of the records, the
// signed-in user and the clock.

#include "models/ticket.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace nimbrel::ticket_list {

// The `createdAt` of the last message, or the ticket's own when it has none.
QDateTime activityTime(const Ticket& ticket);
// Active tickets first, then archived ones (RESOLVED, CLOSED); each group
// newest activity first. Equal times keep the given order.
QList<Ticket> groupedOrder(QList<Ticket> tickets);
// Messages by someone else that nobody has read yet.
int unreadCount(const Ticket& ticket, const QString& userId);
// The count as the pill shows it: "99+" from 100 on.
QString unreadText(int count);
// "[audio]" or "[attachment]" for a last message with files, else its text;
// the description when there are no messages.
QString previewText(const Ticket& ticket);
// "now", "5m", "3h", "yesterday", "Tue", "Dec 3" from `activity` to `now`.
QString timeLabel(const QDateTime& activity, const QDateTime& now);

// One line of the list: a ticket, or the separator before the archived ones.
struct Row {
    bool separator = false;
    qsizetype ticket = -1; // its place in the grouped list
};
// The separator sits between the groups, only when both have tickets.
QList<Row> rows(const QList<Ticket>& grouped);

// A live "ticket_message": the ticket with the message appended and its
// messages sorted oldest first; nothing when the ticket already holds it.
std::optional<Ticket> withLiveMessage(const Ticket& ticket, const TicketMessage& message);

} // namespace nimbrel::ticket_list
