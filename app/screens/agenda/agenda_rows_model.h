#pragma once

// The agenda's timeline as one flat list: a row for each day (its weekday
// pill, date and event count) followed by a row for each of its bookings.
// A flat list lets the view make only the rows on screen, so a month of
// thousands of bookings scrolls like a short one.
//   ListView { model: controller.rows
//              delegate: Loader { required property string kind … } }

#include "models/booking.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

namespace nimbrel {

struct AgendaRow {
    QString key; // "day:yyyy-MM-dd" or "booking:<id>", unique in the list
    bool isDay = false;
    QDate date; // the day of the row (a booking row: its day)
    bool today = false;
    bool firstDay = false; // the day starts the timeline: no connector above its pill
    bool lastDay = false; // the day ends the timeline: no connector below its pill
    // A day row.
    QString weekday; // "MON"
    QString dayNumber; // "10"
    QString monthYear; // "March 2025"
    QString countText; // "2 events"
    // A booking row.
    QString bookingId;
    QString startTime;
    QString duration; // "2h"
    QString company;
    QString visitLabel;
    int visitTone = 0; // agenda::ChipTone
    QString attendees; // "12 attendees"
    bool lastOfDay = false;
    QString accessibleName;

    bool operator==(const AgendaRow&) const = default;
};

class AgendaRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        DateRole,
        TodayRole,
        FirstDayRole,
        LastDayRole,
        WeekdayRole,
        DayNumberRole,
        MonthYearRole,
        CountTextRole,
        BookingIdRole,
        StartTimeRole,
        DurationRole,
        CompanyRole,
        VisitLabelRole,
        VisitToneRole,
        AttendeesRole,
        LastOfDayRole,
        AccessibleNameRole,
    };

    explicit AgendaRowsModel(QObject* parent = nullptr);

    // The rows of a list of bookings (already in list order) for the focused month.
    static QList<AgendaRow> rowsFor(const QList<Booking>& bookings, QDate month, QDate today);

    // A list of another month starts afresh; the same month's new rows are
    // applied by key, so the rows that stay keep their delegates (and the
    // view its place).
    void setRows(QList<AgendaRow> rows, bool afresh);

    int count() const { return int(m_rows.size()); }
    const AgendaRow& at(int row) const { return m_rows.at(row); }
    const QList<AgendaRow>& rows() const { return m_rows; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The booking row `step` booking rows away from `row` (day rows are
    // passed over); `row` itself when there is none that far. From -1 (no
    // current row) a step forward gives the first booking.
    Q_INVOKABLE int bookingRowFrom(int row, int step) const;
    // The booking row at `row` or after it, else the last one before it; -1 without bookings.
    Q_INVOKABLE int bookingRowNear(int row) const;
    // The row of a booking, or -1.
    Q_INVOKABLE int rowOfBooking(const QString& id) const;

Q_SIGNALS:
    void countChanged();

private:
    friend struct KeyedRows;
    QList<AgendaRow> m_rows;
};

} // namespace nimbrel
