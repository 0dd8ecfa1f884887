#pragma once

#include "screens/page_controller.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace nimbrel {

// One question of the questionnaire the server defines for an engagement type.
struct Question {
    QString id;
    QString question;
    QString type; // "text", "single_choice", "multiple_choice", "yes_no" (others shown as text)
    bool required = false;
    std::optional<QStringList> options;
    std::optional<QString> placeholder;
    std::optional<QString> helpText;

    // Throws RecordFormatException for a question that breaks a rule.
    static Question fromJson(const QJsonObject& json);
    // The `questionnaire` list of an answer; a missing list throws.
    static QList<Question> listFromAnswer(const QJsonObject& answer);
};

// The wizard's questionnaire step: loads the questions, keeps one answer per
// question, validates on "Create Booking" and hands on the answers map.
class QuestionnaireDrawerController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString engagementType READ engagementType WRITE setEngagementType NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // {id, number, question, type, required, options, placeholder, helpText} per question.
    Q_PROPERTY(QVariantList questions READ questions NOTIFY questionsChanged)
    // Answers for the inputs: text by id, chosen option by id, chosen options by id, "yes"/"no"/"" by id.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY answersChanged)
    Q_PROPERTY(QVariantMap choices READ choices NOTIFY answersChanged)
    Q_PROPERTY(QVariantMap multiChoices READ multiChoices NOTIFY answersChanged)
    Q_PROPERTY(QVariantMap yesNo READ yesNo NOTIFY answersChanged)
    // Question id -> "This question is required", filled on "Create Booking".
    Q_PROPERTY(QVariantMap errors READ errors NOTIFY answersChanged)

public:
    explicit QuestionnaireDrawerController(QObject* parent = nullptr);

    QString engagementType() const { return m_engagementType; }
    void setEngagementType(const QString& type);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QVariantList questions() const;
    QVariantMap texts() const;
    QVariantMap choices() const;
    QVariantMap multiChoices() const;
    QVariantMap yesNo() const;
    QVariantMap errors() const { return m_errors; }

    // Loads the questions (again, for "Retry").
    Q_INVOKABLE void reload();
    QCoro::Task<> load();
    // Shows a list as if loaded (tests and previews).
    void setQuestions(const QList<Question>& questions);

    Q_INVOKABLE void setText(const QString& id, const QString& text);
    Q_INVOKABLE void choose(const QString& id, const QString& option);
    Q_INVOKABLE void toggle(const QString& id, const QString& option);
    Q_INVOKABLE void answerYesNo(const QString& id, bool yes);

    // One entry per question of a known type, in order, every value a text.
    QJsonObject answersMap() const;
    // The first failing rule's toast text, or nothing when all hold.
    std::optional<QString> validate();
    // "Create Booking": emits submitted with the answers when they hold.
    Q_INVOKABLE bool submit();
    // Writes one of the built-in answer sets (picked at random, or the one
    // at `index`) into the questions it knows.
    Q_INVOKABLE void quickFill(int index = -1);
    static int answerSetCount() { return 3; }

Q_SIGNALS:
    void changed();
    void questionsChanged();
    void answersChanged();
    void submitted(const QJsonObject& answers);

protected:
    void rootAttached() override;

private:
    void _toast(const QString& text, bool success, int ms = -1) const;

    QString m_engagementType;
    bool m_loading = true;
    bool m_started = false;
    QString m_error;
    QList<Question> m_questions;
    QHash<QString, QString> m_texts;
    QHash<QString, QString> m_choices;
    QHash<QString, QStringList> m_multi;
    QHash<QString, bool> m_yesNo; // absent: unanswered
    QVariantMap m_errors;
    int m_generation = 0;
};

} // namespace nimbrel
