#pragma once

#include "attendee_form_model.h"
#include "models/booking.h"
#include "screens/page_controller.h"

#include <QtCore/QDate>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>
#include <QtCore/QTime>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

// The booking form: completes or corrects an existing booking (a draft) —
// base information, attendees and, where the engagement needs one, five
// questions — and saves them; the date, time and duration stay as they are.
class BookingFormController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool questionnaireNeeded READ questionnaireNeeded NOTIFY changed)
    Q_PROPERTY(QString mainButtonText READ mainButtonText NOTIFY changed)
    Q_PROPERTY(QString stepTitle READ stepTitle NOTIFY changed)
    Q_PROPERTY(QString stepSubtitle READ stepSubtitle NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString employeeId MEMBER m_employeeId NOTIFY changed)
    Q_PROPERTY(QString vertical MEMBER m_vertical NOTIFY changed)
    Q_PROPERTY(QString organizationName MEMBER m_organizationName NOTIFY changed)
    Q_PROPERTY(QString organizationType MEMBER m_organizationType NOTIFY changed)
    Q_PROPERTY(QString organizationTypeOther MEMBER m_organizationTypeOther NOTIFY changed)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY changed)
    Q_PROPERTY(QString objective MEMBER m_objective NOTIFY changed)
    // Chosen TargetAudience wire names.
    Q_PROPERTY(QStringList targetAudience READ targetAudience WRITE setTargetAudience NOTIFY changed)
    Q_PROPERTY(QVariantMap errors READ errors NOTIFY changed)
    Q_PROPERTY(QVariantMap answers READ answers NOTIFY changed)
    Q_PROPERTY(nimbrel::AttendeeFormModel* attendees READ attendees CONSTANT)
    Q_PROPERTY(QVariantList questions READ questions CONSTANT)
    Q_PROPERTY(QVariantList verticalOptions READ verticalOptions CONSTANT)
    Q_PROPERTY(QVariantList organizationTypeOptions READ organizationTypeOptions CONSTANT)
    Q_PROPERTY(QVariantList audienceOptions READ audienceOptions CONSTANT)
    Q_PROPERTY(QVariantList supporterOptions READ supporterOptions CONSTANT)

public:
    explicit BookingFormController(QObject* parent = nullptr);

    // Prefills the form from the booking being edited.
    Q_INVOKABLE void open(const QVariant& booking);
    void open(const Booking& booking);

    int step() const { return m_step; }
    bool saving() const { return m_saving; }
    bool questionnaireNeeded() const;
    QString mainButtonText() const;
    QString stepTitle() const;
    QString stepSubtitle() const;
    QString dateText() const;
    QString timeText() const;
    QString engagementType() const { return m_engagementType; }
    QString visitType() const { return m_visitType; }
    QStringList targetAudience() const { return m_targetAudience; }
    void setTargetAudience(const QStringList& names);
    QVariantMap errors() const { return m_errors; }
    QVariantMap answers() const { return m_answers; }
    AttendeeFormModel* attendees() { return &m_attendees; }
    static QVariantList questions();
    static QVariantList verticalOptions();
    static QVariantList organizationTypeOptions();
    static QVariantList audienceOptions();
    static QVariantList supporterOptions();

    Q_INVOKABLE void removeAudience(const QString& name);
    Q_INVOKABLE void setAnswer(const QString& key, const QString& text);
    Q_INVOKABLE bool addAttendee() { return m_attendees.add(); }
    Q_INVOKABLE void removeAttendee(int row) { m_attendees.remove(row); }
    // The main button ("Next" or "Update Booking") and "Back".
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();

    // Marks the errors; true when the base information and every attendee hold.
    bool validateForm();
    // The PATCH body: never the date, start time or duration.
    QJsonObject buildBody() const;
    QCoro::Task<> _submitForm();

Q_SIGNALS:
    void changed();
    // The page closes; `saved` after a successful update.
    void closed(bool saved);

private:
    QString m_id;
    QDate m_date;
    QTime m_time;
    int m_step = 3;
    bool m_saving = false;
    QString m_engagementType;
    QString m_visitType;
    QString m_name;
    QString m_employeeId;
    QString m_vertical;
    QString m_organizationName;
    QString m_organizationType;
    QString m_organizationTypeOther;
    QString m_description;
    QString m_objective;
    QStringList m_targetAudience;
    QVariantMap m_errors;
    QVariantMap m_answers;
    AttendeeFormModel m_attendees;
};

} // namespace nimbrel
