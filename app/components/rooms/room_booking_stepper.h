#pragma once

// The three-step status stepper of a room booking request, shared by its
// card and its details: "Submitted", "Pending" and the final word, which step
// stands for the status, and which circle and line take the status colour.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace nimbrel {

namespace room_booking_stepper {

inline constexpr int kStepCount = 3;

// "Approved", "Rejected" or "Cancelled" for those statuses, "Approved" for
// any other.
QString finalLabel(const QString& status);
// Step 0 "Submitted", 1 "Pending", 2 the final label; empty outside.
QString stepLabel(const QString& status, int step);
// 1 for PENDING; 2 for APPROVED, REJECTED and CANCELLED; 0 for anything else.
int currentStep(const QString& status);
// The colour of a step's circle: the status colour for the current step,
// nothing (the theme's grey) for every other one.
std::optional<QColor> circleColor(const QString& status, int step);
// The colour of the line that leads into `step` (1 or 2): the status colour
// when it leads into the current step, nothing (grey) otherwise.
std::optional<QColor> lineColor(const QString& status, int step);
// Whether a halo pulses around the current circle: for PENDING only.
bool pulses(const QString& status);

} // namespace room_booking_stepper

// The stepper of one status, for RoomBookingStatusStepper.qml. Each step is
// a map: `label`, `current` (its circle takes `statusColor`) and
// `lineCurrent` (the line leading into it takes `statusColor`).
//   RoomBookingStepper { id: stepper; status: booking.status }
//   Repeater { model: stepper.steps.length … stepper.steps[index].label }
class RoomBookingStepper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QVariantList steps READ steps NOTIFY statusChanged)
    Q_PROPERTY(int currentStep READ currentStep NOTIFY statusChanged)
    Q_PROPERTY(QString currentLabel READ currentLabel NOTIFY statusChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY statusChanged)
    Q_PROPERTY(bool pulsing READ pulsing NOTIFY statusChanged)

public:
    explicit RoomBookingStepper(QObject* parent = nullptr);

    QString status() const { return m_status; }
    void setStatus(const QString& status);
    QVariantList steps() const;
    int currentStep() const { return room_booking_stepper::currentStep(m_status); }
    QString currentLabel() const { return room_booking_stepper::stepLabel(m_status, currentStep()); }
    QColor statusColor() const;
    bool pulsing() const { return room_booking_stepper::pulses(m_status); }

Q_SIGNALS:
    void statusChanged();

private:
    QString m_status;
};

} // namespace nimbrel
