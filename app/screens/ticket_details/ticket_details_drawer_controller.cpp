/*
 * Presents a ticket that is handed in through setTicket, with a capped list of its files and the
 * statuses to choose from. It does not fetch the ticket itself. A choice goes through changeStatus
 * to _changeStatus, which sends it and stores the returned record. That record is then announced
 * twice: ticketChanged refreshes this sheet, and updated carries it to whoever listens outside.
 */
#include "ticket_details_drawer_controller.h"

#include "my_app.h"
#include "providers/auth_provider.h"
#include "screens/ticket_chat/ticket_chat_rules.h"
#include "services/api_service.h"
#include "utils/toast_notification.h"

namespace nimbrel {

TicketDetailsDrawerController::TicketDetailsDrawerController(QObject* parent)
    : PageController(parent)
{
}

void TicketDetailsDrawerController::rootAttached()
{
    connect(app()->authProvider(), &AuthProvider::changed, this, &TicketDetailsDrawerController::userChanged);
    Q_EMIT userChanged();
    // A ticket may have been set before the root came, when attachments() still had to answer with
    // an empty list. This makes the view read it again.
    Q_EMIT ticketChanged();
}

void TicketDetailsDrawerController::setTicket(const Ticket& ticket)
{
    m_ticket = ticket;
    Q_EMIT ticketChanged();
}

bool TicketDetailsDrawerController::canChangeStatus() const
{
    if (!app())
        return false;
    const auto& user = app()->authProvider()->user();
    return user && user->role == UserRole::ADMIN;
}

bool TicketDetailsDrawerController::showsPicture(const QString& fileName)
{
    // Uses the conversation's own rule, so a file counts as a picture in both places or in
    // neither.
    return ticket_chat::attachmentKind(fileName) == ticket_chat::AttachmentKind::Image;
}

QString TicketDetailsDrawerController::tileIcon(const QString& fileName)
{
    // Videos and recordings get icons of their own here; other files are
    // drawn as in the conversation.
    const QString name = fileName.toLower();
    const auto endsWithAny = [&name](std::initializer_list<const char*> endings) {
        for (const char* e : endings) {
            // The dot belongs to the match: "Clip.MP4", lowered to "clip.mp4", matches "mp4",
            // while a file named just "mp4" does not.
            if (name.endsWith(QLatin1Char('.') + QLatin1String(e)))
                return true;
        }
        return false;
    };
    if (endsWithAny({"mp4", "webm", "mov", "avi"}))
        return QStringLiteral("videocam");
    if (endsWithAny({"mp3", "m4a", "wav", "ogg"}))
        return QStringLiteral("audiotrack");
    return ticket_chat::fileIcon(fileName);
}

QVariantList TicketDetailsDrawerController::attachments() const
{
    QVariantList out;
    // The files' addresses need the server's, which comes with the root.
    if (!m_ticket || !app())
        return out;
    const QString base = app()->config().serverBaseUrl();
    for (const TicketAttachment& a : m_ticket->attachments) {
        // Stops at the limit; a ticket with nine files yields the first six in their stored order.
        if (out.size() == kMaxTiles)
            break;
        const bool picture = showsPicture(a.fileName);
        out.append(QVariantMap {{QStringLiteral("kind"), picture ? QStringLiteral("image") : QStringLiteral("file")},
            {QStringLiteral("url"), a.absoluteFileUrl(base)}, {QStringLiteral("fileName"), a.fileName},
            {QStringLiteral("mimeType"), a.mimeType}, {QStringLiteral("icon"), tileIcon(a.fileName)}});
    }
    return out;
}

QVariantList TicketDetailsDrawerController::statuses() const
{
    QVariantList out;
    // Without a ticket the full list is still returned, with no entry marked as current.
    for (TicketStatus s : Tickets::allStatuses())
        out.append(QVariantMap {{QStringLiteral("value"), Tickets::wireName(s)},
            {QStringLiteral("label"), Tickets::headerLabel(s)}, {QStringLiteral("color"), Tickets::headerColor(s)},
            {QStringLiteral("current"), m_ticket && m_ticket->status == s}});
    return out;
}

void TicketDetailsDrawerController::changeStatus(const QString& name)
{
    const auto status = Tickets::statusFromWireName(name);
    // These checks are also the precondition of _changeStatus, which reads m_ticket->id without
    // testing for a ticket.
    if (!status || !m_ticket || m_changing || !canChangeStatus() || *status == m_ticket->status)
        return;
    _changeStatus(*status);
}

QCoro::Task<> TicketDetailsDrawerController::_changeStatus(TicketStatus status)
{
    MyApp* root = app();
    if (!root)
        co_return;
    m_changing = true;
    Q_EMIT changingChanged();
    // Taken before the wait, because the controller may be destroyed while the request runs;
    // afterwards this is tested before any member is used.
    const auto alive = this->alive();
    std::optional<Ticket> answer;
    QString failure;
    try {
        auto change = root->apiService()->updateTicketStatus(m_ticket->id, status);
        answer = co_await std::move(change);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!alive)
        co_return;
    // Cleared before the ticket is announced, so listeners to ticketChanged and updated already
    // find the sheet ready for another choice.
    m_changing = false;
    Q_EMIT changingChanged();
    // The answer is empty exactly when the request threw; the old ticket and its status then stay
    // in place.
    if (answer) {
        m_ticket = *answer;
        Q_EMIT ticketChanged();
        Q_EMIT updated(*answer);
        _toast(QStringLiteral("Status updated successfully"), true);
    } else {
        _toast(QStringLiteral("Error updating status: ") + failure, false);
    }
}

void TicketDetailsDrawerController::_toast(const QString& text, bool success) const
{
    // Without a root there is nowhere to show the message and it is dropped. Errors are given
    // twice the time of successes, 4000 against 2000.
    if (MyApp* root = app())
        ToastNotification::forRoot(root)->show(
            text, success ? ToastType::Info : ToastType::Error, success ? 2000 : 4000);
}

} // namespace nimbrel
