#pragma once

#include "booking_details_rules.h"
#include "models/booking.h"
#include "screens/page_controller.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

// The cards of the details, top to bottom (booking_details::sections).
class BookingDetailSections : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        TitleRole,
        TextRole,
        FooterRole,
        ToneRole,
        RowsRole,
        ChipsRole,
        AttachmentsRole,
        AttendeesRole,
    };

    explicit BookingDetailSections(QObject* parent = nullptr);

    const QList<booking_details::Section>& sections() const { return m_sections; }
    // A card whose kind and key stay keeps its delegate; its content changes in place.
    void setSections(QList<booking_details::Section> sections);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString kindName(booking_details::Section::Kind kind);

private:
    QList<booking_details::Section> m_sections;
};

// The details of one visit booking, the content of the routed sheet
// "bookingDetails": loads the record by id and follows its live changes,
// lists it card by card, and offers what the viewer may do: the decisions of
// an administrator or a manager (each but "Approve" after its dialog), edit
// and reschedule for the owner, "Add to calendar" once approved, and share.
// A decision that went through closes the screen (`closeRequested`), as does
// the booking's deletion.
class BookingDetailsController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString bookingId READ bookingId WRITE setBookingId NOTIFY bookingIdChanged)
    // The full spinner: only until a booking is shown.
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasBooking READ hasBooking NOTIFY stateChanged)
    // The last load's failure; empty while a booking is shown.
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // A reload (pull to refresh) is running over a shown booking.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY stateChanged)
    Q_PROPERTY(nimbrel::Booking booking READ bookingValue NOTIFY bookingChanged)
    Q_PROPERTY(QString status READ status NOTIFY bookingChanged)
    Q_PROPERTY(QAbstractListModel* sections READ sections CONSTANT)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY permissionsChanged)
    Q_PROPERTY(bool canReschedule READ canReschedule NOTIFY permissionsChanged)
    Q_PROPERTY(bool canAddToCalendar READ canAddToCalendar NOTIFY permissionsChanged)
    // Rows of buttons, each a list of {key, label, symbol, tone}.
    Q_PROPERTY(QVariantList actionRows READ actionRows NOTIFY permissionsChanged)
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)
    // The badge carousel: {name, position, personId} a holder.
    Q_PROPERTY(QVariantList badgeHolders READ badgeHolders NOTIFY bookingChanged)
    Q_PROPERTY(QString badgeSubtitle READ badgeSubtitle NOTIFY bookingChanged)
    Q_PROPERTY(int badgePage READ badgePage WRITE setBadgePage NOTIFY badgePageChanged)
    // The image attachments' addresses, for the image viewer.
    Q_PROPERTY(QStringList imageUrls READ imageUrls NOTIFY bookingChanged)

public:
    explicit BookingDetailsController(QObject* parent = nullptr);

    QString bookingId() const { return m_id; }
    void setBookingId(const QString& id);
    bool loading() const { return m_loading; }
    bool hasBooking() const { return m_booking.has_value(); }
    QString errorText() const { return m_booking ? QString() : m_error; }
    bool refreshing() const { return m_refreshing; }
    const std::optional<Booking>& booking() const { return m_booking; }
    Booking bookingValue() const { return m_booking.value_or(Booking()); }
    QString status() const { return m_booking ? wireName(m_booking->status) : QString(); }
    BookingDetailSections* sections() { return &m_sections; }
    bool canEdit() const;
    bool canReschedule() const;
    bool canAddToCalendar() const;
    QVariantList actionRows() const;
    bool processing() const { return m_processing; }
    QVariantList badgeHolders() const;
    QString badgeSubtitle() const;
    int badgePage() const { return m_badgePage; }
    void setBadgePage(int page);
    QStringList imageUrls() const;

    // Loads the booking again ("Retry", pull to refresh, a saved edit).
    Q_INVOKABLE void reload();
    // The confirmation dialog of a decision ({title, text, fieldLabel, hint,
    // confirm, tone, required}); empty for "approve", which has none.
    Q_INVOKABLE QVariantMap dialog(const QString& actionKey) const;
    // A decision's confirm button with the dialog's text: false keeps the
    // dialog open (a required reason is missing, told by a toast); true
    // closes it and starts the decision. "approve" takes no text.
    Q_INVOKABLE bool confirm(const QString& actionKey, const QString& text);
    // The summary, through the sharing facility.
    Q_INVOKABLE void share();
    // The booking as an iCalendar event, opened with the desktop's calendar.
    Q_INVOKABLE void addToCalendar();
    // An attendee's profile page in the browser: only web addresses are opened.
    Q_INVOKABLE void openProfile(const QString& address);
    // The record for the edit and reschedule sheets.
    Q_INVOKABLE QVariantMap bookingRecord() const;

    QCoro::Task<> _loadBookingDetails();
    QCoro::Task<> _runAction(booking_details::Action action, QString text);

    booking_details::Viewer viewer() const;
    booking_details::Venue venue() const;

    // The live events (public so tests can drive them without a socket).
    void _onBookingChanged(const QJsonObject& booking);
    void _onBookingDeleted(const QString& id);

Q_SIGNALS:
    void bookingIdChanged();
    void stateChanged();
    void bookingChanged();
    void permissionsChanged();
    void processingChanged();
    void badgePageChanged();
    // The screen's close operation runs (after a decision, or the booking was deleted).
    void closeRequested();

protected:
    void rootAttached() override;

private:
    // The cards of the shown booking, the decisions last.
    QList<booking_details::Section> cards() const;
    void _show(Booking booking);
    void _setProcessing(bool processing);
    void _toast(const QString& text, const QString& type) const;

    QString m_id;
    bool m_loading = true;
    bool m_refreshing = false;
    std::optional<Booking> m_booking;
    QString m_error;
    bool m_processing = false;
    int m_badgePage = 0;
    int m_loadGeneration = 0;
    bool m_following = false;
    BookingDetailSections m_sections;
};

} // namespace nimbrel
