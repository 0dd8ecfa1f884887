#pragma once

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace nimbrel {

namespace booking_rules {
// The days strictly between `today` and `day` that are neither Saturday nor Sunday.
int businessDaysBetween(QDate today, QDate day);
// From `today`, the day on which `preparationDays` weekdays have been counted.
QDate earliestAllowedDate(QDate today, int preparationDays);

// The base information's fields as the wizard and the booking form check them.
struct BaseInformation {
    QString name;
    QString employeeId;
    QString vertical;
    QString organizationName;
    QString organizationType;
    QString organizationTypeOther;
};
// Field name ("name", "employeeId", …) -> error text; empty when all hold.
QVariantMap baseInformationErrors(const BaseInformation& fields);
} // namespace booking_rules

// The engagement step's cards, and which of them the chosen day leaves too
// little preparation time for.
class EngagementTypeDrawerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The day picked in the calendar; none (invalid) greys nothing out.
    Q_PROPERTY(QDateTime selectedDay READ selectedDay WRITE setSelectedDay NOTIFY changed)
    // Today; the real date unless a test sets it.
    // {value, title, description, icon, disabled, hint} for each card, in order.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QString selected READ selected NOTIFY changed)

public:
    static constexpr int kPreparationDays = 3;

    explicit EngagementTypeDrawerController(QObject* parent = nullptr);

    QDate selectedDate() const { return m_selectedDate; }
    void setSelectedDate(QDate date);
    QDateTime selectedDay() const { return m_selectedDate.startOfDay(); }
    void setSelectedDay(const QDateTime& day) { setSelectedDate(day.isValid() ? day.date() : QDate()); }
    QDate today() const { return m_today; }
    void setToday(QDate today);
    QVariantList cards() const;
    QString selected() const { return m_selected; }

    // Whether a card cannot be chosen for the selected day.
    bool isDisabled(const QString& value) const;
    // "Requires 3 prep days. Next available: dd/MM/yyyy".
    QString preparationHint() const;
    // Selects a card; for a greyed-out one selects nothing and returns the
    // hint to show, else returns an empty text.
    Q_INVOKABLE QString choose(const QString& value);

Q_SIGNALS:
    void changed();

private:
    QDate m_selectedDate;
    QDate m_today = QDate::currentDate();
    QString m_selected;
};

// The visit step's two cards.
class VisitTypeDrawerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {value, title, duration, description, icon} for each card, in order.
    Q_PROPERTY(QVariantList cards READ cards CONSTANT)
    Q_PROPERTY(QString selected READ selected NOTIFY changed)

public:
    using QObject::QObject;
    QVariantList cards() const;
    QString selected() const { return m_selected; }
    Q_INVOKABLE void choose(const QString& value);

Q_SIGNALS:
    void changed();

private:
    QString m_selected;
};

} // namespace nimbrel
