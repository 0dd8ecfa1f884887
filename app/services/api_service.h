#pragma once

#include "conditional_cache.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkAccessManager>

#include <QCoro/QCoroTask>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

class QNetworkReply;
class QNetworkRequest;

namespace nimbrel {

class TokenStorage;
class UploadThread;
class FileUpload;
class SessionCookieShare;

// The records are only named here: a file that reads or builds one includes
// its header (models/booking.h, models/app_notification.h) itself, so a
// change to a record rebuilds only the files that use it.
class Booking;
class AppNotification;
struct NotificationPage;
class RoomBooking;
struct RoomDayAvailability;
class Ticket;
class AttachmentUpload;
namespace TicketStatusNs {
enum class TicketStatus;
}
using TicketStatus = TicketStatusNs::TicketStatus;
namespace TicketPriorityNs {
enum class TicketPriority;
}
using TicketPriority = TicketPriorityNs::TicketPriority;
namespace TicketCategoryNs {
enum class TicketCategory;
}
using TicketCategory = TicketCategoryNs::TicketCategory;
namespace PlatformNs {
enum class Platform;
}
using Platform = PlatformNs::Platform;
namespace BookingStatusNs {
enum class BookingStatus;
}
using BookingStatus = BookingStatusNs::BookingStatus;
namespace VisitTypeNs {
enum class VisitType;
}
using VisitType = VisitTypeNs::VisitType;
namespace EventTypeNs {
enum class EventType;
}
using EventType = EventTypeNs::EventType;

struct ApiConfig {
    // Sent with every JSON request.
    static QHash<QByteArray, QByteArray> defaultHeaders() { return {{"Content-Type", "application/json"}}; }
};

// The one gateway to the scheduling server's REST interface: URL forming,
// headers, the session cookie (carried by hand), time budgets, turning
// responses into JSON objects and failures into exceptions
// (ApiException, UnauthorizedException, TimeoutException, NetworkException,
// JsonFormatException, SecureStoreException).
// One class, implemented by area: transport and the request rules in
// api_service.cpp, then api_service_auth.cpp, api_service_bookings.cpp,
// api_service_notifications.cpp, api_service_rooms.cpp, api_service_calendar.cpp
// and api_service_uploads.cpp.
class ApiService : public QObject {
    Q_OBJECT

public:
    struct Timeouts {
        std::chrono::milliseconds request {30000};
        std::chrono::milliseconds avatarUpload {120000};
        std::chrono::milliseconds attachmentUpload {300000};
    };

    ApiService(QString baseUrl, TokenStorage* tokenStorage, QObject* parent = nullptr);
    ~ApiService() override;

    // Ends every request in flight at once with a NetworkException ("the
    // request was cancelled") and refuses new ones the same way. The owner
    // calls it before tearing down, while everything the callers' continuations
    // touch is still alive; the destructor calls it too. Nothing stored is
    // changed by what a cancelled caller does next (see clearSessionCookie).
    void cancelAll();
    bool isClosing() const { return m_closing; }

    // Loads the stored session cookie, the first time only.
    QCoro::Task<> initialize();

    QCoro::Task<QJsonObject> get(QString path);
    QCoro::Task<QJsonObject> post(QString path, QJsonObject body);
    QCoro::Task<QJsonObject> patch(QString path, QJsonObject body);
    // DELETE (a keyword in C++).
    QCoro::Task<QJsonObject> deleteRequest(QString path);

    // The signed-in account's display name: PATCH "/api/auth/me/profile" with
    // {"name"}; does not wait for initialize and takes no cookie from the answer.
    QCoro::Task<QJsonObject> updateProfile(QJsonObject body);
    // The signed-in account's password: POST "/api/auth/me/change-password"
    // with {"currentPassword", "newPassword"}.
    QCoro::Task<QJsonObject> changePassword(QJsonObject body);

    // --- bookings -------------------------------------------------------------
    // Query values go into the path exactly as given (no percent-encoding).
    // Every booking read from an answer goes through Booking::fromJson; one
    // unreadable booking fails the call with RecordFormatException.

