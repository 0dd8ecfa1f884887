/*
 * Turns the loaded bookings into the maps that a month pager, a year pager and a day list show,
 * and handles selection, paging, new events and drafts around them. Loads are coroutines; a fresh
 * list goes through setBookings, which sorts it, rebuilds the index and drops the built pages.
 * Pages are then built on request from the index, m_today, the selection and the user's role, and
 * kept, so code that changes the bookings or the selection must clear them too. Page numbers count
 * from m_today. Availability answers from the server are cached by day and, where present, take
 * precedence over the half-day count from the bookings.
 */
#include "calendar_screen_controller.h"

#include "my_app.h"
#include "providers/auth_provider.h"
#include "router/app_router.h"
#include "screens/booking_flow/booking_flow_service.h"
#include "screens/booking_flow/slot_picker_controller.h"
#include "services/api_service.h"
#include "services/navigation_service.h"
#include "services/realtime_service.h"
#include "utils/time_formatter.h"
#include "utils/toast_notification.h"
#include "utils/us_english.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>

#include <algorithm>
#include <utility>
#include <vector>

namespace nimbrel {

namespace {

using namespace calendar;

// The two values setViewMode accepts; the other methods compare m_viewMode with these same
// strings.
const QString kMonth = QStringLiteral("Month");
const QString kYear = QStringLiteral("Year");

// A single running number per month, used as the key of the month page cache: March 2025 gives
// 2025 * 12 + 2 = 24302, and December is followed directly by the next January.
int monthKey(int year, int month)
{
    return year * 12 + (month - 1);
}

// A cell outside the month carries nothing but "day" = 0, so a reader has to check "day" before it
// uses another key.
QVariantMap cellMap(const MonthCell& c)
{
    if (c.day == 0)
        return QVariantMap {{QStringLiteral("day"), 0}};
    return QVariantMap {{QStringLiteral("day"), c.day}, {QStringLiteral("date"), c.date},
        {QStringLiteral("today"), c.today}, {QStringLiteral("selected"), c.selected},
        {QStringLiteral("pending"), c.pending}, {QStringLiteral("approved"), c.approved},
        {QStringLiteral("morning"), c.taken.morning}, {QStringLiteral("afternoon"), c.taken.afternoon},
        {QStringLiteral("full"), c.taken.full()}, {QStringLiteral("bookable"), c.bookable},
        {QStringLiteral("word"), c.word}, {QStringLiteral("wordColor"), c.wordColor},
        {QStringLiteral("tappable"), c.tappable}, {QStringLiteral("dimmed"), c.dimmed}};
}

} // namespace

CalendarScreenController::CalendarScreenController(QObject* parent)
    : PageController(parent)
    , m_flow(new BookingFlowService(this))
{
    // A booking made through this controller's own flow reloads with the loading state shown,
    // unlike the live events in rootAttached, which reload quietly.
    connect(m_flow, &BookingFlowService::bookingCreated, this, [this] { _loadBookings(true); });
}

CalendarScreenController::~CalendarScreenController() = default;

// The flow gets its root and the role becomes readable here, so the first loads wait for this
// call. A draft id set earlier was merely stored and is opened at the end.
void CalendarScreenController::rootAttached()
{
    m_flow->setRoot(app());
    m_started = true;
    // The live listeners end with this controller.
    auto* realtime = RealtimeService::forRoot(app());
    // The generic parameter lets one lambda serve the four listeners whatever they pass. The
    // payload is ignored and the whole list is fetched again; bursts of events are settled by the
    // generation count in _loadBookings.
    const auto reload = [this](const auto&) { _loadBookings(false); };
    realtime->addBookingCreatedListener(this, reload);
    realtime->addBookingUpdatedListener(this, reload);
    realtime->addBookingApprovedListener(this, reload);
    realtime->addBookingDeletedListener(this, reload);
    Q_EMIT stateChanged(); // the role is known now
    _loadBookings(true);
    _loadDayAvailability(m_today);
    if (!m_draftId.isEmpty())
        _loadAndOpenDraft();
}

void CalendarScreenController::setDraftId(const QString& id)
{
    if (m_draftId == id)
        return;
    m_draftId = id;
    Q_EMIT draftIdChanged();
    // Before rootAttached there is no root to load through, so the id just waits in m_draftId. An
    // empty id starts no load.
    if (m_started && !id.isEmpty())
        _loadAndOpenDraft();
}

// Moves the whole calendar to the given day: focus, selection and both pagers return to it. The
// built pages must go because page numbers and the today and bookable marks are counted from
// m_today.
void CalendarScreenController::setToday(QDate today)
{
    if (m_today == today)
        return;
    m_today = today;
    m_focusedMonth = today;
    m_selected = today;
    m_monthPage = kMonthPagesBack;
    m_yearPage = kYearPagesBack;
    _invalidatePages();
    Q_EMIT viewChanged();
    Q_EMIT selectionChanged();
}

void CalendarScreenController::setViewMode(const QString& mode)
{
    if ((mode != kMonth && mode != kYear) || mode == m_viewMode)
        return;
    m_viewMode = mode;
    // The focused month stays; each pager shows its page for it.
    m_monthPage = calendar::monthPage(m_focusedMonth, m_today);
    // While one pager is in use the other's page number is not updated by showMonthPage or
    // showYearPage, so both are worked out again from the focused month.
    m_yearPage = calendar::yearPage(m_focusedMonth.year(), m_today.year());
    Q_EMIT viewChanged();
    Q_EMIT selectionChanged(); // "New Event" shows in month mode only
}

QString CalendarScreenController::headerText() const
{
    return m_focusedMonth.toString(m_viewMode == kMonth ? QStringLiteral("yyyy/MM") : QStringLiteral("yyyy"));
}

// With no root or nobody signed in the answer is true, so the calendar falls back to the plain
// user's view rather than the staff one.
bool CalendarScreenController::isUser() const
{
    if (!app())
        return true;
    const auto& user = app()->authProvider()->user();
    return !user || user->role == UserRole::USER;
}

// Staff get a day list limited to bookings under review or approved; a plain user's list is not
// narrowed this way.
bool CalendarScreenController::_reviewFilter() const
{
    return !isUser();
}

// Joins the calendar's own day to the present clock time, so that a day given to setToday also
// moves the booking limit.
QDate CalendarScreenController::_getMinimumBookableDate() const
{
    return minimumBookableDate(QDateTime(m_today, QTime::currentTime()));
}

GridContext CalendarScreenController::_gridContext() const
{
    GridContext context;
    context.today = m_today;
    context.minimum = _getMinimumBookableDate();
    if (m_selected.isValid())
        context.selected = m_selected;
    context.canTapAnyDay = !isUser();
    return context;
}

// Days with an empty slot list are kept with a count of 0, which differs from a missing day: 0
// means the server offers nothing, missing means the bookings decide.
QHash<QString, int> CalendarScreenController::_knownSlotCounts() const
{
    QHash<QString, int> counts;
    for (auto it = m_availabilityCache.cbegin(); it != m_availabilityCache.cend(); ++it)
        counts.insert(it.key(), int(it->availableTimeSlots.size()));
    return counts;
}

// A cached answer wins even when it is empty. Without one, the empty map passed on makes the count
// come from the half-days: a day with just its morning taken gives 1.
int CalendarScreenController::availableSlotsOn(QDate day) const
{
    const auto known = m_availabilityCache.constFind(dayKey(day));
    if (known != m_availabilityCache.cend())
        return int(known->availableTimeSlots.size());
    return availableSlots(day, m_index, {});
}

// Takes over a new list and replaces the index with it. The index holds pointers into m_bookings,
// so that list must not be changed elsewhere without building the index again.
void CalendarScreenController::setBookings(QList<Booking> bookings)
{
    // By day, then start time: the keys are taken once (a date-time's day
    // costs a zone conversion), then the records are moved into that order.
    struct Key {
        qint64 day;
        // A view into the string of the record in `bookings`, which is why the records are moved
        // only after sorting has finished.
        QStringView start;
        qsizetype at;
    };
    std::vector<Key> keys;
    keys.reserve(std::size_t(bookings.size()));
    for (qsizetype i = 0; i < bookings.size(); ++i)
        keys.push_back({bookings.at(i).date.date().toJulianDay(), bookings.at(i).startTime, i});
    // Start times are compared as text, so "09:00" comes before "13:00" thanks to its leading
    // zero. Bookings with the same day and start keep the order in which they arrived.
    std::stable_sort(keys.begin(), keys.end(),
        [](const Key& a, const Key& b) { return a.day != b.day ? a.day < b.day : a.start < b.start; });
    QList<Booking> sorted;
    sorted.reserve(bookings.size());
    for (const Key& key : keys)
        sorted.append(std::move(bookings[key.at]));
    m_index = BookingIndex(); // holds pointers into the old list
    // The old list is held here rather than freed by the assignment, so that its size can decide
    // where it is freed.
    QList<Booking> old = std::exchange(m_bookings, std::move(sorted));
    m_index = BookingIndex(m_bookings);
    // Freeing ten thousand records takes 10–20 ms: a large old list is freed
    // on the thread pool rather than in the middle of a frame.
    if (old.size() >= 1000)
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old.clear(); });
    _invalidatePages();
    Q_EMIT selectionChanged();
}

