/*
 * Holds the state behind the questionnaire step and moves it from the server's JSON to an answers
 * object. A load parses the answer into questions, and setQuestions then seeds one answer store
 * per question kind, keyed by question id. The input operations write to those stores and the map
 * getters read them back for QML. On submit, validate runs first, and only when it finds nothing
 * does answersMap flatten the stores into texts for the submitted signal. Loads are asynchronous
 * and may overlap, so a generation counter decides which result counts.
 */
#include "questionnaire_drawer_controller.h"

#include "models/json_fields.h"
#include "models/json_source.h"
#include "my_app.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "utils/toast_notification.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRandomGenerator>

#include <variant>

namespace nimbrel {

namespace {

using L1 = QLatin1StringView;

// These strings are compared with the server's `type` values and also go to QML as they are, so a
// changed spelling would turn matching questions into unknown types.
const QString kText = QStringLiteral("text");
const QString kSingle = QStringLiteral("single_choice");
const QString kMulti = QStringLiteral("multiple_choice");
const QString kYesNo = QStringLiteral("yes_no");

// One answer of a built-in set: a text, one option, several options or a flag.
using Answer = std::variant<QString, QStringList, bool>;
struct SetEntry {
    const char* id;
    Answer answer;
};
using AnswerSet = QList<SetEntry>;

// Used for every engagement type other than HACKATHON. The list is built on the first call and
// lives until the program ends, so the returned reference stays valid.
const QList<AnswerSet>& defaultSets()
{
    static const QList<AnswerSet> sets {
        {{"key_expectations", QStringLiteral("See the automation showcase and meet the data team")},
            {"technical_focus",
                QStringList {QStringLiteral("Artificial Intelligence"), QStringLiteral("Data & Analytics")}},
            {"digital_maturity", QStringLiteral("Developing")},
            {"specific_challenges", QStringLiteral("Legacy systems slow down every new product")},
            {"budget_availability", true}, {"executive_sponsor", QStringLiteral("Chief Operating Officer")},
            {"preparation_workshops", true}},
        {{"key_expectations", QStringLiteral("Understand how other insurers use generative AI in claims")},
            {"technical_focus",
                QStringList {QStringLiteral("Cloud & Infrastructure"), QStringLiteral("Cybersecurity"),
                    QStringLiteral("Customer Experience")}},
            {"digital_maturity", QStringLiteral("Established")},
            {"specific_challenges", QStringLiteral("Regulation and time to market")}, {"budget_availability", false},
            {"executive_sponsor", QStringLiteral("Chief Digital Officer")}, {"preparation_workshops", true}},
        {{"key_expectations", QStringLiteral("A first look at robotics for our warehouses")},
            {"technical_focus", QStringList {QStringLiteral("Automation & Robotics")}},
            {"digital_maturity", QStringLiteral("Just starting")},
            {"specific_challenges", QStringLiteral("Staff shortages in logistics")}, {"budget_availability", true},
            {"executive_sponsor", QStringLiteral("Head of Supply Chain")}, {"preparation_workshops", false}},
    };
    return sets;
}

// The counterpart of defaultSets for HACKATHON. Both hold three sets, which answerSetCount states
// as a fixed number, so adding or removing a set means changing that count too.
const QList<AnswerSet>& hackathonSets()
{
    static const QList<AnswerSet> sets {
        {{"hackathon_theme", QStringLiteral("Cut claims processing time in half")},
            {"hackathon_format", QStringLiteral("Two days")},
            {"hackathon_technologies", QStringList {QStringLiteral("Generative AI"), QStringLiteral("Data platforms")}},
            {"hackathon_team_size", QStringLiteral("11 to 25")},
            {"hackathon_deliverables", QStringLiteral("A working prototype and a five-minute pitch")}},
        {{"hackathon_theme", QStringLiteral("Smarter energy use in our plants")},
            {"hackathon_format", QStringLiteral("Three days with a demo day")},
            {"hackathon_technologies", QStringList {QStringLiteral("IoT & Edge"), QStringLiteral("Cloud native")}},
            {"hackathon_team_size", QStringLiteral("26 to 50")},
            {"hackathon_deliverables", QStringLiteral("Dashboards fed by live sensor data")}},
        {{"hackathon_theme", QStringLiteral("A mobile companion for store staff")},
            {"hackathon_format", QStringLiteral("One day sprint")},
            {"hackathon_technologies", QStringList {QStringLiteral("Mobile"), QStringLiteral("Low code")}},
            {"hackathon_team_size", QStringLiteral("Up to 10")},
            {"hackathon_deliverables", QStringLiteral("Clickable prototype tested with five employees")}},
    };
    return sets;
}

} // namespace

// Reads each field through a reader that knows its name. A key that is absent reaches the reader
// as an undefined value, so the required or optional call decides what absence means; an absent
// `required` becomes false.
Question Question::fromJson(const QJsonObject& json)
{
    const JsonFields<QJsonSource> f(L1("question"));
    const auto at = [&](const char* key) { return QJsonSource(json.value(QLatin1StringView(key))); };
    Question q;
    q.id = f.requiredText(L1("id"), at("id"));
    q.question = f.requiredText(L1("question"), at("question"));
    q.type = f.requiredText(L1("type"), at("type"));
    q.required = f.optionalFlag(L1("required"), at("required")).value_or(false);
    q.options = f.optionalTextList(L1("options"), at("options"));
    q.placeholder = f.optionalText(L1("placeholder"), at("placeholder"));
    q.helpText = f.optionalText(L1("helpText"), at("helpText"));
    return q;
}

// The list is accepted as a whole or not at all: one entry that is not an object, or that fromJson
// rejects, ends the parse with an exception. An empty array is valid and gives no questions.
QList<Question> Question::listFromAnswer(const QJsonObject& answer)
{
    const QJsonValue list = answer.value(L1("questionnaire"));
    if (!list.isArray())
        throw RecordFormatException(QStringLiteral("the answer holds no \"questionnaire\" list"));
    QList<Question> questions;
    for (const QJsonValue& item : list.toArray()) {
        if (!item.isObject())
            throw RecordFormatException(QStringLiteral("a question is not an object"));
        questions.append(Question::fromJson(item.toObject()));
    }
    return questions;
}

QuestionnaireDrawerController::QuestionnaireDrawerController(QObject* parent)
    : PageController(parent)
{
}

// Before the page is attached this only stores the type, so setting it during construction causes
// no request; rootAttached then loads once with the final value. Later changes reload at once, and
// setting the same type again does nothing.
void QuestionnaireDrawerController::setEngagementType(const QString& type)
{
    if (m_engagementType == type)
        return;
    m_engagementType = type;
    Q_EMIT changed();
    if (m_started)
        reload();
}

void QuestionnaireDrawerController::rootAttached()
{
    m_started = true;
    reload();
}

void QuestionnaireDrawerController::reload()
{
    load();
}

// Fetches and parses into locals, and touches members after the wait only once the result is known
// to be current. Without an app root it returns early and leaves the state unchanged.
QCoro::Task<> QuestionnaireDrawerController::load()
{
    MyApp* root = app();
    if (!root)
        co_return;
    // Each load takes a new number. If load 1 is still waiting when load 2 starts, the counter
    // reads 2, so the late result of load 1 is dropped and `loading` stays true until load 2 ends.
    const int generation = ++m_generation;
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    // Taken before the wait, because the controller may be destroyed while the request is running.
    const auto alive = this->alive();
    QList<Question> questions;
    QString failure;
    try {
        // An empty engagement type is passed as no value rather than as an empty text.
        auto get = root->apiService()->getQuestionnaire(
            m_engagementType.isEmpty() ? std::nullopt : std::optional<QString>(m_engagementType));
        const QJsonObject answer = co_await std::move(get);
        questions = Question::listFromAnswer(answer);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The order matters: `alive` is a local and is tested first, so m_generation is not read from
    // a destroyed object. The check covers failures as well, so an outdated error cannot replace
    // newer questions.
    if (!alive || generation != m_generation)
        co_return;
    if (!failure.isEmpty()) {
        m_loading = false;
        m_error = failure;
        Q_EMIT changed();
        co_return;
    }
    setQuestions(questions);
}

// Replaces the questions and discards all earlier answers and error marks. The signals go out only
// after every store is filled, so a listener sees questions and answers that belong together.
void QuestionnaireDrawerController::setQuestions(const QList<Question>& questions)
{
    m_questions = questions;
    m_texts.clear();
    m_choices.clear();
    m_multi.clear();
    m_yesNo.clear();
    m_errors.clear();
    // The seeded keys are what setText, choose and toggle accept; they ignore an id without an
    // entry. Yes/no questions get no entry, because a missing key is how "unanswered" differs from
    // false.
    for (const Question& q : m_questions) {
        if (q.type == kSingle)
            m_choices.insert(q.id, QString());
        else if (q.type == kMulti)
            m_multi.insert(q.id, QStringList());
        else if (q.type != kYesNo)
            m_texts.insert(q.id, QString()); // text, and any type this client does not know
    }
    m_loading = false;
    m_error.clear();
    Q_EMIT changed();
    Q_EMIT questionsChanged();
    Q_EMIT answersChanged();
}

// Numbers start at 1 and follow the server's order. An unknown type is reported as text so that
// QML has an input for it, while the stored question keeps its real type and is therefore left out
// of answersMap.
QVariantList QuestionnaireDrawerController::questions() const
{
    QVariantList list;
    int number = 0;
    for (const Question& q : m_questions) {
        const bool known = q.type == kText || q.type == kSingle || q.type == kMulti || q.type == kYesNo;
        list.append(QVariantMap {{QStringLiteral("id"), q.id}, {QStringLiteral("number"), ++number},
            {QStringLiteral("question"), q.question}, {QStringLiteral("type"), known ? q.type : kText},
            {QStringLiteral("required"), q.required}, {QStringLiteral("options"), q.options.value_or(QStringList())},
            {QStringLiteral("placeholder"), q.placeholder.value_or(QStringLiteral("Your answer..."))},
            {QStringLiteral("helpText"), q.helpText.value_or(QString())}});
    }
    return list;
}

QVariantMap QuestionnaireDrawerController::texts() const
{
    QVariantMap map;
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap QuestionnaireDrawerController::choices() const
{
    QVariantMap map;
    for (auto it = m_choices.cbegin(); it != m_choices.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap QuestionnaireDrawerController::multiChoices() const
{
    QVariantMap map;
    for (auto it = m_multi.cbegin(); it != m_multi.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Goes through the questions rather than the store, so that unanswered ones also appear, with an
// empty text instead of "yes" or "no".
QVariantMap QuestionnaireDrawerController::yesNo() const
{
    QVariantMap map;
    for (const Question& q : m_questions) {
        if (q.type != kYesNo)
            continue;
        const auto it = m_yesNo.constFind(q.id);
        map.insert(q.id, it == m_yesNo.cend() ? QString() : (*it ? QStringLiteral("yes") : QStringLiteral("no")));
    }
    return map;
}

void QuestionnaireDrawerController::setText(const QString& id, const QString& text)
{
    // The equality test also ends the round trip when an input writes back the value it was just
    // given, as no further answersChanged follows.
    auto it = m_texts.find(id);
    if (it == m_texts.end() || *it == text)
        return;
    *it = text;
    // Only this question's mark goes away; the others stay until they are edited, filled or
    // validated again.
    m_errors.remove(id);
    Q_EMIT answersChanged();
}

void QuestionnaireDrawerController::choose(const QString& id, const QString& option)
{
    auto it = m_choices.find(id);
    if (it == m_choices.end() || *it == option)
        return;
    *it = option;
    Q_EMIT answersChanged();
}

// A first tap adds the option and a second removes it. Options therefore stand in the order they
// were tapped, which is also their order in answersMap.
void QuestionnaireDrawerController::toggle(const QString& id, const QString& option)
{
    auto it = m_multi.find(id);
    if (it == m_multi.end())
        return;
    if (!it->removeOne(option))
        it->append(option);
    Q_EMIT answersChanged();
}

// There is no lookup guard as in the other setters, since the first answer is what creates the
// entry.
void QuestionnaireDrawerController::answerYesNo(const QString& id, bool yes)
{
    m_yesNo.insert(id, yes);
    Q_EMIT answersChanged();
}

// Multiple choices are joined, so "Mobile" and "Low code" become "Mobile, Low code". A yes/no
// question without an answer comes out as "No", which is why submit calls validate first: it stops
// a required one before this default applies.
QJsonObject QuestionnaireDrawerController::answersMap() const
{
    QJsonObject map;
    for (const Question& q : m_questions) {
        if (q.type == kText)
            map.insert(q.id, m_texts.value(q.id).trimmed());
        else if (q.type == kSingle)
            map.insert(q.id, m_choices.value(q.id));
        else if (q.type == kMulti)
            map.insert(q.id, m_multi.value(q.id).join(QStringLiteral(", ")));
        else if (q.type == kYesNo)
            map.insert(q.id, m_yesNo.value(q.id, false) ? QStringLiteral("Yes") : QStringLiteral("No"));
    }
    return map;
}

// Works in two passes. The first marks every required text that is empty after trimming, so a text
// of only spaces fails too. If there are any, the general message is returned and the second pass
// is skipped; otherwise that pass names the first unanswered yes/no or choice question. With one
// empty text and one open choice, the user hears of the choice only after filling the text.
std::optional<QString> QuestionnaireDrawerController::validate()
{
    QVariantMap errors;
    for (const Question& q : m_questions) {
        if (q.required && q.type == kText && m_texts.value(q.id).trimmed().isEmpty())
            errors.insert(q.id, QStringLiteral("This question is required"));
    }
    // Signals only on a real change. This also clears old marks when all texts now hold.
    if (errors != m_errors) {
        m_errors = errors;
        Q_EMIT answersChanged();
    }
    if (!errors.isEmpty())
        return QStringLiteral("Please answer all required questions");
    for (const Question& q : m_questions) {
        if (!q.required)
            continue;
        if (q.type == kYesNo && !m_yesNo.contains(q.id))
            return QStringLiteral("Please answer: ") + q.question;
        if (q.type == kSingle && m_choices.value(q.id).isEmpty())
            return QStringLiteral("Please select an option for: ") + q.question;
        if (q.type == kMulti && m_multi.value(q.id).isEmpty())
            return QStringLiteral("Please select at least one option for: ") + q.question;
    }
    return std::nullopt;
}

// Refused without a toast while loading or after a failed load. Since m_loading starts as true,
// nothing can be submitted before the first questions arrive.
bool QuestionnaireDrawerController::submit()
{
    if (m_loading || !m_error.isEmpty())
        return false;
    if (const auto failure = validate()) {
        _toast(*failure, false);
        return false;
    }
    Q_EMIT submitted(answersMap());
    return true;
}

void QuestionnaireDrawerController::quickFill(int index)
{
    const QList<AnswerSet>& sets = m_engagementType == QLatin1String("HACKATHON") ? hackathonSets() : defaultSets();
    // The default of -1 lands here, as does any index past the end; with three sets the draw gives
    // 0, 1 or 2.
    if (index < 0 || index >= sets.size())
        index = int(QRandomGenerator::global()->bounded(int(sets.size())));
    for (const SetEntry& entry : sets[index]) {
        const QString id = QLatin1String(entry.id);
        const auto question
            = std::find_if(m_questions.cbegin(), m_questions.cend(), [&](const Question& q) { return q.id == id; });
        if (question == m_questions.cend())
            continue;
        // An entry is written only if its kind suits the question's type, so a server that changes
        // a question's type gets no mismatched answer. Questions the set does not mention keep
        // their current answers.
        if (const auto* text = std::get_if<QString>(&entry.answer)) {
            if (question->type == kText)
                m_texts.insert(id, *text);
            else if (question->type == kSingle)
                m_choices.insert(id, *text);
        } else if (const auto* options = std::get_if<QStringList>(&entry.answer)) {
            if (question->type == kMulti)
                m_multi.insert(id, *options);
        } else if (question->type == kYesNo) {
            // std::get cannot throw here: the two branches above have ruled out the other
            // alternatives, so the entry holds a bool.
            m_yesNo.insert(id, std::get<bool>(entry.answer));
        }
    }
    m_errors.clear();
    Q_EMIT answersChanged();
    _toast(QStringLiteral("Questionnaire filled"), true, 1000);
}

// A negative `ms` leaves the duration to the toast's own default; zero or more is passed on.
void QuestionnaireDrawerController::_toast(const QString& text, bool success, int ms) const
{
    if (!app())
        return;
    auto* toasts = ToastNotification::forRoot(app());
    const auto type = success ? ToastNotification::ToastType::Success : ToastNotification::ToastType::Error;
    if (ms >= 0)
        toasts->show(text, type, ms);
    else
        toasts->show(text, type);
}

} // namespace nimbrel
