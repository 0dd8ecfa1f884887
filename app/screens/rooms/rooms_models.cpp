/*
 * Answers the views' questions about three flat lists: room cards, week days and timeline rows.
 * Each model holds plain values and turns a row and a role into display data on request, working
 * out badges, usage texts and heights through roomrules instead of storing them. A role reaches
 * QML by the name roleNames() gives it, so its enum value, its case in data() and its name belong
 * together. Nothing here changes the lists; the setters in the header do, and the signals they
 * cause make the views ask again.
 */
#include "rooms_models.h"
#include "utils/us_english.h"

#include <QtCore/QLocale>

namespace nimbrel {

// --- room cards ----------------------------------------------------------------

int RoomCardModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent asks for the children of a row, and the rows of a flat list have none; only
    // the invisible root gets the count.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant RoomCardModel::data(const QModelIndex& index, int role) const
{
    // An invalid index or a row past the end gives an empty QVariant, so a view still holding an
    // old row reads nothing instead of running off the list.
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const Card& card = m_cards.at(index.row());
    switch (role) {
    case RoomRole:
        return Rooms::wireName(card.room);
    case LabelRole:
        return Rooms::label(card.room);
    case IconRole:
        return Rooms::icon(card.room);
    case CapacityTextRole:
        // The outer QString makes a finished string: where + is set to use QStringBuilder it
        // yields an expression type, which is not the text a QVariant should carry.
        return QString(QStringLiteral("Capacity: ") + QString::number(Rooms::capacity(card.room)));
    case BadgeTextRole:
        return roomrules::badge(card.values).text;
    case BadgeLevelRole:
        return roomrules::badge(card.values).level;
    case BusyRole:
        return card.values.busyNow;
    case UsageFillRole:
        return roomrules::usageFill(card.values.usage);
    case UsageLevelRole:
        return roomrules::usageLevel(card.values.usage);
    // The text is not capped as the fill is: 792 used minutes out of 720 fill the bar to 1.0 but
    // read "110% used".
    case UsageTextRole:
        return roomrules::usageText(card.values.usage);
    case ApprovedRole:
        return card.values.approved;
    case PendingRole:
        return card.values.pending;
    // One sentence for screen readers, built from the same badge and usage texts as the visible
    // card: after the label comes, for example, ", 9h free, 25% used".
    case AccessibleNameRole:
        return QString(Rooms::label(card.room) + QStringLiteral(", ") + roomrules::badge(card.values).text
            + QStringLiteral(", ") + roomrules::usageText(card.values.usage));
    default:
        return {};
    }
}

QHash<int, QByteArray> RoomCardModel::roleNames() const
{
    return {{RoomRole, "room"}, {LabelRole, "label"}, {IconRole, "icon"}, {CapacityTextRole, "capacityText"},
        {BadgeTextRole, "badgeText"}, {BadgeLevelRole, "badgeLevel"}, {BusyRole, "busy"}, {UsageFillRole, "usageFill"},
        {UsageLevelRole, "usageLevel"}, {UsageTextRole, "usageText"}, {ApprovedRole, "approved"},
        {PendingRole, "pending"}, {AccessibleNameRole, "accessibleName"}};
}

// --- the week strip --------------------------------------------------------------

int RoomsWeekModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_days.size());
}

QVariant RoomsWeekModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_days.size())
        return {};
    const roomrules::StripDay& day = m_days.at(index.row());
    switch (role) {
    case DateRole:
        return day.date;
    case WeekdayRole:
        return day.weekday;
    case DayOfMonthRole:
        return day.dayOfMonth;
    case SelectedRole:
        return day.selected;
    case TodayRole:
        return day.today;
    case PastRole:
        return day.past;
    case AccessibleNameRole:
        // Spells out what the strip abbreviates and shows by styling, as in "Monday, December 14,
        // today".
        return QString(usEnglish().toString(day.date, QStringLiteral("dddd, MMMM d"))
            + (day.today ? QStringLiteral(", today") : QString()));
    default:
        return {};
    }
}

QHash<int, QByteArray> RoomsWeekModel::roleNames() const
{
    return {{DateRole, "date"}, {WeekdayRole, "weekday"}, {DayOfMonthRole, "dayOfMonth"}, {SelectedRole, "selected"},
        {TodayRole, "today"}, {PastRole, "past"}, {AccessibleNameRole, "accessibleName"}};
}

// --- the timeline ----------------------------------------------------------------

int RoomTimelineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RoomTimelineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const roomrules::TimelineRow& row = m_rows.at(index.row());
    switch (role) {
    case BookedRole:
        return row.booked;
    case TimeTextRole:
        // A block shows the slot's own start text as it came; a free row has no slot text, so its
        // minute is formatted.
        return row.booked ? row.slot.startTime : roomrules::timeText(row.minute);
    case RangeTextRole:
        return row.booked ? QString(row.slot.startTime + QStringLiteral(" – ") + row.slot.endTime) : QString();
    case ApprovedRole:
        return row.booked && row.slot.isApproved();
    case TagRole:
        // Empty on a free row; a booked row is tagged by approval alone.
        return !row.booked          ? QString()
            : row.slot.isApproved() ? QStringLiteral("Confirmed")
                                    : QStringLiteral("Pending");
    case PurposeRole:
        return row.slot.purpose;
    case BookedByRole:
        return row.booked ? row.slot.bookedByName : QString();
    case SpansRowsRole:
        // A 30-minute slot spans one row and gives false; 45 minutes round up to two rows and give
        // true.
        return row.booked && row.rows > 1;
    case RowHeightRole:
        return roomrules::rowHeight(row);
    default:
        return {};
    }
}

QHash<int, QByteArray> RoomTimelineModel::roleNames() const
{
    return {{BookedRole, "booked"}, {TimeTextRole, "timeText"}, {RangeTextRole, "rangeText"},
        {ApprovedRole, "approved"}, {TagRole, "tag"}, {PurposeRole, "purpose"}, {BookedByRole, "bookedBy"},
        {SpansRowsRole, "spansRows"}, {RowHeightRole, "rowHeight"}};
}

} // namespace nimbrel
