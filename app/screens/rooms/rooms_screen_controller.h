#pragma once

#include "models/room_booking.h"
#include "rooms_models.h"
#include "screens/page_controller.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

class QTimer;

namespace nimbrel {

// The meeting rooms page: a week strip to pick the day, the eight rooms with
// their occupancy of that day, a room's timeline, and the booking of a room
// (the form hands its request here). The day's slots are loaded when the
// day changes and every 30 seconds while the day is today; the page keeps
// no live channel.
class RoomsScreenController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDate selectedDay READ selectedDay NOTIFY dayChanged)
    Q_PROPERTY(bool todaySelected READ todaySelected NOTIFY dayChanged)
    // "December 2026", the strip's title.
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY dayChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // A load has succeeded since the page opened (the grid has something to show).
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    // Milliseconds between refreshes (30 s; tests shorten it).
    Q_PROPERTY(int refreshInterval READ refreshInterval WRITE setRefreshInterval NOTIFY refreshIntervalChanged)
    // The week strip's days, the room cards and the open room's timeline.
    Q_PROPERTY(QObject* week READ week CONSTANT)
    Q_PROPERTY(QObject* rooms READ rooms CONSTANT)
    Q_PROPERTY(QObject* timeline READ timeline CONSTANT)
    // The room whose sheet is open (its value name), or empty.
    Q_PROPERTY(QString openRoom READ openRoom NOTIFY openRoomChanged)
    Q_PROPERTY(QString openRoomLabel READ openRoomLabel NOTIFY openRoomChanged)
    Q_PROPERTY(QString openRoomIcon READ openRoomIcon NOTIFY openRoomChanged)
    // "Capacity: 20 | Mon, Dec 14".
    Q_PROPERTY(QString openRoomSubtitle READ openRoomSubtitle NOTIFY openRoomChanged)

public:
    static constexpr int kRefreshMs = 30000;

    explicit RoomsScreenController(QObject* parent = nullptr);
    ~RoomsScreenController() override;

    // The clock every rule of the page reads (the system clock unless set).
    // Setting it selects its day, as opening the page does.
    void setClock(std::function<QDateTime()> clock);
    QDateTime now() const;
    QDate today() const { return now().date(); }

    QDate selectedDay() const { return m_selectedDay; }
    bool todaySelected() const { return m_selectedDay == today(); }
    QString monthTitle() const;
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString error() const { return m_error; }
    int refreshInterval() const;
    void setRefreshInterval(int ms);
    QObject* week() { return &m_week; }
    QObject* rooms() { return &m_rooms; }
    QObject* timeline() { return &m_timeline; }
    RoomCardModel* roomCards() { return &m_rooms; }
    RoomsWeekModel* weekDays() { return &m_week; }
    RoomTimelineModel* timelineRows() { return &m_timeline; }
    QString openRoom() const { return m_openRoom; }
    QString openRoomLabel() const;
    QString openRoomIcon() const;
    QString openRoomSubtitle() const;

    // The slots of the loaded day, by room value name.
    const QHash<QString, QList<BookedSlot>>& slotMap() const { return m_slots; }

    // A day of the strip: selects it and loads it; false for a day the strip
    // does not offer (before today, outside this week).
    Q_INVOKABLE bool selectDay(QDate day);
    // The keyboard: the next or previous day of the strip.
    Q_INVOKABLE bool moveDay(int days);
    // "Today".
    Q_INVOKABLE void selectToday();
    // "Retry" and pulling the grid down.
    Q_INVOKABLE void reload();
    // The room of a card of the grid (display order); empty outside it.
    Q_INVOKABLE QString roomAt(int index) const;
    // The room detail sheet: its room, whose timeline follows every load.
    Q_INVOKABLE bool openRoomSheet(const QString& room);
    Q_INVOKABLE void closeRoomSheet();
    // What the booking detail sheet shows for a block of the timeline:
    // roomLabel, roomIcon, chipText, chipLevel, date, time, purpose, bookedBy.
    Q_INVOKABLE QVariantMap slotDetails(int row) const;

    QCoro::Task<> loadAvailability();
    // Posts a booking request; true when the server took it (the message bar
    // says so and the day is loaded again), false with the server's words in
    // the message bar.
    QCoro::Task<bool> submitBooking(QJsonObject body);

Q_SIGNALS:
    void dayChanged();
    void stateChanged();
    void refreshIntervalChanged();
    void openRoomChanged();

protected:
    void rootAttached() override;

private:
    void _onRefreshTimer();
    void _rebuild();
    void _rebuildWeek();
    void _showMessage(const QString& text, bool error) const;

    std::function<QDateTime()> m_clock;
    QDate m_selectedDay;
    bool m_started = false;
    bool m_loading = true;
    bool m_loaded = false;
    QString m_error;
    int m_loadGeneration = 0;
    QHash<QString, QList<BookedSlot>> m_slots;
    QString m_openRoom;
    QTimer* m_refresh;
    RoomsWeekModel m_week;
    RoomCardModel m_rooms;
    RoomTimelineModel m_timeline;
};

} // namespace nimbrel
