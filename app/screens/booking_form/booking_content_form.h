#pragma once

#include "attendee_form_model.h"
#include "models/booking.h"
#include "screens/page_controller.h"

#include <QtCore/QDate>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <utility>

namespace nimbrel {

// The content of an existing booking being corrected, shared by the booking
// form of a draft and the edit sheet of the booking details: step 3 (the base
// information with the target audience and the attendees) and step 4 (five
// questions, when the engagement needs them), the prefill from the booking,
// the validation and the main button. What is saved, and how, is the
// derived screen's: `save()` runs once both steps hold.
class BookingContentForm : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the shared part of the booking form and the edit sheet")
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool questionnaireNeeded READ questionnaireNeeded NOTIFY changed)
    Q_PROPERTY(QString mainButtonText READ mainButtonText NOTIFY changed)
    // The booking's day as "EEE, MMM d, yyyy" (English).
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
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
    // A request body whose keys keep the order they were added in.
    using Fields = QList<std::pair<QString, QJsonValue>>;

    explicit BookingContentForm(QObject* parent = nullptr);

    // Prefills the form from the booking being edited: a `Booking` value, or
    // the object of `Booking::toJson()` with the booking's `id` added.
    Q_INVOKABLE void open(const QVariant& booking);
    virtual void open(const Booking& booking);
    // A booking read back from its editable content (`Booking::toJson()`
    // plus `id`): the keys that only the server writes get neutral values.
    static Booking fromContent(const QJsonObject& content);

    QString bookingId() const { return m_id; }
    int step() const { return m_step; }
    bool saving() const { return m_saving; }
    bool questionnaireNeeded() const;
    QString mainButtonText() const;
    QString dateText() const;
    QDate date() const { return m_date; }
    QString startTime() const { return m_startTime; }
    QString engagementType() const { return m_engagementType; }
    // The organisation name as sent (also as companyName and accountName).
    QString organizationNameTrimmed() const { return m_organizationName.trimmed(); }
    QString visitType() const { return m_visitType; }
    QStringList targetAudience() const { return m_targetAudience; }
    void setTargetAudience(const QStringList& names);
    QVariantMap errors() const { return m_errors; }
    QVariantMap answers() const { return m_answers; }
    AttendeeFormModel* attendees() { return &m_attendees; }
    const AttendeeFormModel* attendees() const { return &m_attendees; }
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
    // Whether every answer holds more than blanks.
    bool answersComplete() const;

    // The body's parts, in the order both screens send them:
    // requesterName … targetAudience, the base information, trimmed;
    Fields baseInformationFields() const;
    // the five answers as typed;
    QJsonObject answersObject() const;
    // `attendees` (only when there is one) and `expectedAttendees` (at least 1).
    Fields attendeeFields() const;

Q_SIGNALS:
    void changed();

protected:
    // Both steps hold: save the content.
    virtual void save() { }
    void setSaving(bool saving);

private:
    QString m_id;
    QDate m_date;
    QString m_startTime;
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

// The fields as one JSON object (for the request; its keys are then sorted).
QJsonObject toObject(const BookingContentForm::Fields& fields);

} // namespace nimbrel
