#pragma once

#include "calendar_rules.h"
#include "models/booking.h"
#include "models/day_availability.h"
#include "screens/booking_flow/booking_flow_service.h"
#include "screens/booking_flow/slot_picker_controller.h"
#include "screens/page_controller.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

// The venue's booking calendar: every visit booking on a month grid or a
// year overview, which days can be booked and how full they are, the
// selected day's visits and Innovation Exchange blocks, and "New Event",
// which starts the booking wizard on the selected day.
class CalendarScreenController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString draftId READ draftId WRITE setDraftId NOTIFY draftIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString viewMode READ viewMode WRITE setViewMode NOTIFY viewChanged)
    Q_PROPERTY(QDate focusedMonth READ focusedMonth NOTIFY viewChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY viewChanged)
    Q_PROPERTY(int monthPage READ monthPage NOTIFY viewChanged)
    Q_PROPERTY(int yearPage READ yearPage NOTIFY viewChanged)
    Q_PROPERTY(int monthPageCount READ monthPageCount CONSTANT)
    Q_PROPERTY(int yearPageCount READ yearPageCount CONSTANT)
    Q_PROPERTY(QDate selectedDate READ selectedDate NOTIFY selectionChanged)
    // Bumped whenever month or year pages must be built again.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(QString dayHeading READ dayHeading NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList dayItems READ dayItems NOTIFY selectionChanged)
    Q_PROPERTY(QString dayEmptyText READ dayEmptyText NOTIFY selectionChanged)
    Q_PROPERTY(bool showNewEvent READ showNewEvent NOTIFY selectionChanged)
    Q_PROPERTY(bool isUser READ isUser NOTIFY stateChanged)
    Q_PROPERTY(nimbrel::BookingFlowService* flow READ flow CONSTANT)
    // The draft booking to open in the booking form (a Booking), once loaded.
    Q_PROPERTY(QVariant draft READ draft NOTIFY draftReady)
    // Today; the real date unless a test sets it.
    Q_PROPERTY(QDate today READ today WRITE setToday NOTIFY revisionChanged)

public:
    static constexpr int kMonthPagesBack = 12;
    static constexpr int kYearPagesBack = 10;

    explicit CalendarScreenController(QObject* parent = nullptr);
    ~CalendarScreenController() override;

    QString draftId() const { return m_draftId; }
    void setDraftId(const QString& id);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QString viewMode() const { return m_viewMode; }
    void setViewMode(const QString& mode);
    QDate focusedMonth() const { return m_focusedMonth; }
    QString headerText() const;
    int monthPage() const { return m_monthPage; }
    int yearPage() const { return m_yearPage; }
    static int monthPageCount() { return kMonthPagesBack + 12 * 100; }
    static int yearPageCount() { return kYearPagesBack + 100; }
    QDate selectedDate() const { return m_selected; }
    int revision() const { return m_revision; }
    QString dayHeading() const;
    QVariantList dayItems() const;
    QString dayEmptyText() const;
    bool showNewEvent() const;
    bool isUser() const;
    BookingFlowService* flow() const { return m_flow; }
    QVariant draft() const;
    QDate today() const { return m_today; }
    void setToday(QDate today);

    const QList<Booking>& bookings() const { return m_bookings; }
    const calendar::BookingIndex& index() const { return m_index; }
    // Replaces the bookings as a load does (tests and benchmarks).
    void setBookings(QList<Booking> bookings);
    QDate _getMinimumBookableDate() const;
    int availableSlotsOn(QDate day) const;
    std::optional<DayAvailability> currentAvailability() const { return m_currentAvailability; }

    // A month page's 42 cells and a year page's twelve small months, built
    // once and kept until the bookings reload (the month pages also until
    // the selection moves). QML passes `revision` so that its bindings ask
    // again whenever it changes.
    Q_INVOKABLE QVariantList monthCells(int page, int revision = 0);
    Q_INVOKABLE QVariantList yearMonths(int page, int revision = 0);
    // A tap on a month cell: selects the day when the cell takes taps.
    Q_INVOKABLE bool selectDay(QDate day);
    // A tap on an active day of the year overview.
    Q_INVOKABLE bool tapYearDay(QDate day);
    // The keyboard: moves the selection by days, following it with the pager.
    Q_INVOKABLE void moveSelection(int days);
    // The pagers report the page they settled on.
    Q_INVOKABLE void showMonthPage(int page);
    Q_INVOKABLE void showYearPage(int page);
    Q_INVOKABLE void retry();
    // "New Event": starts the booking wizard on the selected day.
    Q_INVOKABLE bool newEvent();
    // A booking card: the booking's details (a USER) or the approvals (others).
    Q_INVOKABLE void openBooking(const QString& id);
    // The period picker sheet shows its periods from here.
    Q_INVOKABLE void attachPicker(nimbrel::SlotPickerController* picker);
    // The period picker sheet closed: the day's cached availability goes.
    Q_INVOKABLE void pickerClosed();
    // The booking form closed; `saved` reloads the bookings.
    Q_INVOKABLE void draftClosed(bool saved);

    QCoro::Task<> _loadBookings(bool showLoading = true);
    QCoro::Task<> _loadDayAvailability(QDate day, std::optional<QString> visitType = std::nullopt);
    QCoro::Task<> _loadAndOpenDraft();

Q_SIGNALS:
    void draftIdChanged();
    void stateChanged();
    void viewChanged();
    void selectionChanged();
    void revisionChanged();
    void draftReady();
    // The period picker should be shown for the day (the wizard's period step).
    void periodPickerRequested(QDate day);

protected:
    void rootAttached() override;

private:
    void _select(QDate day);
    void _focusMonth(QDate day);
    void _invalidatePages();
    calendar::GridContext _gridContext() const;
    QHash<QString, int> _knownSlotCounts() const;
    bool _reviewFilter() const;

    QString m_draftId;
    bool m_started = false;
    bool m_loading = true;
    QString m_error;
    QString m_viewMode = QStringLiteral("Month");
    QDate m_today = QDate::currentDate();
    QDate m_focusedMonth = QDate::currentDate();
    QDate m_selected = QDate::currentDate();
    int m_monthPage = kMonthPagesBack;
    int m_yearPage = kYearPagesBack;
    int m_revision = 0;
    int m_loadGeneration = 0;

    QList<Booking> m_bookings;
    calendar::BookingIndex m_index;
    QHash<QString, DayAvailability> m_availabilityCache;
    std::optional<DayAvailability> m_currentAvailability;
    QHash<int, QVariantList> m_monthPages;
    QHash<int, QVariantList> m_yearPages;
    std::optional<Booking> m_draft;

    BookingFlowService* m_flow;
};

} // namespace nimbrel
