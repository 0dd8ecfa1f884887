/*
 * Shows one booking as a list of cards, keeps it current and sends the viewer's decisions about
 * it. A finished load and a live update both end in _show, which stores the record, rebuilds the
 * cards through the booking_details rules and announces the change. The load generation decides
 * whether an answer still counts, and the processing flag holds back a second decision while one
 * is being sent. BookingDetailSections is the model between the cards and QML, and it tries to
 * update cards in place. The id may be set before or after the root is attached; loading begins
 * once both are there.
 */
#include "booking_details_controller.h"

#include "components/calendar_export/booking_calendar_export.h"
#include "my_app.h"
#include "platform/platform_registry.h"
#include "platform/share_target.h"
#include "platform/url_opener.h"
#include "providers/auth_provider.h"
#include "services/api_service.h"
#include "services/realtime_service.h"
#include "utils/logging.h"
#include "utils/toast_notification.h"

#include <QtCore/QJsonArray>

namespace nimbrel {

using booking_details::Action;
using booking_details::Section;

namespace {

// Turns the rows into maps, so QML can read each field by its key. It serves both the cards' own
// rows and those nested in an attendee.
QVariantList rowList(const QList<booking_details::Row>& rows)
{
    QVariantList list;
    list.reserve(rows.size());
    for (const auto& r : rows)
        list.append(QVariantMap {{QStringLiteral("key"), r.key}, {QStringLiteral("icon"), r.icon},
            {QStringLiteral("label"), r.label}, {QStringLiteral("value"), r.value}});
    return list;
}

// Converts to UTC first, so the text ends in "Z" whatever the local zone: 14:30 at UTC+1 becomes
// 13:30:00.000Z.
QString isoStamp(const QDateTime& moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

// A section that stays a section of the same kind keeps its delegate.
bool sameCard(const Section& a, const Section& b)
{
    return a.kind == b.kind && a.key == b.key;
}

QString actionSymbol(Action action)
{
    // There is no default case, so a compiler can warn when a new Action lacks its symbol. The
    // return after the switch covers values outside the enum.
    switch (action) {
    case Action::Approve:
        return QStringLiteral("check");
    case Action::Reject:
        return QStringLiteral("block");
    case Action::Cancel:
        return QStringLiteral("cancel");
    case Action::RequestReschedule:
        return QStringLiteral("event_repeat");
    case Action::RequestEdit:
        return QStringLiteral("edit_note");
    }
    return QString();
}

QString actionTone(Action action)
{
    switch (action) {
    case Action::Approve:
        return QStringLiteral("success");
    case Action::Reject:
    case Action::Cancel:
        return QStringLiteral("danger");
    case Action::RequestReschedule:
    case Action::RequestEdit:
        return QStringLiteral("warning");
    }
    return QString();
}

} // namespace

// --- the cards ------------------------------------------------------------------

BookingDetailSections::BookingDetailSections(QObject* parent)
    : QAbstractListModel(parent)
{
}

// Chooses between a full reset and single row changes. Five cards replaced by five of the same
// kinds and keys are compared one by one, and the changed ones are announced; a sixth card, or a
// different order, resets the model and makes views rebuild their delegates.
void BookingDetailSections::setSections(QList<Section> next)
{
    // The same cards in the same order (a live change of a field): changed in place.
    bool sameShape = next.size() == m_sections.size();
    for (qsizetype i = 0; sameShape && i < next.size(); ++i)
        sameShape = sameCard(next.at(i), m_sections.at(i));
    if (!sameShape) {
        beginResetModel();
        m_sections = std::move(next);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (next.at(i) == m_sections.at(i))
            continue;
        // Stored before the signal, because views read the row again while dataChanged is being
        // delivered. No roles are named, so the whole row counts as changed.
        m_sections[i] = next.at(i);
        const QModelIndex at = index(static_cast<int>(i));
        Q_EMIT dataChanged(at, at);
    }
}

// A flat list: a valid parent is one of the rows, and rows have no children.
int BookingDetailSections::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_sections.size());
}

