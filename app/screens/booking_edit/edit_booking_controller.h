#pragma once

#include "screens/booking_form/booking_content_form.h"

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace nimbrel {

// The edit sheet of a booking's details: its owner answers a request for
// changes, an administrator corrects any booking. The base information, the
// attendees and, where the engagement needs them, the five answers are sent
// back with the status "UNDER_REVIEW"; the day, time, duration, engagement
// and visit type stay as they are.
class EditBookingController : public nimbrel::BookingContentForm {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString stepTitle READ stepTitle NOTIFY changed)
    Q_PROPERTY(QString stepSubtitle READ stepSubtitle NOTIFY changed)
    // The start time as the booking stores it ("HH:mm").
    Q_PROPERTY(QString timeText READ startTime NOTIFY changed)
    // The Material symbol beside the main button's text.
    Q_PROPERTY(QString mainButtonSymbol READ mainButtonSymbol NOTIFY changed)

public:
    explicit EditBookingController(QObject* parent = nullptr);

    QString stepTitle() const;
    QString stepSubtitle() const;
    QString mainButtonSymbol() const;
    bool isClosed() const { return m_closed; }

    // The sheet is closed without saving (its close button, Escape, a drag
    // down); a save still on its way then shows nothing.
    Q_INVOKABLE void cancel();

    // The PATCH body, keys in the order they are built.
    Fields _buildUpdateData() const;
    QCoro::Task<> _submitUpdate();

Q_SIGNALS:
    // Saved: the sheet closes and the details reload.
    void done();
    void cancelled();

protected:
    void save() override { _submitUpdate(); }

private:
    bool m_closed = false;
};

} // namespace nimbrel
