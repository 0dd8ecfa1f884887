#pragma once

#include "booking.h"

#include <QtCore/QDate>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTime>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace nimbrel {

// A start time the server offers on a day, with the longest visit (hours) that fits.
class AvailableTimeSlot {
    Q_GADGET
public:
    QString time;
    int maxDuration = 0;

    static AvailableTimeSlot fromJson(const QJsonObject& json);
    bool operator==(const AvailableTimeSlot&) const = default;
};

// A half-day of another day that booking a period would also take.
class BlockedPeriod {
    Q_GADGET
public:
    QString date;
    QString period;

    static BlockedPeriod fromJson(const QJsonObject& json);
    bool operator==(const BlockedPeriod&) const = default;
};

// One period of a day ("MORNING", "AFTERNOON", …), free or taken.
class AvailablePeriod {
    Q_GADGET
    QML_VALUE_TYPE(availablePeriod)
    Q_PROPERTY(QString period MEMBER period CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString startTime MEMBER startTime CONSTANT)
    Q_PROPERTY(bool available MEMBER available CONSTANT)
    Q_PROPERTY(QString blockedBy READ blockedByText CONSTANT)
    Q_PROPERTY(bool isMorning READ isMorning CONSTANT)

public:
    QString period;
    QString label;
    QString startTime; // "HH:mm"
    bool available = false;
    std::optional<QString> blockedBy;
    std::optional<QList<BlockedPeriod>> willBlock;

    static AvailablePeriod fromJson(const QJsonObject& json);
    QString blockedByText() const { return blockedBy.value_or(QString()); }
    bool isMorning() const { return period == QLatin1String("MORNING"); }
    // The start as hour and minute: two whole numbers joined by ":" (each
    // within a day's range), or nothing.
    std::optional<QTime> startClock() const;
    bool operator==(const AvailablePeriod&) const = default;
};

// What one day offers, as GET /api/bookings/availability/<day> answers it.
class DayAvailability {
    Q_GADGET
public:
    QString date; // "yyyy-MM-dd"
    bool isFull = false;
    QList<AvailableTimeSlot> availableTimeSlots; // absent reads as empty
    std::optional<QList<AvailablePeriod>> availablePeriods;
    std::optional<QList<AvailablePeriod>> allPeriods;
    QList<Booking> existingBookings;

    // Throws RecordFormatException when a key breaks its rule (nested
    // records and bookings included).
    static DayAvailability fromJson(const QJsonObject& json);
};

} // namespace nimbrel
