/*
 * Stacks the room rows above the visit rows in one proxy list. A visit's row here is its own row
 * plus the current number of rooms, which the forwarded moves have to add themselves.
 */
#include "booking_feed_model.h"

namespace nimbrel {

// The proxy hands a role number to whichever source holds the row, so differing numbers would
// fetch the wrong field; this stops the build instead.
static_assert(int(BookingListModel::BookingRole) == int(RoomBookingListModel::BookingRole)
    && int(BookingListModel::BookingIdRole) == int(RoomBookingListModel::BookingIdRole)
    && int(BookingListModel::KindRole) == int(RoomBookingListModel::KindRole));

BookingFeedModel::BookingFeedModel(RoomBookingListModel* rooms, BookingListModel* visits, QObject* parent)
    : QConcatenateTablesProxyModel(parent)
{
    addSourceModel(rooms);
    addSourceModel(visits);
    // The base class passes inserts, removals and changes through, but not
    // moves: those are passed on here with the source's offset.
    for (QAbstractItemModel* source :
        {static_cast<QAbstractItemModel*>(rooms), static_cast<QAbstractItemModel*>(visits)}) {
        connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this, source, rooms](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                // Read at each move, as the number of rooms varies. With 4 rooms, a visit going
                // from row 2 to row 0 is announced as 6 to 4.
                const int offset = source == rooms ? 0 : rooms->rowCount();
                beginMoveRows({}, offset + first, offset + last, {}, offset + destination);
            });
        connect(source, &QAbstractItemModel::rowsMoved, this, [this] { endMoveRows(); });
    }
    // Moves are left out because they keep the count.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &BookingFeedModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &BookingFeedModel::countChanged);
}

QHash<int, QByteArray> BookingFeedModel::roleNames() const
{
    return {{BookingListModel::BookingRole, "booking"}, {BookingListModel::BookingIdRole, "bookingId"},
        {BookingListModel::KindRole, "kind"}};
}

} // namespace nimbrel