    // GET "/api/bookings", with "?month=…&status=…" for the parts given; reads "bookings".
    QCoro::Task<QList<Booking>> getBookings(
        std::optional<QString> month = std::nullopt, std::optional<BookingStatus> status = std::nullopt);
    // The approved bookings of a month ("yyyy-MM").
    QCoro::Task<QList<Booking>> getConfirmedBookings(QString month);
    // GET "/api/bookings/<id>": the answer is the booking itself.
    QCoro::Task<Booking> getBookingById(QString id);
    // POST "/api/bookings" with the wizard's data; gives the new booking's id.
    // Like updateBooking it does not wait for initialize and takes no cookie from the answer.
    QCoro::Task<QString> createBooking(QJsonObject data);
    // PATCH "/api/bookings/<id>" with the changed fields.
    QCoro::Task<> updateBooking(QString id, QJsonObject changes);
    QCoro::Task<> approveBooking(QString id);
    QCoro::Task<> rejectBooking(QString id, QString reason);
    QCoro::Task<> cancelBooking(QString id, QString reason);
    // An empty message sends an empty object.
    QCoro::Task<> requestReschedule(QString id, QString message = {});
    QCoro::Task<> requestEdit(QString id, QString message = {});
    QCoro::Task<QJsonObject> getBookingsAvailability();
    QCoro::Task<QJsonObject> getBookingsAvailabilityForAdmins();
    // The calendar's bookings (the admin list for ADMIN and MANAGER, the
    // general one else), read straight from the answer's bytes.
    QCoro::Task<QList<Booking>> getCalendarBookings(bool forAdmins);
    // GET "/api/bookings/availability/<yyyy-MM-dd>", with "?visitType=" when given.
    QCoro::Task<QJsonObject> checkAvailability(QDate date, std::optional<VisitType> visitType = std::nullopt);
    // GET "/api/bookings/questionnaire", with "?eventType=" when given.
    // The wizard asks with an engagement type name ("QUORIN_VISIT", "HACKATHON", …), sent as it is.
    QCoro::Task<QJsonObject> getQuestionnaire(std::optional<QString> eventType = std::nullopt);

    // --- notifications ---------------------------------------------------------
    // One page of the signed-in account's notifications: GET "/api/notifications"
    // with "?isRead=…" (only with a filter), "limit=…" and "offset=…". Fails
    // with "Exception: No notifications data received" when the answer has no
    // "notifications" list and with RecordFormatException when one of them is
    // unreadable.
    using NotificationPage = nimbrel::NotificationPage; // models/app_notification.h
    QCoro::Task<NotificationPage> getNotifications(int limit, int offset, std::optional<bool> isRead = std::nullopt);
    // PATCH "/api/notifications/<id>/read" without a body.
    QCoro::Task<> markNotificationAsRead(QString id);
    // POST "/api/notifications/mark-all-read" with {}.
    QCoro::Task<> markAllNotificationsAsRead();
    // DELETE "/api/notifications/<id>".
    QCoro::Task<> deleteNotification(QString id);

    // --- meeting rooms ---------------------------------------------------------
    // GET "/api/rooms/availability/<yyyy-MM-dd>": each room's booked slots of the day.
    QCoro::Task<RoomDayAvailability> getRoomAvailability(QDate day);
    // POST "/api/rooms" with the booking form's body; the answer is not read.
    QCoro::Task<> createRoomBooking(QJsonObject body);
    // GET "/api/rooms" (the caller's room bookings), with "?status=…" when given
    // (for ADMIN and MANAGER: every booking with that status); reads "bookings".
    QCoro::Task<QList<RoomBooking>> getRoomBookings(std::optional<QString> status = std::nullopt);
    // GET "/api/rooms/<id>": the answer is the room booking itself.
    QCoro::Task<RoomBooking> getRoomBooking(QString id);
    // POST "/api/rooms/<id>/approve" with {}.
    QCoro::Task<> approveRoomBooking(QString id);
    // POST "/api/rooms/<id>/reject" with {"rejectionReason"} (may be empty).
    QCoro::Task<> rejectRoomBooking(QString id, QString reason);

    // --- calendar feed ----------------------------------------------------------
    // The signed-in account's private calendar feed, which calendar programs
    // subscribe to; its address carries a secret token (api_service_calendar.cpp).
    struct CalendarFeedState {
        bool active = false;
        std::optional<QDateTime> createdAt; // when the current address was made
    };
    struct CalendarFeedLink {
        QString token; // the secret: shown once, never logged or stored
        QString url; // the feed's address with the token
    };
    // GET "/api/calendar/feed-token": whether there is a feed and since when (never the secret).
    QCoro::Task<CalendarFeedState> getCalendarFeed();
    // POST "/api/calendar/feed-token" with {}: a new address, which ends the one
    // before; the only answer that carries the secret.
    QCoro::Task<CalendarFeedLink> createCalendarFeed();
    // DELETE "/api/calendar/feed-token": the feed ends (also when there was none).
    QCoro::Task<> deleteCalendarFeed();

