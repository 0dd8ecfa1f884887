#pragma once

#include "models/room_booking.h"
#include "screens/page_controller.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

// One line of a section of the details: "Room" — "CONFERENCE ROOM".
struct RoomBookingDetailRow {
    QString section; // "Room Information", "Schedule", "Details", "Booking Info"
    QString key; // "room", "capacity", … (names the row for tests and screen readers)
    QString label;
    QString value;

    bool operator==(const RoomBookingDetailRow&) const = default;
};

// The lines the details list shows: each section's heading followed by its
// rows, only those that apply. `first` and `last` tell a row where it stands
// in its section (the section's card rounds its corners there).
class RoomBookingDetailRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { HeadingRole = Qt::UserRole + 1, SectionRole, KeyRole, LabelRole, ValueRole, FirstRole, LastRole };

    explicit RoomBookingDetailRows(QObject* parent = nullptr);

    // The rows without the headings.
    const QList<RoomBookingDetailRow>& rows() const { return m_rows; }
    void setRows(QList<RoomBookingDetailRow> rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Line {
        qsizetype row; // in m_rows; -1 for a section's heading
        QString section;
        bool first = false;
        bool last = false;
    };

    QList<RoomBookingDetailRow> m_rows;
    QList<Line> m_lines;
};

// The details of one room booking request, the content of the routed sheet
// "roomBookingDetails": loads the record by id, lists what it holds section
// by section, shares a summary, and lets an administrator or a manager
// approve or reject a pending request. After a decision the screen closes
// (`closeRequested`).
class RoomBookingDetailsController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString roomBookingId READ roomBookingId WRITE setRoomBookingId NOTIFY roomBookingIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasBooking READ hasBooking NOTIFY stateChanged)
    // Shown instead of the details when there is no record.
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)
    Q_PROPERTY(bool showActions READ showActions NOTIFY actionsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QAbstractListModel* rows READ rows CONSTANT)

public:
    // How long the message bar shows a decision or its failure.
    static constexpr int kMessageMs = 4000;

    explicit RoomBookingDetailsController(QObject* parent = nullptr);

    QString roomBookingId() const { return m_id; }
    void setRoomBookingId(const QString& id);
    bool loading() const { return m_loading; }
    bool hasBooking() const { return m_booking.has_value(); }
    QString errorText() const;
    QString title() const;
    QString status() const;
    bool showActions() const;
    bool busy() const { return m_busy; }
    RoomBookingDetailRows* rows() { return &m_rows; }
    const std::optional<RoomBooking>& booking() const { return m_booking; }

    // "Approve" and "Reject" (with the dialog's reason, which may be empty).
    Q_INVOKABLE void approve();
    Q_INVOKABLE void reject(const QString& reason);
    // Hands the summary to the sharing facility.
    Q_INVOKABLE void share();

    QCoro::Task<> load();
    QCoro::Task<> _approve();
    QCoro::Task<> _reject(QString reason);
    // Approves, or rejects with `reason`, and tells the outcome.
    QCoro::Task<> _decide(bool reject, QString reason);

    // The rows of a record, section by section, only those that apply.
    static QList<RoomBookingDetailRow> detailRows(const RoomBooking& booking);
    // The summary that is shared.
    static QString shareText(const RoomBooking& booking);
    // The subject that goes with it (an e-mail's subject line).
    static QString shareSubject() { return QStringLiteral("Room Booking"); }

Q_SIGNALS:
    void roomBookingIdChanged();
    void stateChanged();
    void actionsChanged();
    void busyChanged();
    // A decision went through: the screen's close operation runs.
    void closeRequested();

protected:
    void rootAttached() override;

private:
    void _setBusy(bool busy);
    void _message(const QString& text, bool success) const;

    QString m_id;
    bool m_loading = true;
    std::optional<RoomBooking> m_booking;
    QString m_error;
    bool m_busy = false;
    int m_loadGeneration = 0;
    RoomBookingDetailRows m_rows;
};

} // namespace nimbrel
