/*
 * Keeps a day's periods with the selected index, and turns a confirmed selection into an hour and
 * a minute. Periods come directly through setPeriods or from a timer that asks the getter until it
 * returns some.
 */
#include "slot_picker_controller.h"

#include <QtCore/QVariantMap>

namespace nimbrel {

SlotPickerController::SlotPickerController(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(kPollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SlotPickerController::_poll);
}

void SlotPickerController::setPeriods(const QList<AvailablePeriod>& periods)
{
    m_periods = periods;
    // The selection is an index into the old list, so it must be dropped together with it.
    m_selected = -1;
    Q_EMIT changed();
}

void SlotPickerController::setAvailabilityGetter(Getter getter)
{
    m_getter = std::move(getter);
    // A new getter gets the full number of polls.
    m_polls = 0;
    setActive(m_active); // starts the poll when already shown
}

void SlotPickerController::setActive(bool active)
{
    m_active = active;
    // Hiding keeps the poll count: hidden after 120 polls, the picker has 180 left when shown
    // again. The isActive test keeps a repeated call from restarting the running interval.
    if (!active)
        m_timer.stop();
    else if (m_getter && m_periods.isEmpty() && m_polls < kPollLimit && !m_timer.isActive())
        m_timer.start();
    Q_EMIT pollingChanged();
}

void SlotPickerController::_poll()
{
    ++m_polls;
    const std::optional<DayAvailability> day = m_getter ? m_getter() : std::nullopt;
    if (day && day->allPeriods && !day->allPeriods->isEmpty()) {
        // Stopped before the signals, so listeners already read `polling` as false.
        m_timer.stop();
        setPeriods(*day->allPeriods);
        Q_EMIT pollingChanged();
        return;
    }
    // Gives up after 300 polls of 100 ms, about 30 seconds; `loading` stays true because the list
    // is still empty.
    if (m_polls >= kPollLimit) {
        m_timer.stop();
        Q_EMIT pollingChanged();
    }
}

QVariantList SlotPickerController::periodsForQml() const
{
    QVariantList list;
    for (const AvailablePeriod& p : m_periods)
        list.append(QVariantMap {{QStringLiteral("period"), p.period}, {QStringLiteral("label"), p.label},
            {QStringLiteral("startTime"), p.startTime}, {QStringLiteral("available"), p.available},
            {QStringLiteral("blockedBy"), p.blockedByText()}, {QStringLiteral("isMorning"), p.isMorning()}});
    return list;
}

bool SlotPickerController::canConfirm() const
{
    return m_selected >= 0;
}

void SlotPickerController::select(int index)
{
    if (index < 0 || index >= m_periods.size() || !m_periods[index].available || index == m_selected)
        return;
    m_selected = index;
    Q_EMIT changed();
}

std::optional<QTime> SlotPickerController::confirmedTime() const
{
    if (m_selected < 0)
        return std::nullopt;
    return m_periods[m_selected].startClock();
}

// May return false even when canConfirm is true, because a selected period can lack a readable
// start time.
bool SlotPickerController::confirm()
{
    const auto time = confirmedTime();
    if (!time)
        return false;
    Q_EMIT confirmed(time->hour(), time->minute());
    return true;
}

} // namespace nimbrel