    // --- support tickets ----------------------------------------------------------
    // (api_service_tickets.cpp) Every ticket read from an answer goes through
    // Ticket::fromJson; one unreadable ticket fails the call with RecordFormatException.

    // GET "/api/tickets", with "?search=" and the percent-encoded text when it
    // is not empty; the answer's "data" list when present, else the answer itself.
    QCoro::Task<QList<Ticket>> getTickets(QString search = {});
    // GET "/api/tickets/<id>": the ticket with its whole conversation.
    QCoro::Task<Ticket> getTicket(QString id);
    // POST "/api/tickets" with the create form's body, which the caller builds
    // with ticketCreationBody; the answer is not read.
    QCoro::Task<> createTicket(QJsonObject body);
    // The body of createTicket: title, description, category and priority
    // always; platform, deviceInfo and attachments only when there are some.
    static QJsonObject ticketCreationBody(const QString& title, const QString& description, TicketCategory category,
        TicketPriority priority, std::optional<Platform> platform = std::nullopt,
        std::optional<QJsonObject> deviceInfo = std::nullopt, QList<QJsonObject> attachments = {});
    // PATCH "/api/tickets/<id>" with {"status"}: the updated ticket.
    QCoro::Task<Ticket> updateTicketStatus(QString id, TicketStatus status);
    // POST "/api/tickets/<id>/messages" with {"content"} and, when there are
    // some, "attachments" ({fileName, fileUrl, fileSize, mimeType} each). The
    // message itself comes back on the ticket channel.
    QCoro::Task<> postTicketMessage(QString id, QString content, QList<QJsonObject> attachments = {});
    // POST "/api/tickets/<id>/read" with {"messageIds"}.
    QCoro::Task<> markTicketMessagesRead(QString id, QStringList messageIds);
    // POST "/api/tickets/<id>/typing" with {"isTyping"} and
    // "/api/tickets/<id>/recording" with {"isRecording"}. Their callers swallow failures.
    QCoro::Task<> sendTypingIndicator(QString id, bool isTyping);
    QCoro::Task<> sendRecordingIndicator(QString id, bool isRecording);

    // --- uploads (api_service_uploads.cpp) ----------------------------------------
    // The largest attachment the server takes.
    static constexpr qint64 kMaxAttachmentBytes = qint64(25) * 1024 * 1024;

    QCoro::Task<QJsonObject> uploadAvatar(QByteArray bytes, QString fileName);
    // One attachment from bytes in memory (a recording, a picked GIF).
    QCoro::Task<QJsonObject> uploadAttachment(QByteArray bytes, QString fileName);
    // One attachment streamed from a file on disk, never read into memory as a
    // whole; `fileName` is the name the server is told. A file over
    // kMaxAttachmentBytes fails at once with FileTooLargeException; `progress`
    // (may be null) reports the bytes sent and can cancel, which fails the
    // call with UploadCancelledException. Answers as uploadAttachment.
    QCoro::Task<QJsonObject> uploadAttachment(QString filePath, QString fileName, AttachmentUpload* progress);

    // Sets the cookie sent from now on; none also deletes the stored one.
    // Completes once the store has finished.
    QCoro::Task<> setSessionCookie(std::optional<QString> cookie);
    // Clears the cookie in memory at once and deletes the stored one without waiting.
    void clearSessionCookie();

    std::optional<QString> sessionCookie() const { return m_sessionCookie; }
    // The cookie for the QML engine's own requests to the server (pictures
    // the views load straight from it), kept current by this service.
    std::shared_ptr<const SessionCookieShare> cookieShare() const { return m_cookieShare; }
    bool isInitialized() const { return m_initialized; }
    QString baseUrl() const { return m_baseUrl; }
    // An absolute URL for a stored server path (values starting with "http" stay as they are).
    QString absoluteUrl(const QString& pathOrUrl) const;

    void setTimeouts(Timeouts timeouts) { m_timeouts = timeouts; }
    QNetworkAccessManager* network() { return &m_network; }

