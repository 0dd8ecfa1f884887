#pragma once

#include "agenda_rows_model.h"
#include "models/booking.h"
#include "screens/page_controller.h"

#include <QtCore/QDate>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace nimbrel {

// The agenda ("/app/agenda"): the approved visits of one month as a timeline
// of days, stepped month by month, following the live booking events in place
// (no reload). Only the answer to the month asked for last fills the list:
// an earlier month's answer that arrives later is dropped, so the list never
// shows under another month's header. Live events that arrive while a month
// loads are applied again to its answer.
class AgendaScreenController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // Loaded, and nothing approved in the month.
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(QDate focusedMonth READ focusedMonth NOTIFY monthChanged)
    // "March 2025".
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY monthChanged)
    // "Confirmed bookings for March will appear here".
    Q_PROPERTY(QString emptyDetail READ emptyDetail NOTIFY monthChanged)
    // "Today" takes no clicks while the current month shows.
    Q_PROPERTY(bool isCurrentMonth READ isCurrentMonth NOTIFY monthChanged)
    Q_PROPERTY(nimbrel::AgendaRowsModel* rows READ rowsModel CONSTANT)
    // Today; the real date unless a test sets it.
    Q_PROPERTY(QDate today READ today WRITE setToday NOTIFY monthChanged)

public:
    explicit AgendaScreenController(QObject* parent = nullptr);
    ~AgendaScreenController() override;

    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }
    bool empty() const { return !m_loading && m_error.isEmpty() && m_bookings.isEmpty(); }
    QDate focusedMonth() const { return m_month; }
    QString monthTitle() const;
    QString emptyDetail() const;
    bool isCurrentMonth() const;
    QDate today() const { return m_today; }
    void setToday(QDate today);
    AgendaRowsModel* rowsModel() { return &m_rows; }
    const QList<Booking>& bookings() const { return m_bookings; }
    // Replaces the list as a load of the focused month does (tests, benchmarks).
    void setBookings(QList<Booking> bookings);
    // How many month loads have been sent, and the month of the last one ("yyyy-MM").
    int loadsSent() const { return m_loadsSent; }
    QString lastRequestedMonth() const { return m_lastRequested; }

    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    Q_INVOKABLE void goToToday();
    // "Retry" and pull-to-refresh: the focused month again.
    Q_INVOKABLE void retry();
    // A booking card: its details (a USER) or the approvals (other roles).
    Q_INVOKABLE void openBooking(const QString& id);

    // Loads the month holding `day`.
    QCoro::Task<> _loadMonth(QDate day);
    void _handleRealtimeBookingUpdate(const QJsonObject& object);
    void _handleRealtimeBookingDelete(const QString& id);

Q_SIGNALS:
    void stateChanged();
    void monthChanged();

protected:
    void rootAttached() override;

private:
    struct LiveEvent {
        QJsonObject booking; // created, updated, approved
        QString deletedId; // deleted
    };
    void _apply(const LiveEvent& event);
    void _showRows(bool afresh);

    bool m_loading = true;
    QString m_error;
    QDate m_today = QDate::currentDate();
    QDate m_month = QDate(m_today.year(), m_today.month(), 1);
    QDate m_shownMonth; // the month the rows were built for
    QList<Booking> m_bookings;
    AgendaRowsModel m_rows;
    int m_generation = 0;
    int m_loadsSent = 0;
    QString m_lastRequested;
    bool m_loadInFlight = false;
    QList<LiveEvent> m_eventsDuringLoad;
};

} // namespace nimbrel