// These words are the values of the "kind" role, so a change here must be matched wherever QML
// compares them.
QString BookingDetailSections::kindName(Section::Kind kind)
{
    switch (kind) {
    case Section::Kind::Stepper:
        return QStringLiteral("stepper");
    case Section::Kind::Notice:
        return QStringLiteral("notice");
    case Section::Kind::Rows:
        return QStringLiteral("rows");
    case Section::Kind::Answers:
        return QStringLiteral("answers");
    case Section::Kind::Attachments:
        return QStringLiteral("attachments");
    case Section::Kind::Attendees:
        return QStringLiteral("attendees");
    case Section::Kind::Text:
        return QStringLiteral("text");
    case Section::Kind::Access:
        return QStringLiteral("access");
    case Section::Kind::Metadata:
        return QStringLiteral("metadata");
    case Section::Kind::Decisions:
        return QStringLiteral("decisions");
    }
    return QString();
}

QVariant BookingDetailSections::data(const QModelIndex& index, int role) const
{
    // Rejects invalid, out-of-range and nested indexes before the row is used to reach into the
    // list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Section& s = m_sections.at(index.row());
    switch (role) {
    case KindRole:
        return kindName(s.kind);
    case KeyRole:
        return s.key;
    case TitleRole:
        return s.title;
    case TextRole:
        return s.text;
    case FooterRole:
        return s.footer;
    case ToneRole:
        return s.tone;
    case RowsRole:
        return rowList(s.rows);
    case ChipsRole:
        return s.chips;
    case AttachmentsRole: {
        QVariantList list;
        for (const auto& t : s.attachments)
            list.append(QVariantMap {{QStringLiteral("url"), t.url}, {QStringLiteral("fileName"), t.fileName},
                {QStringLiteral("image"), t.image}, {QStringLiteral("imageIndex"), t.imageIndex}});
        return list;
    }
    case AttendeesRole: {
        QVariantList list;
        // An attendee carries rows of its own, so its map holds a nested list in the same shape as
        // the rows role.
        for (const auto& a : s.attendees)
            list.append(QVariantMap {{QStringLiteral("name"), a.name}, {QStringLiteral("email"), a.email},
                {QStringLiteral("rows"), rowList(a.rows)}, {QStringLiteral("linkedinProfile"), a.linkedinProfile}});
        return list;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> BookingDetailSections::roleNames() const
{
    // The key role is exposed as "sectionKey", unlike the "key" entry inside each row map. QML
    // binds to these names as text.
    return {{KindRole, "kind"}, {KeyRole, "sectionKey"}, {TitleRole, "title"}, {TextRole, "text"},
        {FooterRole, "footer"}, {ToneRole, "tone"}, {RowsRole, "rows"}, {ChipsRole, "chips"},
        {AttachmentsRole, "attachments"}, {AttendeesRole, "attendees"}};
}

// --- the screen -------------------------------------------------------------------

BookingDetailsController::BookingDetailsController(QObject* parent)
    : PageController(parent)
{
}

void BookingDetailsController::rootAttached()
{
    MyApp* root = app();
    // What the viewer may do follows the active role (a switch while the sheet is open).
    connect(root->authProvider(), &AuthProvider::changed, this, [this] {
        if (m_booking)
            m_sections.setSections(cards());
        Q_EMIT permissionsChanged();
    });
    // The live changes of this booking, for as long as the screen lives. The
    // channel's single hook slots belong to the notification hub, which
    // passes every event on; the listener lists let this screen and the page
    // under it follow the same events.
    if (RealtimeService* realtime = RealtimeService::forRoot(root); realtime && !m_following) {
        // Set once, so that a second attach does not register the listeners again and handle each
        // event twice.
        m_following = true;
        const auto changed = [this](const QJsonObject& booking) { _onBookingChanged(booking); };
        realtime->addBookingUpdatedListener(this, changed);
        realtime->addBookingApprovedListener(this, changed);
        realtime->addBookingDeletedListener(this, [this](const QString& id) { _onBookingDeleted(id); });
    }
    // Before the root was attached the viewer had no role or id, so permission values read earlier
    // may be out of date.
    Q_EMIT permissionsChanged();
    if (!m_id.isEmpty())
        _loadBookingDetails();
}

// Clearing m_booking does more than empty the view: the next load then counts as a first load,
// with the loading state instead of a refresh, and _show puts the badge page back to 0.
void BookingDetailsController::setBookingId(const QString& id)
{
    if (m_id == id)
        return;
    m_id = id;
    // Another booking: nothing of the last one stays.
    m_booking.reset();
    m_error.clear();
    m_loading = true;
    m_sections.setSections({});
    Q_EMIT bookingIdChanged();
    Q_EMIT stateChanged();
    Q_EMIT bookingChanged();
    Q_EMIT permissionsChanged();
    // Without a root the id just waits for rootAttached. The new load raises the generation, so an
    // answer still on its way for the previous id is dropped.
    if (app() && !m_id.isEmpty())
        _loadBookingDetails();
}

// Built anew on each call, so a role switch takes effect at the next question. With no root or no
// signed-in user the result is a default Viewer.
booking_details::Viewer BookingDetailsController::viewer() const
{
    booking_details::Viewer v;
    if (MyApp* root = app()) {
        if (const auto& user = root->authProvider()->user()) {
            v.role = user->role;
            v.userId = user->id;
        }
    }
    return v;
}

booking_details::Venue BookingDetailsController::venue() const
{
    booking_details::Venue v;
    if (MyApp* root = app()) {
        v.address = root->config().venueAddress();
        v.receptionPhone = root->config().receptionPhone();
        v.guestWifiPassword = root->config().guestWifiPassword();
    }
    return v;
}

bool BookingDetailsController::canEdit() const
{
    return m_booking && booking_details::canEdit(*m_booking, viewer());
}

bool BookingDetailsController::canReschedule() const
{
    return m_booking && booking_details::canReschedule(*m_booking, viewer());
}

bool BookingDetailsController::canAddToCalendar() const
{
    return m_booking && m_booking->status == BookingStatus::APPROVED;
}

// Returns rows of buttons, empty when there is no booking or the viewer has no decisions to make.
// The layout follows the booking's status. It asks the same showsDecisions question as cards() and
// confirm(), which keeps the card, its buttons and the accepted actions in step.
QVariantList BookingDetailsController::actionRows() const
{
    QVariantList rows;
    if (!m_booking || !booking_details::showsDecisions(*m_booking, viewer()))
        return rows;
    for (const auto& row : booking_details::actionRows(m_booking->status)) {
        QVariantList buttons;
        for (Action a : row)
            buttons.append(QVariantMap {{QStringLiteral("key"), booking_details::actionKey(a)},
                {QStringLiteral("label"), booking_details::actionLabel(a)}, {QStringLiteral("symbol"), actionSymbol(a)},
                {QStringLiteral("tone"), actionTone(a)}});
        // The wrapping keeps the nesting: appending a QVariantList directly would join its
        // elements to the outer list, so two rows of two buttons would become four entries instead
        // of two.
        rows.append(QVariant(buttons));
    }
    return rows;
}

// Badges exist for approved bookings alone; any other status gives an empty list, and
// badgeSubtitle an empty text.
QVariantList BookingDetailsController::badgeHolders() const
{
    QVariantList list;
    if (!m_booking || m_booking->status != BookingStatus::APPROVED)
        return list;
    for (const auto& h : booking_details::badgeHolders(*m_booking))
        list.append(QVariantMap {{QStringLiteral("name"), h.name}, {QStringLiteral("position"), h.position},
            {QStringLiteral("personId"), h.personId}});
    return list;
}

QString BookingDetailsController::badgeSubtitle() const
{
    if (!m_booking || m_booking->status != BookingStatus::APPROVED)
        return QString();
    return booking_details::badgeSubtitle(booking_details::badgeHolders(*m_booking).size());
}

// Negative pages become 0, so -1 on page 0 changes nothing and sends no signal.
void BookingDetailsController::setBadgePage(int page)
{
    page = qMax(0, page);
    if (page == m_badgePage)
        return;
    m_badgePage = page;
    Q_EMIT badgePageChanged();
}

// Collects the image attachments across the cards in display order and skips other files: an
// image, a document and an image give two addresses.
QStringList BookingDetailsController::imageUrls() const
{
    QStringList urls;
    for (const Section& s : m_sections.sections()) {
        for (const auto& t : s.attachments) {
            if (t.image)
                urls.append(t.url);
        }
    }
    return urls;
}

void BookingDetailsController::reload()
{
    _loadBookingDetails();
}

// Loads the current id, as a first load or as a refresh that leaves the shown booking in place
// until the answer comes. After the await, members may have changed or the object may be gone, so
// the alive check comes before any member is touched.
QCoro::Task<> BookingDetailsController::_loadBookingDetails()
{
    MyApp* root = app();
    if (!root || m_id.isEmpty())
        co_return;
    const int generation = ++m_loadGeneration;
    // A copy, because m_id may be given another value while the request is running.
    const QString id = m_id;
    // Without a booking the loading state shows and an old error goes; with one, only the
    // refreshing flag is raised and the cards stay visible.
    if (!m_booking) {
        m_loading = true;
        m_error.clear();
    } else {
        m_refreshing = true;
    }
    Q_EMIT stateChanged();
    const auto alive = this->alive();
    std::optional<Booking> loaded;
    QString failure;
    try {
        auto get = root->apiService()->getBookingById(id);
        loaded = co_await std::move(get);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // Dropped when the screen has gone, or when a later load has started.
    if (!alive || generation != m_loadGeneration)
        co_return;
    m_loading = false;
    m_refreshing = false;
    if (loaded) {
        m_error.clear();
        _show(std::move(*loaded));
    } else {
        // A failed refresh shows the error view, as a failed first load does.
        m_error = failure;
        m_booking.reset();
        m_sections.setSections({});
        Q_EMIT bookingChanged();
        Q_EMIT permissionsChanged();
    }
    // Sent last, when the flags, the error and the booking already agree with one another.
    Q_EMIT stateChanged();
}

// Needs m_booking to be set, since it is dereferenced without a check: _show stores the record
// first, and the role listener tests for it.
QList<Section> BookingDetailsController::cards() const
{
    QList<Section> all = booking_details::sections(*m_booking, viewer(), venue());
    // The decisions follow the last card, in the same list.
    if (booking_details::showsDecisions(*m_booking, viewer())) {
        Section decisions;
        decisions.kind = Section::Kind::Decisions;
        decisions.key = QStringLiteral("decisions");
        all.append(decisions);
    }
    return all;
}

// The single place where a record becomes the shown one. The booking is stored before the cards
// are built, as cards() reads the member rather than the argument.
void BookingDetailsController::_show(Booking booking)
{
    const bool first = !m_booking;
    m_booking = std::move(booking);
    m_sections.setSections(cards());
    // The badge page goes back to 0 for a first record only; a refresh or live update leaves the
    // viewer on the badge being looked at.
    if (first)
        setBadgePage(0);
    Q_EMIT bookingChanged();
    Q_EMIT permissionsChanged();
}

// Takes the live record without asking the server again. An object that does not parse is logged
// and ignored, and events for other bookings stop at the id check.
void BookingDetailsController::_onBookingChanged(const QJsonObject& object)
{
    std::optional<Booking> changed;
    try {
        changed = Booking::fromJson(object);
    } catch (const std::exception& e) {
        qCDebug(lcUi) << "[BookingDetails] live booking ignored:" << e.what();
        return;
    }
    if (changed->id != m_id)
        return;
    // The record replaces the shown one as it is; a load in flight would
    // bring an older state, so it is dropped.
    ++m_loadGeneration;
    // Read before the flags and the error are cleared, so stateChanged goes out only if one of
    // them was set.
    const bool wasLoading = m_loading || m_refreshing || !m_error.isEmpty();
    m_loading = false;
    m_refreshing = false;
    m_error.clear();
    _show(std::move(*changed));
    if (wasLoading)
        Q_EMIT stateChanged();
}

void BookingDetailsController::_onBookingDeleted(const QString& id)
{
    // Either id may match: the shown record's, or the requested one while its first load is still
    // running. Closing is left to whoever receives the signal.
    if (!id.isEmpty() && ((m_booking && m_booking->id == id) || id == m_id))
        Q_EMIT closeRequested();
}

// Describes the dialog to show before an action. An empty map means that the key is unknown or
// that the action has no dialog.
QVariantMap BookingDetailsController::dialog(const QString& key) const
{
    const auto action = booking_details::actionFromKey(key);
    if (!action)
        return {};
    const auto d = booking_details::dialogFor(*action);
    if (!d)
        return {};
    return {{QStringLiteral("title"), d->title}, {QStringLiteral("text"), d->text},
        {QStringLiteral("fieldLabel"), d->fieldLabel}, {QStringLiteral("hint"), d->hint},
        {QStringLiteral("confirm"), d->confirm}, {QStringLiteral("tone"), d->tone},
        {QStringLiteral("required"), d->required}};
}

// True means the decision was started, not that the server accepted it; the result comes later as
// a toast. The permission is asked again here because the booking's status or the viewer's role
// may have changed while a dialog was open.
bool BookingDetailsController::confirm(const QString& key, const QString& text)
{
    const auto action = booking_details::actionFromKey(key);
    if (!action || !m_booking || m_processing || !booking_details::showsDecisions(*m_booking, viewer()))
        return false;
    const auto d = booking_details::dialogFor(*action);
    // Trimming serves the test alone: three blanks count as missing for a required field, giving a
    // toast and false. An action without a dialog skips this check.
    if (d && d->required && text.trimmed().isEmpty()) {
        _toast(d->missingText, QStringLiteral("error"));
        return false;
    }
    // The reason goes as typed, blanks and all.
    _runAction(*action, text);
    return true;
}

// Takes its text by value, since the coroutine goes on after the caller's string may have gone.
// The checks of confirm() are partly repeated, so a second start does nothing while one is
// processing.
QCoro::Task<> BookingDetailsController::_runAction(Action action, QString text)
{
    MyApp* root = app();
    if (!root || !m_booking || m_processing)
        co_return;
    // Copied because a live event may replace the booking, or a failed refresh remove it, during
    // the request.
    const QString id = m_booking->id;
    const auto outcome = booking_details::outcomeOf(action);
    _setProcessing(true);
    const auto alive = this->alive();
    QString failure;
    try {
        ApiService* api = root->apiService();
        switch (action) {
        case Action::Approve: {
            // Approval sends no text; the other four actions pass it on.
            auto send = api->approveBooking(id);
            co_await std::move(send);
            break;
        }
        case Action::Reject: {
            auto send = api->rejectBooking(id, text);
            co_await std::move(send);
            break;
        }
        case Action::Cancel: {
            auto send = api->cancelBooking(id, text);
            co_await std::move(send);
            break;
        }
        case Action::RequestReschedule: {
            auto send = api->requestReschedule(id, text);
            co_await std::move(send);
            break;
        }
        case Action::RequestEdit: {
            auto send = api->requestEdit(id, text);
            co_await std::move(send);
            break;
        }
        }
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The screen may have been closed while the request ran; then neither a toast nor a signal is
    // sent.
    if (!alive)
        co_return;
    if (failure.isEmpty()) {
        _toast(outcome.success, outcome.successType);
        // The close operation removes the screen; processing stays set until then.
        Q_EMIT closeRequested();
        co_return;
    }
    // After a failure the screen stays open, so the flag is released to let the viewer try again.
    _setProcessing(false);
    _toast(outcome.failurePrefix + failure, QStringLiteral("error"));
}

void BookingDetailsController::share()
{
    if (!m_booking || !app())
        return;
    const auto text = booking_details::shareText(*m_booking, app()->config().webAppBaseUrl());
    const platform::PlatformRegistry* registry = app()->registry();
    auto* target = registry ? registry->get<platform::ShareTarget>() : nullptr;
    // The order of the tests matters: the text and the target are used only once both are known to
    // exist. A missing text, a platform without a share target and a refused share end in the same
    // toast.
    if (!text || !target || !target->shareText(booking_details::shareSubject(*m_booking), *text))
        _toast(QStringLiteral("Failed to share booking"), QStringLiteral("error"));
}

void BookingDetailsController::addToCalendar()
{
    // canAddToCalendar() also tests that a booking exists, which makes the dereference below
    // valid.
    if (!canAddToCalendar() || !app())
        return;
    // A failure has told its reason in a toast.
    BookingCalendarExport::open(app(), *m_booking);
}

void BookingDetailsController::openProfile(const QString& address)
{
    MyApp* root = app();
    if (!root)
        return;
    // The address comes from the record as someone typed it: nothing but a
    // web page is handed on (no files, no programs' own schemes).
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    const bool web = url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    const platform::PlatformRegistry* registry = root->registry();
    auto* opener = registry ? registry->get<platform::UrlOpener>() : nullptr;
    if (!web || !opener || !opener->open(url))
        _toast(QStringLiteral("The profile could not be opened."), QStringLiteral("error"));
}

// Builds the full record as a map: the JSON form of the booking, with the id, status, timestamps
// and request messages set on top. Optional values are inserted only when present, so an unset one
// adds no key.
QVariantMap BookingDetailsController::bookingRecord() const
{
    if (!m_booking)
        return {};
    const Booking& b = *m_booking;
    QJsonObject json = b.toJson();
    json.insert(QStringLiteral("id"), b.id);
    json.insert(QStringLiteral("status"), wireName(b.status));
    json.insert(QStringLiteral("createdAt"), isoStamp(b.createdAt));
    json.insert(QStringLiteral("updatedAt"), isoStamp(b.updatedAt));
    if (b.createdById)
        json.insert(QStringLiteral("createdById"), *b.createdById);
    if (b.editRequestMessage)
        json.insert(QStringLiteral("editRequestMessage"), *b.editRequestMessage);
    if (b.rescheduleRequestMessage)
        json.insert(QStringLiteral("rescheduleRequestMessage"), *b.rescheduleRequestMessage);
    // An unset attendee list is left as toJson() gave it, whereas a set but empty one is written
    // as an empty array.
    if (b.attendees) {
        // The attendees with their ids, which the editable form leaves out.
        QJsonArray attendees;
        for (const Attendee& a : *b.attendees) {
            QJsonObject one = a.toJson();
            one.insert(QStringLiteral("id"), a.id);
            attendees.append(one);
        }
        // Inserting under an existing key replaces its value, so the entries with ids take the
        // place of any that toJson() wrote.
        json.insert(QStringLiteral("attendees"), attendees);
    }
    return json.toVariantMap();
}

// Signals real changes only, so setting the same value twice does not make bindings run again.
void BookingDetailsController::_setProcessing(bool processing)
{
    if (m_processing == processing)
        return;
    m_processing = processing;
    Q_EMIT processingChanged();
}

void BookingDetailsController::_toast(const QString& text, const QString& type) const
{
    MyApp* root = app();
    if (!root)
        return;
    // Info is the fallback for any type word not matched below.
    ToastType t = ToastType::Info;
    if (type == QLatin1String("success"))
        t = ToastType::Success;
    else if (type == QLatin1String("error"))
        t = ToastType::Error;
    else if (type == QLatin1String("warning"))
        t = ToastType::Warning;
    ToastNotification::forRoot(root)->show(text, t);
}

} // namespace nimbrel
