/*
 * Holds what the user enters to book one room on one day, checks it and posts it through the rooms
 * screen. The time rules sit in roomrules; this code feeds them the day, the current minute and
 * the entries, and stores the times they return. openWheel sets the bounds that pickWheel and the
 * hour texts read, so it has to come first. submit() runs the field checks, then the refusal
 * rules, then the post, and submitted() follows only a booking that was taken.
 */
#include "room_booking_form_controller.h"

#include "my_app.h"
#include "utils/toast_notification.h"
#include "utils/us_english.h"

#include <QtCore/QLocale>

namespace nimbrel {

namespace {

constexpr int kFormMessageMs = 4000;

} // namespace

RoomBookingFormController::RoomBookingFormController(QObject* parent)
    : PageController(parent)
{
}

RoomBookingFormController::~RoomBookingFormController() = default;

void RoomBookingFormController::componentComplete()
{
    PageController::componentComplete();
    resetTimes();
}

void RoomBookingFormController::setScreen(RoomsScreenController* screen)
{
    if (m_screen == screen)
        return;
    m_screen = screen;
    // The form books the page's day, unless told another.
    if (screen && !m_day.isValid())
        m_day = screen->selectedDay();
    // With the root set here, the base's completion finds one and does not look it up again.
    if (screen && screen->app())
        setRoot(screen->app());
    resetTimes();
    Q_EMIT setupChanged();
}

void RoomBookingFormController::setRoom(const QString& room)
{
    if (m_room == room)
        return;
    // The times stay as picked: their starting values depend on the day and the clock, not on the
    // room.
    m_room = room;
    Q_EMIT setupChanged();
}

void RoomBookingFormController::setDay(QDate day)
{
    if (m_day == day)
        return;
    m_day = day;
    // Times picked for the former day are discarded, since the starting values depend on whether
    // the day is today.
    resetTimes();
    Q_EMIT setupChanged();
}

void RoomBookingFormController::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    resetTimes();
}

QDateTime RoomBookingFormController::now() const
{
    // A clock given to setClock wins over the screen's, and the system clock is the last resort;
    // without an own clock, form and page therefore share one time.
    if (m_clock)
        return m_clock();
    return m_screen ? m_screen->now() : QDateTime::currentDateTime();
}

bool RoomBookingFormController::_isToday() const
{
    return m_day.isValid() && m_day == now().date();
}

int RoomBookingFormController::_nowMinute() const
{
    return roomrules::minuteOfDay(now().time());
}

QString RoomBookingFormController::title() const
{
    const auto room = Rooms::fromWireName(m_room);
    return QStringLiteral("Book ") + (room ? Rooms::label(*room) : Rooms::spacedName(m_room));
}

QString RoomBookingFormController::dayText() const
{
    return usEnglish().toString(m_day, QStringLiteral("dddd, MMMM d, yyyy"));
}

int RoomBookingFormController::capacity() const
{
    const auto room = Rooms::fromWireName(m_room);
    return room ? Rooms::capacity(*room) : 0;
}

QString RoomBookingFormController::attendeesHint() const
{
    return QStringLiteral("Max: ") + QString::number(capacity());
}

void RoomBookingFormController::setPurpose(const QString& text)
{
    if (m_purpose == text)
        return;
    m_purpose = text;
    Q_EMIT changed();
}

void RoomBookingFormController::setAttendees(const QString& text)
{
    if (m_attendees == text)
        return;
    m_attendees = text;
    Q_EMIT changed();
}

void RoomBookingFormController::setVertical(const QString& code)
{
    // An unknown code is ignored and the former choice stays; an empty one clears it.
    if (m_vertical == code || (!code.isEmpty() && !roomrules::verticalCodes().contains(code)))
        return;
    m_vertical = code;
    Q_EMIT changed();
}

QVariantList RoomBookingFormController::verticalOptions()
{
    QVariantList options;
    for (const QString& code : roomrules::verticalCodes())
        options.append(
            QVariantMap {{QStringLiteral("value"), code}, {QStringLiteral("label"), roomrules::verticalLabel(code)}});
    return options;
}

