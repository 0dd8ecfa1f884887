#pragma once

#include "models/day_availability.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace nimbrel {

// The period picker's state: the day's periods, the selected one, and the
// start time that "Confirm" hands on. With a getter it also polls for the
// periods, as the loading picker does: every 100 ms, at most 300 times,
// stopping at the first answer with periods or when `active` goes false.
class SlotPickerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {period, label, startTime, available, blockedBy, isMorning} per period, in the server's order.
    Q_PROPERTY(QVariantList periods READ periodsForQml NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(bool polling READ polling NOTIFY pollingChanged)
    // The sheet is shown; the poll runs only while it is.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY pollingChanged)

public:
    static constexpr int kPollLimit = 300;
    static constexpr int kPollIntervalMs = 100;

    using Getter = std::function<std::optional<DayAvailability>()>;

    explicit SlotPickerController(QObject* parent = nullptr);

    // The periods handed by an opener that already has them.
    void setPeriods(const QList<AvailablePeriod>& periods);
    // The availability most recently loaded by the opener, asked on each poll.
    void setAvailabilityGetter(Getter getter);
    int polls() const { return m_polls; }

    const QList<AvailablePeriod>& periods() const { return m_periods; }
    QVariantList periodsForQml() const;
    bool loading() const { return m_periods.isEmpty(); }
    int selectedIndex() const { return m_selected; }
    bool canConfirm() const;
    bool polling() const { return m_timer.isActive(); }
    bool active() const { return m_active; }
    void setActive(bool active);

    // Selects an available period; taken ones ignore the tap.
    Q_INVOKABLE void select(int index);
    // The selected period's start as hour and minute, or nothing when it is
    // not two whole numbers joined by ":".
    std::optional<QTime> confirmedTime() const;
    // "Confirm": emits confirmed(hour, minute) when there is a time to hand on.
    Q_INVOKABLE bool confirm();

Q_SIGNALS:
    void changed();
    void pollingChanged();
    void confirmed(int hour, int minute);

private:
    void _poll();

    QList<AvailablePeriod> m_periods;
    int m_selected = -1;
    Getter m_getter;
    QTimer m_timer;
    int m_polls = 0;
    bool m_active = false;
};

} // namespace nimbrel
