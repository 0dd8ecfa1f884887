#pragma once

// One list of room booking cards followed by visit booking cards, for the
// pages that show both (my bookings, approvals). Both sources share their
// role numbers and names (`booking`, `bookingId`, `kind`: "room" or "visit"),
// and their row changes pass through with their offsets, so a card that stays
// keeps its delegate.
//   ListView { model: controller.newRequests
//              delegate: Loader { required property string kind … } }

#include "components/bookings/booking_card.h"
#include "components/rooms/room_booking_card.h"

#include <QtCore/QConcatenateTablesProxyModel>

namespace nimbrel {

class BookingFeedModel : public QConcatenateTablesProxyModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    BookingFeedModel(RoomBookingListModel* rooms, BookingListModel* visits, QObject* parent = nullptr);

    int count() const { return rowCount(); }
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
};

} // namespace nimbrel