QString RoomBookingFormController::purposeError() const
{
    // Silent until the first submit; after that the rules run on every read, so the error follows
    // the typing.
    return m_checked ? roomrules::fieldErrors(m_purpose, m_attendees).purpose : QString();
}

QString RoomBookingFormController::attendeesError() const
{
    return m_checked ? roomrules::fieldErrors(m_purpose, m_attendees).attendees : QString();
}

void RoomBookingFormController::resetTimes()
{
    m_times = roomrules::initialTimes(_isToday(), _nowMinute());
    Q_EMIT changed();
}

QString RoomBookingFormController::wheelTitle() const
{
    return m_wheelForStart ? QStringLiteral("Start Time") : QStringLiteral("End Time");
}

QStringList RoomBookingFormController::wheelHourTexts() const
{
    QStringList texts;
    // Pads to two digits, so hour 9 reads 09.
    for (int hour : roomrules::wheelHours(m_wheelBounds))
        texts.append(QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')));
    return texts;
}

QStringList RoomBookingFormController::wheelMinuteTexts()
{
    return {QStringLiteral("00"), QStringLiteral("30")};
}

bool RoomBookingFormController::openWheel(bool forStart)
{
    const roomrules::WheelBounds bounds
        = forStart ? roomrules::startBounds(_isToday(), _nowMinute()) : roomrules::endBounds(m_times.start);
    // Returns before anything is stored, so a refused opening leaves the former wheel as it was.
    if (bounds.empty()) {
        _showMessage(QStringLiteral("No available time slots for this date"));
        return false;
    }
    m_wheelForStart = forStart;
    m_wheelBounds = bounds;
    m_wheelPosition = roomrules::wheelStart(forStart ? m_times.start : m_times.end, bounds);
    Q_EMIT wheelChanged();
    return true;
}

void RoomBookingFormController::pickWheel(int hourIndex, int minuteIndex)
{
    // hourIndex counts from the first hour offered, not from midnight: with hours 9, 10 and 11,
    // index 1 is the line that reads 10, and minuteIndex 1 is the one that reads 30.
    const int minute = roomrules::wheelMinute(roomrules::wheelHours(m_wheelBounds), {hourIndex, minuteIndex});
    m_times = m_wheelForStart ? roomrules::pickStart(m_times, minute) : roomrules::pickEnd(m_times, minute);
    m_wheelPosition = {hourIndex, minuteIndex};
    Q_EMIT changed();
}

QJsonObject RoomBookingFormController::requestBody() const
{
    return roomrules::requestBody({m_room, m_day, m_times, m_purpose, m_attendees, m_vertical});
}

void RoomBookingFormController::submit()
{
    // _submit sets m_submitting before its first wait, so a second press while the post is under
    // way does nothing.
    if (!m_submitting)
        _submit();
}

QCoro::Task<> RoomBookingFormController::_submit()
{
    m_checked = true;
    Q_EMIT changed();
    if (roomrules::fieldErrors(m_purpose, m_attendees).any())
        co_return;
    roomrules::FormInput input;
    input.times = m_times;
    // The clock is read again here, as time has gone by since the times were picked.
    input.today = _isToday();
    input.nowMinute = _nowMinute();
    input.attendees = m_attendees;
    input.capacity = capacity();
    if (const auto refusal = roomrules::submitRefusal(input)) {
        _showMessage(*refusal);
        co_return;
    }
    RoomsScreenController* screen = m_screen;
    if (!screen || !app())
        co_return; // nobody to post it
    m_submitting = true;
    Q_EMIT changed();
    const auto alive = this->alive();
    // The body is built before the wait, so edits made meanwhile do not reach this request.
    auto post = screen->submitBooking(requestBody());
    const bool taken = co_await std::move(post);
    if (!alive)
        co_return; // the sheet went away meanwhile
    // Cleared whether or not the booking was taken: if it was not, the form keeps its entries and
    // can be sent again.
    m_submitting = false;
    Q_EMIT changed();
    if (taken)
        Q_EMIT submitted();
}

void RoomBookingFormController::_showMessage(const QString& text) const
{
    if (MyApp* root = app())
        ToastNotification::forRoot(root)->show(text, ToastType::Error, kFormMessageMs);
}

} // namespace nimbrel