// Drops the built pages of both pagers. The revision goes up after the clearing, so a reader that
// answers revisionChanged by asking for a page gets a newly built one.
void CalendarScreenController::_invalidatePages()
{
    m_monthPages.clear();
    m_yearPages.clear();
    ++m_revision;
    Q_EMIT revisionChanged();
}

// Builds a page on first request and answers from the cache until _invalidatePages. The second
// argument is not read.
QVariantList CalendarScreenController::monthCells(int page, int)
{
    const QDate month = monthOfPage(page, m_today);
    const int key = monthKey(month.year(), month.month());
    const auto cached = m_monthPages.constFind(key);
    if (cached != m_monthPages.cend())
        return *cached;
    QVariantList cells;
    cells.reserve(42);
    for (const MonthCell& c : monthGrid(month.year(), month.month(), m_index, _gridContext()))
        cells.append(cellMap(c));
    m_monthPages.insert(key, cells);
    return cells;
}

QVariantList CalendarScreenController::yearMonths(int page, int)
{
    // Page kYearPagesBack is the current year: with today in 2025, the page after it is 2026 and
    // the page before it 2024.
    const int year = m_today.year() + page - kYearPagesBack;
    const auto cached = m_yearPages.constFind(year);
    if (cached != m_yearPages.cend())
        return *cached;
    const GridContext context = _gridContext();
    // Taken once for the whole page, since building the map walks the availability cache and
    // twelve months use it.
    const QHash<QString, int> known = _knownSlotCounts();
    const QLocale& english = usEnglish();
    QVariantList months;
    for (int month = 1; month <= 12; ++month) {
        QVariantList days;
        days.reserve(42);
        for (const YearDay& d : compactMonth(year, month, m_index, context, known)) {
            if (d.day == 0) {
                days.append(QVariantMap {{QStringLiteral("day"), 0}});
                continue;
            }
            days.append(QVariantMap {{QStringLiteral("day"), d.day}, {QStringLiteral("date"), d.date},
                {QStringLiteral("today"), d.today}, {QStringLiteral("active"), d.active},
                {QStringLiteral("selected"), d.date == m_selected}, {QStringLiteral("barColor"), d.barColor}});
        }
        months.append(QVariantMap {{QStringLiteral("name"), english.monthName(month, QLocale::ShortFormat)},
            {QStringLiteral("month"), month}, {QStringLiteral("year"), year},
            {QStringLiteral("current"), year == m_today.year() && month == m_today.month()},
            {QStringLiteral("days"), days}});
    }
    m_yearPages.insert(year, months);
    return months;
}

