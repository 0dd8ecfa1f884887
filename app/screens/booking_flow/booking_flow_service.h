#pragma once

#include "screens/page_controller.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QTime>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace nimbrel {

// One run of the booking wizard: the chain of sheets from the engagement type
// to the questionnaire, what each step hands back, the next step, and the
// request that creates the booking. The opener (the calendar) shows the
// sheet of the current `step` and hands each step's answer back through the
// invokable operations; the service asks the opener for what only it can do
// (load the day's availability, show the period picker, say it is still shown).
class BookingFlowService : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Step step READ step NOTIFY changed)
    // A plain step is reached by going back from the base information: it
    // neither asks for a period nor changes the date or time chosen earlier.
    Q_PROPERTY(bool plain READ plain NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString engagementType READ engagementType NOTIFY changed)
    Q_PROPERTY(QString visitType READ visitType NOTIFY changed)
    // The picked day at local midnight (QML reads dates as date-times).
    Q_PROPERTY(QDateTime selectedDay READ selectedDay NOTIFY changed)
    Q_PROPERTY(bool questionnaireRequired READ questionnaireRequired NOTIFY changed)

public:
    enum class Step { None, Engagement, Visit, Period, BaseInfo, Questionnaire };
    Q_ENUM(Step)

    // What the opener does for the wizard.
    struct Opener {
        std::function<bool()> isShown;
        // Loads the day's availability for a date and a visit type name.
        std::function<void(QDate, QString)> loadAvailability;
        // Shows the period picker for a date; its choice comes back through
        // periodChosen, its back button through periodBack.
        std::function<void(QDate)> showPeriodPicker;
        // Told each time the wizard fixes the start time.
        std::function<void(QTime)> timeChosen;
    };

    explicit BookingFlowService(QObject* parent = nullptr);

    // Clears the choices, keeps the date and the opener, opens the engagement step.
    void startBookingFlowWithPeriodSelection(Opener opener, QDate selectedDate);

    Step step() const { return m_step; }
    bool plain() const { return m_plain; }
    bool submitting() const { return m_submitting; }
    QString engagementType() const { return m_engagementType.value_or(QString()); }
    QString visitType() const { return m_visitType.value_or(QString()); }
    QDate selectedDate() const { return m_date; }
    QDateTime selectedDay() const { return m_date.startOfDay(); }
    std::optional<QTime> selectedTime() const { return m_time; }
    std::optional<QJsonObject> baseInformation() const { return m_baseInfo; }
    std::optional<QJsonObject> questionnaireAnswers() const { return m_answers; }
    bool questionnaireRequired() const;
    static bool questionnaireRequired(const QString& engagementType, const QString& visitType);

    // The steps' answers.
    Q_INVOKABLE void engagementChosen(const QString& value);
    Q_INVOKABLE void visitChosen(const QString& value);
    Q_INVOKABLE void visitBack();
    Q_INVOKABLE void periodChosen(int hour, int minute);
    Q_INVOKABLE void periodBack();
    Q_INVOKABLE void baseInfoSubmitted(const QJsonObject& baseInformation);
    Q_INVOKABLE void baseInfoBack();
    Q_INVOKABLE void questionnaireSubmitted(const QJsonObject& answers);
    Q_INVOKABLE void questionnaireBack();
    // The user closed or dismissed the current sheet: the run is abandoned.
    Q_INVOKABLE void dismiss();

    // The request body of the booking from what the steps returned.
    QJsonObject _buildBookingData() const;
    // Creates the booking; the outcome is shown as a toast, and a success
    // navigates to the new booking (a USER) or to the approvals (others).
    QCoro::Task<> _submitBooking();

Q_SIGNALS:
    void changed();
    // The booking was created and the wizard is done.
    void bookingCreated(const QString& id);

private:
    void _setStep(Step step, bool plain = false);
    void _openPeriodStep();
    void _fixTime(QTime time);
    // Opens the base information step when the opener is still shown.
    void _toBaseInfo();
    void _clearChoices();
    bool _openerShown() const;

    Opener m_opener;
    Step m_step = Step::None;
    bool m_plain = false;
    bool m_submitting = false;
    std::optional<QString> m_engagementType;
    std::optional<QString> m_visitType;
    std::optional<QJsonObject> m_baseInfo;
    std::optional<QJsonObject> m_answers;
    QDate m_date;
    std::optional<QTime> m_time;
};

} // namespace nimbrel
