#pragma once

#include "rooms_rules.h"
#include "rooms_screen_controller.h"
#include "screens/page_controller.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace nimbrel {

// The booking form of one room on the day the rooms page shows: start and
// end on half-hour wheels, purpose, attendees and an optional vertical.
// "Submit Booking" checks the form and hands the request to the rooms page,
// which posts it; the form stays open with its values until the server has
// taken the request (`submitted`), and stays open after a refusal.
class RoomBookingFormController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    // The page that posts the request; its clock is the form's.
    Q_PROPERTY(nimbrel::RoomsScreenController* screen READ screen WRITE setScreen NOTIFY setupChanged)
    // The room's value name and the day to book (the page's selected day
    // unless set).
    Q_PROPERTY(QString room READ room WRITE setRoom NOTIFY setupChanged)
    Q_PROPERTY(QDate day READ day WRITE setDay NOTIFY setupChanged)
    // "Book Conference Room", "Monday, December 14, 2026", "Max: 20".
    Q_PROPERTY(QString title READ title NOTIFY setupChanged)
    Q_PROPERTY(QString dayText READ dayText NOTIFY setupChanged)
    Q_PROPERTY(QString attendeesHint READ attendeesHint NOTIFY setupChanged)
    Q_PROPERTY(int startMinute READ startMinute NOTIFY changed)
    Q_PROPERTY(int endMinute READ endMinute NOTIFY changed)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString endText READ endText NOTIFY changed)
    Q_PROPERTY(QString purpose READ purpose WRITE setPurpose NOTIFY changed)
    Q_PROPERTY(QString attendees READ attendees WRITE setAttendees NOTIFY changed)
    // The chosen vertical code; empty for none.
    Q_PROPERTY(QString vertical READ vertical WRITE setVertical NOTIFY changed)
    Q_PROPERTY(QVariantList verticalOptions READ verticalOptions CONSTANT)
    // The errors under the fields, once the form has been checked.
    Q_PROPERTY(QString purposeError READ purposeError NOTIFY changed)
    Q_PROPERTY(QString attendeesError READ attendeesError NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    // The time wheel: which field it sets, its hours ("08", …), where it stands.
    Q_PROPERTY(bool wheelForStart READ wheelForStart NOTIFY wheelChanged)
    Q_PROPERTY(QString wheelTitle READ wheelTitle NOTIFY wheelChanged)
    Q_PROPERTY(QStringList wheelHours READ wheelHourTexts NOTIFY wheelChanged)
    Q_PROPERTY(QStringList wheelMinutes READ wheelMinuteTexts CONSTANT)
    Q_PROPERTY(int wheelHourIndex READ wheelHourIndex NOTIFY wheelChanged)
    Q_PROPERTY(int wheelMinuteIndex READ wheelMinuteIndex NOTIFY wheelChanged)

public:
    explicit RoomBookingFormController(QObject* parent = nullptr);
    ~RoomBookingFormController() override;

    RoomsScreenController* screen() const { return m_screen; }
    void setScreen(RoomsScreenController* screen);
    QString room() const { return m_room; }
    void setRoom(const QString& room);
    QDate day() const { return m_day; }
    void setDay(QDate day);
    // The form's own clock (tests); otherwise the page's, else the system's.
    void setClock(std::function<QDateTime()> clock);
    QDateTime now() const;

    QString title() const;
    QString dayText() const;
    QString attendeesHint() const;
    int capacity() const;
    int startMinute() const { return m_times.start; }
    int endMinute() const { return m_times.end; }
    QString startText() const { return roomrules::timeText(m_times.start); }
    QString endText() const { return roomrules::timeText(m_times.end); }
    QString purpose() const { return m_purpose; }
    void setPurpose(const QString& text);
    QString attendees() const { return m_attendees; }
    void setAttendees(const QString& text);
    QString vertical() const { return m_vertical; }
    void setVertical(const QString& code);
    static QVariantList verticalOptions();
    QString purposeError() const;
    QString attendeesError() const;
    bool submitting() const { return m_submitting; }

    bool wheelForStart() const { return m_wheelForStart; }
    QString wheelTitle() const;
    QStringList wheelHourTexts() const;
    static QStringList wheelMinuteTexts();
    int wheelHourIndex() const { return m_wheelPosition.hourIndex; }
    int wheelMinuteIndex() const { return m_wheelPosition.minuteIndex; }

    // The times the form opens with (set again whenever the room, the day or
    // the page changes).
    Q_INVOKABLE void resetTimes();
    // Tapping a time field: prepares its wheel; false with "No available time
    // slots for this date" in the message bar when no time can be offered.
    Q_INVOKABLE bool openWheel(bool forStart);
    // "Done" on the wheel with its hour and minute positions.
    Q_INVOKABLE void pickWheel(int hourIndex, int minuteIndex);
    // "Submit Booking".
    Q_INVOKABLE void submit();

    // The request the form would send now (after the checks).
    QJsonObject requestBody() const;
    QCoro::Task<> _submit();

    void componentComplete() override;

Q_SIGNALS:
    void setupChanged();
    void changed();
    void wheelChanged();
    // The server took the request: the sheet closes.
    void submitted();

private:
    bool _isToday() const;
    int _nowMinute() const;
    void _showMessage(const QString& text) const;

    QPointer<RoomsScreenController> m_screen;
    QString m_room;
    QDate m_day;
    std::function<QDateTime()> m_clock;
    roomrules::TimeRange m_times {9 * 60, 10 * 60};
    QString m_purpose;
    QString m_attendees = QStringLiteral("1");
    QString m_vertical;
    bool m_checked = false;
    bool m_submitting = false;
    bool m_wheelForStart = true;
    roomrules::WheelBounds m_wheelBounds;
    roomrules::WheelPosition m_wheelPosition;
};

} // namespace nimbrel