// Changes the selection without checking whether the day can be tapped; callers do that where it
// matters. Choosing the selected day again does nothing and sends no signal.
void CalendarScreenController::_select(QDate day)
{
    if (m_selected == day)
        return;
    m_selected = day;
    _invalidatePages(); // the selection marks are drawn again, in both views
    Q_EMIT selectionChanged();
}

// Sets both page numbers, so the pagers agree whichever is shown. The built pages stay, as none of
// them depends on the focused month.
void CalendarScreenController::_focusMonth(QDate day)
{
    m_focusedMonth = day;
    m_monthPage = calendar::monthPage(day, m_today);
    m_yearPage = calendar::yearPage(day.year(), m_today.year());
    Q_EMIT viewChanged();
}

bool CalendarScreenController::selectDay(QDate day)
{
    if (!day.isValid())
        return false;
    const bool bookable = isBookable(day, _getMinimumBookableDate());
    // Staff may select a full, past or weekend day; a plain user needs a bookable day with a free
    // half-day. This looks at the bookings and blocks, not at the server's slots, so a selectable
    // day can still have showNewEvent return false.
    const bool tappable = (bookable && !m_index.occupancyOn(day).full()) || !isUser();
    if (!tappable)
        return false;
    _select(day);
    return true;
}

bool CalendarScreenController::tapYearDay(QDate day)
{
    // Staff have no exception here, unlike in selectDay: a day without a free slot takes no tap in
    // the year view.
    if (!day.isValid() || !isBookable(day, _getMinimumBookableDate()) || day < m_today || availableSlotsOn(day) < 1)
        return false;
    m_viewMode = kMonth;
    _select(day);
    _focusMonth(day);
    // _select is silent when the day was already selected, yet the switch to month mode can change
    // showNewEvent, so the signal is sent here regardless.
    Q_EMIT selectionChanged();
    return true;
}

