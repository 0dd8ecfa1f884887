/*
 * Holds the rows behind the rooms page's three views and tells the views exactly what changed when
 * new rows arrive. Each setter takes a complete new list and passes it with the model's own member
 * to replaceRows(), which compares the two by position and with the row type's ==. The const
 * accessors and the QAbstractListModel overrides read that same member.
 */
#pragma once

#include "rooms_rules.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>

#include <algorithm>

namespace nimbrel {

// A list whose rows are handed over whole but change in place: rows that
// stay are updated (one dataChanged over the changed range), the tail is
// inserted or removed. Views keep their delegates, their current item and
// the keyboard.
class RoomsRowModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Rows are matched by position, not identity. `rows` has to be the very list rowCount() and
    // data() read, since the begin and end calls announce changes to it. The order is: cut the
    // tail, update what remains, then append, so each signal describes the list as it stands at
    // that moment.
    template <class Row> void replaceRows(QList<Row>& rows, QList<Row> fresh)
    {
        if (fresh.size() < rows.size()) {
            // The row numbers are inclusive: going from 24 rows to 23 removes 23 to 23.
            beginRemoveRows({}, int(fresh.size()), int(rows.size()) - 1);
            rows.resize(fresh.size());
            endRemoveRows();
        }
        const qsizetype common = rows.size();
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < common; ++i) {
            if (rows.at(i) == fresh.at(i))
                continue;
            rows[i] = fresh.at(i);
            first = first < 0 ? i : first;
            last = i;
        }
        // One signal covers first to last, including equal rows in between; if no row differs,
        // none is sent.
        if (first >= 0)
            Q_EMIT dataChanged(index(int(first)), index(int(last)));
        if (fresh.size() > common) {
            beginInsertRows({}, int(common), int(fresh.size()) - 1);
            rows.append(fresh.mid(common));
            endInsertRows();
        }
    }
};

// The grid's eight room cards, in display order.
class RoomCardModel : public RoomsRowModel {
    Q_OBJECT

public:
    // Starts above Qt::UserRole to stay clear of Qt's built-in roles.
    enum Role {
        RoomRole = Qt::UserRole + 1,
        LabelRole,
        IconRole,
        CapacityTextRole,
        BadgeTextRole,
        BadgeLevelRole,
        BusyRole,
        UsageFillRole,
        UsageLevelRole,
        UsageTextRole,
        ApprovedRole,
        PendingRole,
        AccessibleNameRole,
    };
    Q_ENUM(Role)

    struct Card {
        RoomType room = RoomType::CONFERENCE_ROOM;
        roomrules::RoomDayValues values;
        // Decides whether a card counts as changed, so a field left out of the comparison would
        // not refresh its delegate.
        bool operator==(const Card&) const = default;
    };

    using RoomsRowModel::RoomsRowModel;

    void setCards(QList<Card> cards) { replaceRows(m_cards, std::move(cards)); }
    const QList<Card>& cards() const { return m_cards; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Card> m_cards;
};

// The week strip's seven days.
class RoomsWeekModel : public RoomsRowModel {
    Q_OBJECT

public:
    enum Role {
        DateRole = Qt::UserRole + 1,
        WeekdayRole,
        DayOfMonthRole,
        SelectedRole,
        TodayRole,
        PastRole,
        AccessibleNameRole,
    };
    Q_ENUM(Role)

    using RoomsRowModel::RoomsRowModel;

    // Moving the selection from Monday to Wednesday alters rows 0 and 2, so the views are told of
    // rows 0 to 2.
    void setDays(QList<roomrules::StripDay> days) { replaceRows(m_days, std::move(days)); }
    const QList<roomrules::StripDay>& days() const { return m_days; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<roomrules::StripDay> m_days;
};

// The open room's day from 08:00 to 20:00: free rows and booked blocks.
class RoomTimelineModel : public RoomsRowModel {
    Q_OBJECT

public:
    enum Role {
        BookedRole = Qt::UserRole + 1,
        TimeTextRole,
        RangeTextRole,
        ApprovedRole,
        TagRole,
        PurposeRole,
        BookedByRole,
        SpansRowsRole,
        RowHeightRole,
    };
    Q_ENUM(Role)

    using RoomsRowModel::RoomsRowModel;

    // Booking 09:00 to 10:00 on an empty day turns 24 rows into 23: the last row is removed, and
    // rows 2 to 22 are updated because the block takes row 2 and the later times move up.
    void setRows(QList<roomrules::TimelineRow> rows) { replaceRows(m_rows, std::move(rows)); }
    const QList<roomrules::TimelineRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<roomrules::TimelineRow> m_rows;
};

} // namespace nimbrel
