/*
 * Turns ticket records into the order, labels and lines of the inbox, keeping no state between
 * calls. groupedOrder() has to run before rows(), because rows() stores positions into the list it
 * is given and expects the archived tickets at its end. The sort time and the preview both come
 * from the last message, so withLiveMessage() keeps messages in time order.
 */
#include "ticket_list_rules.h"

#include "utils/us_english.h"

#include <algorithm>

namespace nimbrel::ticket_list {

QDateTime activityTime(const Ticket& ticket)
{
    return ticket.messages.isEmpty() ? ticket.createdAt : ticket.messages.constLast().createdAt;
}

QList<Ticket> groupedOrder(QList<Ticket> tickets)
{
    // The archived flag is compared before the time, so an archived ticket with activity today
    // still sorts below an active one from last year.
    std::stable_sort(tickets.begin(), tickets.end(), [](const Ticket& a, const Ticket& b) {
        if (a.isArchived() != b.isArchived())
            return !a.isArchived();
        return activityTime(a) > activityTime(b);
    });
    return tickets;
}

int unreadCount(const Ticket& ticket, const QString& userId)
{
    int count = 0;
    for (const TicketMessage& m : ticket.messages) {
        if (m.author.id != userId && !m.readAt)
            ++count;
    }
    return count;
}

QString unreadText(int count)
{
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QString previewText(const Ticket& ticket)
{
    if (ticket.messages.isEmpty())
        return ticket.description;
    const TicketMessage& last = ticket.messages.constLast();
    if (!last.attachments.isEmpty()) {
        const TicketAttachment& first = last.attachments.constFirst();
        // Only the first attachment decides, and both tests must hold: an audio file named
        // "song.mp3" gives "[attachment]".
        const bool voice = first.mimeType.toLower().startsWith(QLatin1String("audio/"))
            && first.fileName.startsWith(QLatin1String("audio_"));
        return voice ? QStringLiteral("[audio]") : QStringLiteral("[attachment]");
    }
    return last.content;
}

QString timeLabel(const QDateTime& activity, const QDateTime& now)
{
    // Elapsed seconds count here, not calendar days: 7199 / 3600 gives "1h", and 172799 / 86400 is
    // still 1, "yesterday". An activity later than `now` gives a negative number and reads "now".
    const qint64 seconds = activity.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QLatin1Char('m');
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QLatin1Char('h');
    const qint64 days = seconds / 86400;
    if (days == 1)
        return QStringLiteral("yesterday");
    // The clock fields as the server wrote them, never converted.
    if (days < 7)
        return usEnglish().toString(activity.date(), QStringLiteral("ddd"));
    return usEnglish().toString(activity.date(), QStringLiteral("MMM d"));
}

QList<Row> rows(const QList<Ticket>& grouped)
{
    QList<Row> out;
    out.reserve(grouped.size() + 1);
    const bool anyActive = std::any_of(grouped.begin(), grouped.end(), [](const Ticket& t) { return !t.isArchived(); });
    const bool anyArchived
        = std::any_of(grouped.begin(), grouped.end(), [](const Ticket& t) { return t.isArchived(); });
    bool separated = false;
    for (qsizetype i = 0; i < grouped.size(); ++i) {
        if (anyActive && anyArchived && !separated && grouped.at(i).isArchived()) {
            out.append({true, -1});
            separated = true;
        }
        out.append({false, i});
    }
    return out;
}

std::optional<Ticket> withLiveMessage(const Ticket& ticket, const TicketMessage& message)
{
    for (const TicketMessage& m : ticket.messages) {
        if (m.id == message.id)
            return std::nullopt;
    }
    Ticket next = ticket.withMessageAppended(message);
    // A message that arrives late moves back to its place by time; equal times keep their order.
    std::stable_sort(next.messages.begin(), next.messages.end(),
        [](const TicketMessage& a, const TicketMessage& b) { return a.createdAt < b.createdAt; });
    return next;
}

} // namespace nimbrel::ticket_list