void CalendarScreenController::moveSelection(int days)
{
    const QDate from = m_selected.isValid() ? m_selected : m_today;
    QDate to = from.addDays(days);
    // The month pager reaches back twelve months.
    const QDate earliest = monthOfPage(0, m_today);
    if (to < earliest)
        return;
    _select(to);
    // The pager moves only when the selection leaves the focused month: one day on from 31 January
    // focuses February, while 10 to 11 January leaves the page alone.
    if (to.year() != m_focusedMonth.year() || to.month() != m_focusedMonth.month())
        _focusMonth(to);
}

// Paging changes the focused month but leaves the selected day and its list as they are.
void CalendarScreenController::showMonthPage(int page)
{
    page = std::clamp(page, 0, monthPageCount() - 1);
    if (page == m_monthPage)
        return;
    m_monthPage = page;
    m_focusedMonth = monthOfPage(page, m_today);
    Q_EMIT viewChanged();
}

void CalendarScreenController::showYearPage(int page)
{
    page = std::clamp(page, 0, yearPageCount() - 1);
    if (page == m_yearPage)
        return;
    m_yearPage = page;
    const int year = m_today.year() + page - kYearPagesBack;
    // Day 1 exists in every month, whereas keeping the day could give an invalid date, such as 29
    // February carried from 2024 to 2025.
    m_focusedMonth = QDate(year, m_focusedMonth.month(), 1);
    Q_EMIT viewChanged();
}

QString CalendarScreenController::dayHeading() const
{
    return m_selected.isValid() ? usEnglish().toString(m_selected, QStringLiteral("ddd, MMM d")) : QString();
}