    // --- the pure rules, public for tests ----------------------------------
    // The name=value pairs of a set-cookie value (several headers joined by
    // commas), joined by "; "; nothing when no pair remains.
    static std::optional<QString> parseSetCookie(const QString& joinedHeaderValue);
    // Decodes, parses and checks a response; throws on a failure status.
    static QJsonObject _handleResponse(int status, const QByteArray& contentType, const QByteArray& body);
    // Throws for a failure status (not 2xx), as _handleResponse does.
    static void _checkStatus(int status, const QByteArray& contentType, const QByteArray& body);
    // Whether decodeBody reads the body as UTF-8 (JSON without a charset, or charset utf-8).
    static bool isUtf8Body(const QByteArray& contentType);
    // The records of a successful answer, read straight from its bytes
    // (api_service_records.h); any reading the bytes do not settle goes
    // through _handleResponse and the records' QJsonObject rules, which give
    // the same results and failures as ever.
    static QList<Booking> readBookingList(const QByteArray& contentType, const QByteArray& body);
    static Booking readBooking(const QByteArray& contentType, const QByteArray& body);
    static NotificationPage readNotificationPage(const QByteArray& contentType, const QByteArray& body);
    static QList<Ticket> readTicketList(const QByteArray& contentType, const QByteArray& body);
    static Ticket readTicket(const QByteArray& contentType, const QByteArray& body);
    static QList<RoomBooking> readRoomBookingList(const QByteArray& contentType, const QByteArray& body);
    static RoomBooking readRoomBooking(const QByteArray& contentType, const QByteArray& body);
    static RoomDayAvailability readRoomDayAvailability(const QByteArray& contentType, const QByteArray& body);
    // The message of an error body, by the picking rule.
    static QString pickErrorMessage(const QJsonValue& parsed);
    static QString decodeBody(const QByteArray& contentType, const QByteArray& body);
    static QString avatarContentType(const QString& fileName);
    static QString _getMediaType(const QString& fileName);

private:
    enum class CookieWait { Wait, DoNotWait, Ignore };

    // "?a=1&b=2" for the pairs given, or nothing; values go in as they are.
    static QString queryOf(std::initializer_list<std::pair<QLatin1StringView, std::optional<QString>>> pairs);

    // A finished exchange: status, content type and the body's bytes.
    struct Reply {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
        QByteArray etag;
    };

    // A GET whose last answer came with an ETag asks with If-None-Match, and
    // a 304 gives that answer again; `conditional` false asks plainly.
    QCoro::Task<Reply> _exchange(QByteArray verb, QString path, std::optional<QJsonObject> body, CookieWait cookieWait,
        bool waitForInitialize = true, bool conditional = true);
    QCoro::Task<QJsonObject> _send(QByteArray verb, QString path, std::optional<QJsonObject> body,
        CookieWait cookieWait, bool waitForInitialize = true);
    // GET with the shared rules; the bytes of a successful answer (a failure status throws).
    QCoro::Task<Reply> _fetch(QString path);
    // _fetch of a booking list, read into records; an answer with the same
    // ETag as the one kept gives the records read from it then.
    QCoro::Task<QList<Booking>> _fetchBookingList(QString path);
    QCoro::Task<Reply> _receive(QNetworkReply* reply, std::chrono::milliseconds timeout, CookieWait cookieWait);
    // Waits for a reply to finish, time out or be cancelled (api_service.cpp).
    class ReplyWait;
    QCoro::Task<QJsonObject> _upload(
        QString path, QByteArray bytes, QString fileName, QString contentType, std::chrono::milliseconds timeout);
    QNetworkRequest _uploadRequest(const QString& path) const;
    QCoro::Task<QJsonObject> _finish(QNetworkReply* reply, std::chrono::milliseconds timeout, CookieWait cookieWait);
    QCoro::Task<> _extractAndSaveCookies(QString joinedHeaderValue);
    QCoro::Task<> _storeWithoutWaiting(QString joinedHeaderValue);
    QCoro::Task<> _deleteStoredCookieQuietly();
    // Hands the current cookie to the engine's requests.
    void _publishCookie();

    QString m_baseUrl;
    TokenStorage* m_tokenStorage;
    QNetworkAccessManager m_network;
    // Files streamed from disk go from their own thread (made at the first one).
    std::unique_ptr<UploadThread> m_uploadThread;
    QList<FileUpload*> m_fileUploads; // in flight
    std::optional<QString> m_sessionCookie;
    // GET answers with a strong ETag, by path; emptied whenever the session changes.
    ConditionalCache m_conditional;
    std::optional<QString> m_conditionalSession; // the session m_conditional's answers were for
    std::shared_ptr<SessionCookieShare> m_cookieShare;
    bool m_initialized = false;
    bool m_closing = false;
    Timeouts m_timeouts;
    QList<ReplyWait*> m_waits; // the requests in flight, for cancelAll
};

} // namespace nimbrel
