/*
 * Flattens bookings grouped by day into the rows of a list view and answers row lookups over them.
 * `rowsFor` is a pure function that builds the day and booking rows with their display texts;
 * `setRows` installs such a list and tells the view, by reset or by keyed changes. The lookups
 * skip day rows, so a current row moved by them lands on bookings.
 */
#include "agenda_rows_model.h"

#include "agenda_rules.h"
#include "utils/keyed_rows.h"
#include "utils/us_english.h"

#include <algorithm>

namespace nimbrel {

AgendaRowsModel::AgendaRowsModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

QList<AgendaRow> AgendaRowsModel::rowsFor(const QList<Booking>& bookings, QDate month, QDate today)
{
    QList<AgendaRow> rows;
    // Without this, the current month would still show a lone row for today, because `groupDays`
    // adds today even when it has no bookings.
    if (bookings.isEmpty())
        return rows;
    // Each day holds indexes into `bookings`, not copies, so the lookups below must use this same
    // list in the same order.
    const QList<agenda::Day> days = agenda::groupDays(bookings, month, today);
    // An exact count: each booking falls into exactly one day, and each day adds one heading.
    rows.reserve(days.size() + bookings.size());
    for (qsizetype d = 0; d < days.size(); ++d) {
        const agenda::Day& day = days.at(d);
        AgendaRow head;
        head.isDay = true;
        head.key = QStringLiteral("day:") + day.date.toString(Qt::ISODate);
        head.date = day.date;
        head.today = day.date == today;
        head.firstDay = d == 0;
        head.lastDay = d == days.size() - 1;
        head.weekday = agenda::weekdayPill(day.date);
        head.dayNumber = QString::number(day.date.day());
        head.monthYear = agenda::monthTitle(day.date);
        head.countText = agenda::eventCountText(int(day.bookings.size()));
        head.accessibleName = usEnglish().toString(day.date, QStringLiteral("dddd, MMMM d, yyyy"))
            + QStringLiteral(", ") + head.countText + (head.today ? QStringLiteral(", today") : QString());
        // Copied rather than moved, because the booking rows below still read `head`.
        rows.append(head);
        for (qsizetype i = 0; i < day.bookings.size(); ++i) {
            const Booking& b = bookings.at(day.bookings.at(i));
            const agenda::VisitChip chip = agenda::visitChip(b.visitType);
            AgendaRow row;
            // The prefix keeps a booking id from colliding with the key of a day row; keyed
            // updates rely on unique keys.
            row.key = QStringLiteral("booking:") + b.id;
            row.date = day.date;
            row.today = head.today;
            row.firstDay = head.firstDay;
            row.lastDay = head.lastDay;
            row.bookingId = b.id;
            row.startTime = b.startTime;
            row.duration = agenda::durationBadge(b.duration);
            row.company = b.companyName;
            row.visitLabel = chip.label;
            row.visitTone = int(chip.tone);
            row.attendees = agenda::attendeesText(b.expectedAttendees);
            row.lastOfDay = i == day.bookings.size() - 1;
            row.accessibleName = b.companyName + QStringLiteral(", ") + chip.label + QStringLiteral(", ") + b.startTime
                + QStringLiteral(", ") + row.duration + QStringLiteral(", ") + row.attendees;
            rows.append(std::move(row));
        }
    }
    return rows;
}

void AgendaRowsModel::setRows(QList<AgendaRow> rows, bool afresh)
{
    // Taken before the rows change, so that `countChanged` fires only when the number differs, not
    // when rows are merely replaced.
    const int before = count();
    if (afresh) {
        beginResetModel();
        // The swap must sit between the begin and end calls, or views would read rows that no
        // longer fit what they know. A reset also makes them drop their delegates.
        m_rows = std::move(rows);
        endResetModel();
    } else {
        KeyedRows::apply(this, m_rows, std::move(rows), [](const AgendaRow& r) { return r.key; });
    }
    if (count() != before)
        Q_EMIT countChanged();
}

int AgendaRowsModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has children only under the invalid root index; returning the count for a valid
    // parent would make it look like a tree.
    return parent.isValid() ? 0 : count();
}

QVariant AgendaRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    // Roles of the other row kind are not rejected: a day row answers BookingIdRole with an empty
    // string, so delegates should look at the kind first.
    const AgendaRow& r = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return r.isDay ? QStringLiteral("day") : QStringLiteral("booking");
    case KeyRole:
        return r.key;
    case DateRole:
        return r.date;
    case TodayRole:
        return r.today;
    case FirstDayRole:
        return r.firstDay;
    case LastDayRole:
        return r.lastDay;
    case WeekdayRole:
        return r.weekday;
    case DayNumberRole:
        return r.dayNumber;
    case MonthYearRole:
        return r.monthYear;
    case CountTextRole:
        return r.countText;
    case BookingIdRole:
        return r.bookingId;
    case StartTimeRole:
        return r.startTime;
    case DurationRole:
        return r.duration;
    case CompanyRole:
        return r.company;
    case VisitLabelRole:
        return r.visitLabel;
    case VisitToneRole:
        return r.visitTone;
    case AttendeesRole:
        return r.attendees;
    case LastOfDayRole:
        return r.lastOfDay;
    case AccessibleNameRole:
        return r.accessibleName;
    default:
        return {};
    }
}

QHash<int, QByteArray> AgendaRowsModel::roleNames() const
{
    // Delegates bind to these names, so renaming one breaks QML without a C++ error. The key role
    // is called "rowKey" here.
    return {{KindRole, "kind"}, {KeyRole, "rowKey"}, {DateRole, "date"}, {TodayRole, "today"},
        {FirstDayRole, "firstDay"}, {LastDayRole, "lastDay"}, {WeekdayRole, "weekday"}, {DayNumberRole, "dayNumber"},
        {MonthYearRole, "monthYear"}, {CountTextRole, "countText"}, {BookingIdRole, "bookingId"},
        {StartTimeRole, "startTime"}, {DurationRole, "duration"}, {CompanyRole, "company"},
        {VisitLabelRole, "visitLabel"}, {VisitToneRole, "visitTone"}, {AttendeesRole, "attendees"},
        {LastOfDayRole, "lastOfDay"}, {AccessibleNameRole, "accessibleName"}};
}

int AgendaRowsModel::bookingRowFrom(int row, int step) const
{
    if (step == 0)
        return row;
    const int direction = step > 0 ? 1 : -1;
    int found = row;
    int left = step > 0 ? step : -step;
    // `found` moves with each booking passed, so a step that is too long stops at the farthest
    // one. With rows day, booking, booking, day, booking, a step of 2 from row 1 gives row 4, and
    // so does a step of 5.
    for (int i = row + direction; i >= 0 && i < count() && left > 0; i += direction) {
        if (!m_rows.at(i).isDay) {
            found = i;
            --left;
        }
    }
    return found;
}

int AgendaRowsModel::bookingRowNear(int row) const
{
    // `count()` itself is allowed: a row left over from a longer list then finds nothing ahead,
    // and the backward search starts at the last row. With a day and one booking, row 5 becomes 2
    // and gives row 1.
    row = std::clamp(row, 0, count());
    for (int i = row; i < count(); ++i)
        if (!m_rows.at(i).isDay)
            return i;
    for (int i = std::min(row, count()) - 1; i >= 0; --i)
        if (!m_rows.at(i).isDay)
            return i;
    return -1;
}

int AgendaRowsModel::rowOfBooking(const QString& id) const
{
    for (int i = 0; i < count(); ++i)
        if (!m_rows.at(i).isDay && m_rows.at(i).bookingId == id)
            return i;
    return -1;
}

} // namespace nimbrel