QVariantList CalendarScreenController::dayItems() const
{
    QVariantList list;
    if (!m_selected.isValid())
        return list;
    const bool user = isUser();
    for (const DayItem& item : calendar::dayItems(m_selected, m_index, _reviewFilter())) {
        if (item.block) {
            // "09:00 - 13:00" splits into two ends, which are formatted as a range; text that does
            // not split into exactly two is shown unchanged.
            const QStringList ends = item.block->time.split(QStringLiteral(" - "));
            list.append(QVariantMap {{QStringLiteral("kind"), QStringLiteral("block")},
                {QStringLiteral("title"), user ? QStringLiteral("Reserved") : item.block->label},
                {QStringLiteral("time"),
                    ends.size() == 2 ? TimeFormatter::formatTimeRange(ends[0], ends[1]) : item.block->time}});
            continue;
        }
        // An item without a block is taken to hold a booking, and the pointer is not checked. It
        // points into m_bookings, so its values are copied into the map rather than the pointer
        // being handed on.
        const Booking& b = *item.booking;
        const bool pulse = b.status == BookingStatus::UNDER_REVIEW || b.status == BookingStatus::NEED_EDIT
            || b.status == BookingStatus::NEED_RESCHEDULE;
        list.append(QVariantMap {{QStringLiteral("kind"), QStringLiteral("booking")}, {QStringLiteral("id"), b.id},
            {QStringLiteral("title"), user ? QStringLiteral("Reserved") : b.companyName},
            {QStringLiteral("time"), TimeFormatter::formatBookingTimeSlot(b.startTime, b.durationName())},
            {QStringLiteral("statusWord"), statusWord(b.status)},
            {QStringLiteral("statusColor"), statusColor(b.status)}, {QStringLiteral("pulse"), pulse},
            {QStringLiteral("details"), !user}, {QStringLiteral("interestArea"), b.interestArea.value_or(QString())},
            {QStringLiteral("attendees"), b.expectedAttendees}});
    }
    return list;
}

QString CalendarScreenController::dayEmptyText() const
{
    if (!m_selected.isValid())
        return QStringLiteral("Select a date");
    return m_selected < m_today ? QStringLiteral("Past date") : QStringLiteral("No events");
}

// ADMIN is the one role refused outright; for the rest the selected day decides. newEvent asks
// this again before it starts the flow.
bool CalendarScreenController::showNewEvent() const
{
    if (!m_selected.isValid() || m_viewMode != kMonth || !app())
        return false;
    const auto& user = app()->authProvider()->user();
    if (user && user->role == UserRole::ADMIN)
        return false;
    return isBookable(m_selected, _getMinimumBookableDate()) && availableSlotsOn(m_selected) > 0;
}

QVariant CalendarScreenController::draft() const
{
    return m_draft ? QVariant::fromValue(*m_draft) : QVariant();
}

void CalendarScreenController::retry()
{
    _loadBookings(true);
}

QCoro::Task<> CalendarScreenController::_loadBookings(bool showLoading)
{
    MyApp* root = app();
    if (!root)
        co_return;
    // Numbers this load. A later call raises the member, which marks this one as outdated once its
    // answer arrives.
    const int generation = ++m_loadGeneration;
    if (showLoading)
        m_loading = true;
    m_error.clear();
    Q_EMIT stateChanged();
    // Taken before the wait, because afterwards the controller may no longer exist and its members
    // must not be read until this has been checked.
    const auto alive = this->alive();
    QList<Booking> loaded;
    QString failure;
    try {
        auto get = root->apiService()->getCalendarBookings(!isUser());
        loaded = co_await std::move(get);
    } catch (const std::exception& e) {
        failure = failureText(e);
        if (failure.isEmpty())
            failure = QStringLiteral("Unknown error");
    }
    // Dropped when the screen has gone, or when a later load has started.
    if (!alive || generation != m_loadGeneration)
        co_return;
    // A failed load leaves the earlier bookings and the index in place, and only the error and
    // loading state change.
    if (!failure.isEmpty()) {
        m_error = failure;
        m_loading = false;
        Q_EMIT stateChanged();
        co_return;
    }
    setBookings(std::move(loaded));
    m_loading = false;
    Q_EMIT stateChanged();
}

QCoro::Task<> CalendarScreenController::_loadDayAvailability(QDate day, std::optional<QString> visitType)
{
    MyApp* root = app();
    if (!root || !day.isValid())
        co_return;
    const QString key = dayKey(day);
    // Cleared before the request, so the picker finds no availability while the answer is pending,
    // or after a failure, rather than that of another day.
    m_currentAvailability.reset();
    std::optional<VisitType> type;
    if (visitType)
        type = fromWireName<VisitType>(*visitType);
    const auto alive = this->alive();
    try {
        auto check = root->apiService()->checkAvailability(day, type);
        const QJsonObject answer = co_await std::move(check);
        if (!alive)
            co_return;
        DayAvailability availability = DayAvailability::fromJson(answer);
        m_availabilityCache.insert(key, availability);
        m_currentAvailability = std::move(availability);
        // Month pages are built without slot counts, so they can stay; the year pages use the
        // counts to decide which days are active.
        m_yearPages.clear();
        ++m_revision;
        Q_EMIT revisionChanged();
        Q_EMIT selectionChanged();
    } catch (const std::exception&) {
        // The slot count falls back to the bookings.
    }
}

// The callbacks go to the flow and may run after this controller has gone, so they hold a QPointer
// and check it instead of capturing `this`.
bool CalendarScreenController::newEvent()
{
    if (!showNewEvent())
        return false;
    const QPointer<CalendarScreenController> self(this);
    BookingFlowService::Opener opener;
    opener.isShown = [self] { return !self.isNull(); };
    opener.loadAvailability = [self](QDate day, QString visitType) {
        if (self)
            self->_loadDayAvailability(day, visitType);
    };
    opener.showPeriodPicker = [self](QDate day) {
        if (self)
            Q_EMIT self->periodPickerRequested(day);
    };
    opener.timeChosen = [](QTime) {};
    m_flow->startBookingFlowWithPeriodSelection(std::move(opener), m_selected);
    return true;
}

void CalendarScreenController::attachPicker(SlotPickerController* picker)
{
    if (!picker)
        return;
    const QPointer<CalendarScreenController> self(this);
    // The getter reads m_currentAvailability on each call, so a picker attached before the answer
    // arrives sees it later without being attached again.
    picker->setAvailabilityGetter(
        [self]() -> std::optional<DayAvailability> { return self ? self->m_currentAvailability : std::nullopt; });
}

// Forgets the selected day's cached answer, so availableSlotsOn counts from the bookings until
// availability is loaded again.
void CalendarScreenController::pickerClosed()
{
    if (m_selected.isValid())
        m_availabilityCache.remove(dayKey(m_selected));
    m_currentAvailability.reset();
}

void CalendarScreenController::openBooking(const QString& id)
{
    if (!app() || id.isEmpty())
        return;
    auto* navigation = NavigationService::forRoot(app());
    if (isUser())
        navigation->navigateToBookingDetails(id);
    else
        navigation->navigateToApprovalsWithBooking(id);
}

QCoro::Task<> CalendarScreenController::_loadAndOpenDraft()
{
    MyApp* root = app();
    if (!root || m_draftId.isEmpty())
        co_return;
    const auto alive = this->alive();
    try {
        auto get = root->apiService()->getBookingById(m_draftId);
        Booking booking = co_await std::move(get);
        if (!alive)
            co_return;
        const QDate day = booking.date.date();
        // The draft's day is selected directly, not through selectDay, so a draft on a past or
        // full day still opens for a plain user.
        _select(day);
        _focusMonth(day);
        if (m_viewMode != kMonth) {
            m_viewMode = kMonth;
            Q_EMIT viewChanged();
        }
        _loadDayAvailability(day);
        m_draft = std::move(booking);
    } catch (const std::exception& e) {
        if (alive)
            ToastNotification::forRoot(root)->show(
                QStringLiteral("Error loading draft: ") + failureText(e), ToastNotification::ToastType::Error);
        co_return;
    }
    // After the next frame, when the screen is still open.
    const QPointer<CalendarScreenController> self(this);
    // The timer has `this` as its context, so it does not fire once the controller is destroyed.
    QTimer::singleShot(0, this, [self] {
        if (self && self->app())
            Q_EMIT self->draftReady();
    });
}

void CalendarScreenController::draftClosed(bool saved)
{
    m_draft.reset();
    // Sent with the draft already cleared, so a reader that calls draft() in answer gets an empty
    // QVariant.
    Q_EMIT draftReady();
    if (saved)
        _loadBookings(true);
}

} // namespace nimbrel
