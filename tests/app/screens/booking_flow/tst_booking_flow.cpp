// The booking wizard without a screen: the chain of steps (forward, back and
// the plain steps), the request body, the preparation rule of the engagement
// step, the base information and questionnaire rules, and the period picker.

#include "screens/booking_flow/base_info_drawer_controller.h"
#include "screens/booking_flow/booking_choices.h"
#include "screens/booking_flow/booking_flow_service.h"
#include "screens/booking_flow/questionnaire_drawer_controller.h"
#include "screens/booking_flow/slot_picker_controller.h"
#include "test_main.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMetaEnum>
#include <QtCore/QRegularExpression>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;
using Step = BookingFlowService::Step;

namespace {

// A Wednesday. The texts "2036-01-09" in the expected opener calls and in the body check repeat
// this day, so they change together.
const QDate kDay(2036, 1, 9);

// Records, in call order, what the flow asks of its opener, so that a test can compare the whole
// sequence as one list of texts.
struct OpenerLog {
    QStringList calls;
    // The isShown callback reads this at each call, so the value that counts is the one at the
    // moment the flow asks.
    bool shown = true;
};

// The callbacks keep the raw pointer, so the log has to outlive the flow; the tests declare the
// log first for that reason. With withPicker false both period callbacks stay unset, which is how
// a missing booking configuration is staged.
BookingFlowService::Opener openerFor(OpenerLog* log, bool withPicker = true)
{
    BookingFlowService::Opener o;
    o.isShown = [log] { return log->shown; };
    if (withPicker) {
        // Writes for example "load 2036-01-09 QUORIN_TOUR"; the expected lists in
        // stepsAndBody_data depend on this exact spelling.
        o.loadAvailability = [log](QDate d, QString type) {
            log->calls << QStringLiteral("load ") + d.toString(Qt::ISODate) + QLatin1Char(' ') + type;
        };
        o.showPeriodPicker = [log](QDate d) { log->calls << QStringLiteral("picker ") + d.toString(Qt::ISODate); };
    }
    // The HH:mm format pads the hour, so nine o'clock is logged as "time 09:00".
    o.timeChosen = [log](QTime t) { log->calls << QStringLiteral("time ") + t.toString(QStringLiteral("HH:mm")); };
    return o;
}

// The duration here is one the flow does not compute for any row of stepsAndBody_data, so the body
// shows which of the two values won. There is no companyName or accountName, so the body can only
// take those from organizationName.
QJsonObject baseInfo()
{
    return QJsonObject {{QStringLiteral("requesterName"), QStringLiteral("Ada")},
        {QStringLiteral("organizationName"), QStringLiteral("Acme")},
        {QStringLiteral("duration"), QStringLiteral("ONE_HOUR")}};
}

// QJsonObject keeps its keys sorted, so the text is stable, but expected strings must list their
// keys alphabetically and without blanks.
QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Broken JSON does not fail here: fromJson then returns a null document, whose object is empty, so
// a typo in a test text shows up only in what listFromAnswer makes of it.
QList<Question> questions(const char* json)
{
    return Question::listFromAnswer(QJsonDocument::fromJson(json).object());
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The class has no members, so no test depends on what another left behind.
class TestBookingFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each engagement walks its steps and sends its body.
    void stepsAndBody_data()
    {
        QTest::addColumn<QStringList>("script"); // engagement, visit, "period HH:mm"
        // Needs one entry for each entry of script, because the test reads both lists with the
        // same index.
        QTest::addColumn<QStringList>("steps"); // the step after each answer
        QTest::addColumn<QStringList>("openerCalls");
        // Five body values joined by bars: engagementType, visitType, duration, startTime and
        // requiresAlignmentCall. The duration written here is the computed one; the test swaps it
        // for ONE_HOUR before comparing.
        QTest::addColumn<QString>("expected"); // body keys of interest
        // One answer is enough: there is no visit or period step, the start is fixed at 09:00, and
        // the body still carries a visit type, QUORIN_TOUR, although none was chosen.
        QTest::newRow("hackathon") << QStringList {QStringLiteral("HACKATHON")}
                                   << QStringList {QStringLiteral("BaseInfo")}
                                   << QStringList {QStringLiteral("time 09:00")}
                                   << R"(HACKATHON|QUORIN_TOUR|EIGHT_HOURS|09:00|true)";
        // Walks like the hackathon, but the visit type in the body repeats the engagement.
        QTest::newRow("innovation exchange")
            << QStringList {QStringLiteral("INNOVATION_EXCHANGE")} << QStringList {QStringLiteral("BaseInfo")}
            << QStringList {QStringLiteral("time 09:00")}
            << R"(INNOVATION_EXCHANGE|INNOVATION_EXCHANGE|EIGHT_HOURS|09:00|true)";
        // The only row that reaches the Period step. The picker is shown before the availability
        // is loaded, and the time is reported only once the period is chosen; the lists are
        // compared in order, so swapping the first two calls fails the row.
        QTest::newRow("tour asks for a period")
            << QStringList {QStringLiteral("QUORIN_VISIT"), QStringLiteral("QUORIN_TOUR"),
                   QStringLiteral("period 14:00")}
            << QStringList {QStringLiteral("Visit"), QStringLiteral("Period"), QStringLiteral("BaseInfo")}
            << QStringList {QStringLiteral("picker 2036-01-09"), QStringLiteral("load 2036-01-09 QUORIN_TOUR"),
                   QStringLiteral("time 14:00")}
            << R"(QUORIN_VISIT|QUORIN_TOUR|TWO_HOURS|14:00|false)";
        // Passes the visit step like a tour but skips the period, since the full day fixes its
        // start at 09:00 itself.
        QTest::newRow("full day") << QStringList {QStringLiteral("QUORIN_VISIT"),
            QStringLiteral("QUORIN_VISIT_FULLDAY")}
                                  << QStringList {QStringLiteral("Visit"), QStringLiteral("BaseInfo")}
                                  << QStringList {QStringLiteral("time 09:00")}
                                  << R"(QUORIN_VISIT|QUORIN_VISIT_FULLDAY|EIGHT_HOURS|09:00|true)";
    }
    // Plays the script against a fresh flow, checks the step after each answer and then the opener
    // calls, and finally submits the base information so that the merged body can be read.
    void stepsAndBody()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, openerCalls);
        QFETCH(QString, expected);
        OpenerLog log;
        BookingFlowService flow;
        flow.startBookingFlowWithPeriodSelection(openerFor(&log), kDay);
        QCOMPARE(flow.step(), Step::Engagement);
        // Turns the step into its enum name, so rows can hold plain text and a failure names the
        // step. A value without a key would give an empty text.
        const auto stepName
            = [&] { return QString::fromLatin1(QMetaEnum::fromType<Step>().valueToKey(int(flow.step()))); };
        for (int i = 0; i < script.size(); ++i) {
            const QString& answer = script[i];
            // The first answer is the engagement by position; later ones are told apart by their
            // prefix. In "period 14:00" the prefix takes 7 characters, so the hour is at 7 and 8,
            // the colon at 9 and the minutes at 10 and 11, giving periodChosen(14, 0).
            if (i == 0)
                flow.engagementChosen(answer);
            else if (answer.startsWith(QLatin1String("period ")))
                flow.periodChosen(answer.mid(7, 2).toInt(), answer.mid(10, 2).toInt());
            else
                flow.visitChosen(answer);
            // Checked inside the loop, so a wrong turn is reported at the answer that caused it
            // and not at the end of the walk.
            QCOMPARE(stepName(), steps[i]);
        }
        // Compared before the base information goes in, so the list covers exactly the calls made
        // while the steps were being answered.
        QCOMPARE(log.calls, openerCalls);
        // Decides where the submission below leads: the tour row ends at None, while the other
        // three go on to the questionnaire.
        const bool questionnaire = flow.questionnaireRequired();
        flow.baseInfoSubmitted(baseInfo());
        QCOMPARE(flow.step(), questionnaire ? Step::Questionnaire : Step::None);

        // The body is built on request from what the flow has gathered, so it can be read here
        // although a questionnaire may still be open.
        const QJsonObject body = flow._buildBookingData();
        // A missing text key would show as an empty field between two bars. A missing
        // requiresAlignmentCall reads as false, the same as one that was sent as false.
        const QString got = body.value(QStringLiteral("engagementType")).toString() + QLatin1Char('|')
            + body.value(QStringLiteral("visitType")).toString() + QLatin1Char('|')
            + body.value(QStringLiteral("duration")).toString() + QLatin1Char('|')
            + body.value(QStringLiteral("startTime")).toString() + QLatin1Char('|')
            + (body.value(QStringLiteral("requiresAlignmentCall")).toBool() ? QStringLiteral("true")
                                                                            : QStringLiteral("false"));
        // The base information's own "duration" replaces the computed one.
        QCOMPARE(got,
            QString(expected).replace(
                QRegularExpression(QStringLiteral("(EIGHT|TWO)_HOURS")), QStringLiteral("ONE_HOUR")));
        QCOMPARE(body.value(QStringLiteral("date")).toString(), QStringLiteral("2036-01-09"));
        // The script gives no number of attendees, so this is the flow's default. A missing key
        // would read as 0 and fail.
        QCOMPARE(body.value(QStringLiteral("expectedAttendees")).toInt(), 1);
        // Both names are filled from the organizationName of the base information, "Acme".
        QCOMPARE(body.value(QStringLiteral("companyName")).toString(), QStringLiteral("Acme"));
        QCOMPARE(body.value(QStringLiteral("accountName")).toString(), QStringLiteral("Acme"));
        QCOMPARE(body.value(QStringLiteral("requesterName")).toString(), QStringLiteral("Ada"));
        // The key is left out until answers are submitted, even for an engagement that requires
        // them.
        QVERIFY(!body.contains(QStringLiteral("questionnaireAnswers")));
        // The answers travel as a nested object under their own key and are not mixed with the
        // other body keys.
        if (questionnaire) {
            flow.questionnaireSubmitted(QJsonObject {{QStringLiteral("q"), QStringLiteral("a")}});
            QCOMPARE(compact(flow._buildBookingData().value(QStringLiteral("questionnaireAnswers")).toObject()),
                QStringLiteral(R"({"q":"a"})"));
        }
    }

    // Back from the base information reaches the plain steps, which neither
    // ask for a period again nor change the start time.
    void plainStepsKeepThePeriod()
    {
        OpenerLog log;
        BookingFlowService flow;
        flow.startBookingFlowWithPeriodSelection(openerFor(&log), kDay);
        flow.engagementChosen(QStringLiteral("QUORIN_VISIT"));
        flow.visitChosen(QStringLiteral("QUORIN_TOUR"));
        flow.periodChosen(14, 0);
        QCOMPARE(flow.step(), Step::BaseInfo);

        // The base information was reached through the period picker, yet back skips the picker
        // and lands on the visit step, with plain() now true.
        flow.baseInfoBack();
        QCOMPARE(flow.step(), Step::Visit);
        QVERIFY(flow.plain());
        flow.visitBack();
        QCOMPARE(flow.step(), Step::Engagement);
        QVERIFY(flow.plain());
        // Drops the picker, load and time entries of the first pass, so that the empty log below
        // speaks for the plain pass alone.
        log.calls.clear();
        flow.engagementChosen(QStringLiteral("QUORIN_VISIT"));
        QCOMPARE(flow.step(), Step::Visit);
        // On the first pass the same answer led to Step::Period; in the plain steps it goes
        // straight on to the base information.
        flow.visitChosen(QStringLiteral("QUORIN_TOUR"));
        QCOMPARE(flow.step(), Step::BaseInfo);
        QVERIFY(log.calls.isEmpty()); // no period asked, no time fixed
        // The 14:00 from the first pass survives both the way back and the repeated answers, and
        // the body takes its startTime from it.
        QCOMPARE(flow.selectedTime(), QTime(14, 0));
        QCOMPARE(flow._buildBookingData().value(QStringLiteral("startTime")).toString(), QStringLiteral("14:00"));

        // Back from a questionnaire returns to the base information; from the
        // period picker to the visit step (a visit) or the engagement step.
        flow.baseInfoBack();
        flow.engagementChosen(QStringLiteral("HACKATHON")); // not the step shown: ignored
        QCOMPARE(flow.step(), Step::Visit);
        // Needed before the hackathon can be chosen: an engagement counts only while the
        // engagement step is the one shown.
        flow.visitBack();
        flow.engagementChosen(QStringLiteral("HACKATHON"));
        QCOMPARE(flow.step(), Step::BaseInfo);
        flow.baseInfoSubmitted(baseInfo());
        QCOMPARE(flow.step(), Step::Questionnaire);
        // Returns to the base information although it was already submitted, so the user can
        // correct it and submit again.
        flow.questionnaireBack();
        QCOMPARE(flow.step(), Step::BaseInfo);
        // The tour was picked earlier in this flow, and QUORIN_TOUR is also the visit type a fresh
        // hackathon sends.
        QCOMPARE(flow._buildBookingData().value(QStringLiteral("visitType")).toString(), QStringLiteral("QUORIN_TOUR"));
    }

    // Covers three ways the period or base information step is not completed: back from the
    // picker, an opener without picker callbacks, and an opener that is no longer shown.
    void periodBackAndMissingConfiguration()
    {
        OpenerLog log;
        BookingFlowService flow;
        flow.startBookingFlowWithPeriodSelection(openerFor(&log), kDay);
        flow.engagementChosen(QStringLiteral("QUORIN_VISIT"));
        flow.visitChosen(QStringLiteral("QUORIN_TOUR"));
        QCOMPARE(flow.step(), Step::Period);
        // Unlike back from the base information, this does not switch to the plain steps: no
        // period has been chosen yet, so the next tour still has to ask for one.
        flow.periodBack();
        QCOMPARE(flow.step(), Step::Visit);
        QVERIFY(!flow.plain());
        flow.periodChosen(9, 0); // not in the period step: ignored
        // The time is an empty optional until a period is chosen or the engagement fixes one. The
        // ignored 9:00 must not fill it.
        QCOMPARE(flow.selectedTime(), std::nullopt);

        BookingFlowService bare;
        // The flow starts and takes the engagement without the callbacks; only the tour, which
        // needs the picker, ends it.
        bare.startBookingFlowWithPeriodSelection(openerFor(&log, false), kDay);
        bare.engagementChosen(QStringLiteral("QUORIN_VISIT"));
        bare.visitChosen(QStringLiteral("QUORIN_TOUR"));
        QCOMPARE(bare.step(), Step::None); // "Missing booking configuration"

        // An opener that is gone: the base information step is not opened.
        OpenerLog gone;
        gone.shown = false;
        BookingFlowService closed;
        closed.startBookingFlowWithPeriodSelection(openerFor(&gone), kDay);
        // A hackathon goes directly to the base information, so this single answer reaches the
        // point where the flow has to know whether its opener is still shown.
        closed.engagementChosen(QStringLiteral("HACKATHON"));
        QCOMPARE(closed.step(), Step::None);
        // The fixed time is still handed to the opener; being hidden stops only the step that
        // would follow.
        QCOMPARE(gone.calls, QStringList {QStringLiteral("time 09:00")});
    }

    // For a QUORIN_VISIT the visit type decides. The two other engagements need the questionnaire
    // with an empty visit type too, and no engagement at all needs none.
    void questionnaireRequired_data()
    {
        QTest::addColumn<QString>("engagement");
        QTest::addColumn<QString>("visit");
        QTest::addColumn<bool>("required");
        // Qt Test stores a plain literal as a QString, so these rows fit the QString columns
        // without QStringLiteral.
        QTest::newRow("tour") << "QUORIN_VISIT"
                              << "QUORIN_TOUR" << false;
        QTest::newRow("full day") << "QUORIN_VISIT"
                                  << "QUORIN_VISIT_FULLDAY" << true;
        QTest::newRow("innovation exchange") << "INNOVATION_EXCHANGE"
                                             << "" << true;
        QTest::newRow("hackathon") << "HACKATHON"
                                   << "" << true;
        QTest::newRow("none") << ""
                              << "" << false;
    }
    void questionnaireRequired()
    {
        QFETCH(QString, engagement);
        QFETCH(QString, visit);
        QFETCH(bool, required);
        // The static form takes both values as arguments; stepsAndBody uses the form without
        // arguments, which answers for the flow's own choices.
        QCOMPARE(BookingFlowService::questionnaireRequired(engagement, visit), required);
    }

    // Innovation Exchange and Hackathon need three business days strictly
    // between today and the day.
    void preparationRule_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("day");
        // Counts business days with both ends left out. The row is greyed when the count is below
        // 3.
        QTest::addColumn<int>("between");
        QTest::addColumn<bool>("greyed");
        // Depends on today alone, so the three Thursday rows share one text although their days
        // differ. It is written day first.
        QTest::addColumn<QString>("earliest");
        // Friday the 4th is the only business day before Monday the 7th; Tuesday the 8th has
        // Friday and Monday before it, and Wednesday the 9th has Friday, Monday and Tuesday, which
        // makes the three.
        const QDate thursday(2036, 1, 3);
        QTest::newRow("Thursday to next Monday: Friday only")
            << thursday << thursday.addDays(4) << 1 << true << "08/01/2036";
        QTest::newRow("Thursday to next Tuesday: still greyed")
            << thursday << thursday.addDays(5) << 2 << true << "08/01/2036";
        QTest::newRow("Thursday to next Wednesday: allowed")
            << thursday << thursday.addDays(6) << 3 << false << "08/01/2036";
        // Tuesday, Wednesday and Thursday lie between; Monday and Friday themselves do not count.
        QTest::newRow("Monday to Friday") << QDate(2036, 1, 7) << QDate(2036, 1, 11) << 3 << false << "10/01/2036";
        // Sunday is skipped, so only Monday and Tuesday count and the day stays greyed.
        QTest::newRow("Saturday to Wednesday") << QDate(2036, 1, 5) << QDate(2036, 1, 9) << 2 << true << "09/01/2036";
    }
    void preparationRule()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, day);
        QFETCH(int, between);
        QFETCH(bool, greyed);
        QFETCH(QString, earliest);
        QCOMPARE(booking_rules::businessDaysBetween(today, day), between);
        EngagementTypeDrawerController drawer;
        // The day is handed in, so the result does not depend on the clock of the machine running
        // the test.
        drawer.setToday(today);
        QVERIFY(!drawer.isDisabled(QStringLiteral("HACKATHON"))); // no day: nothing greyed
        drawer.setSelectedDate(day);
        QCOMPARE(drawer.isDisabled(QStringLiteral("INNOVATION_EXCHANGE")), greyed);
        QCOMPARE(drawer.isDisabled(QStringLiteral("HACKATHON")), greyed);
        // The rule does not touch a visit: it stays open in every row, even with a single business
        // day between.
        QVERIFY(!drawer.isDisabled(QStringLiteral("QUORIN_VISIT")));
        const QString hint = QStringLiteral("Requires 3 prep days. Next available: ") + earliest;
        // The return value is the refusal: the hint text when the card is greyed, an empty text
        // when the choice was accepted.
        QCOMPARE(drawer.choose(QStringLiteral("HACKATHON")), greyed ? hint : QString());
        // A refused choice leaves the selection empty, so callers can rely on selected() without
        // looking at the hint.
        QCOMPARE(drawer.selected(), greyed ? QString() : QStringLiteral("HACKATHON"));
        // The card list offers the same hint that choose() returns, so the text on the card and
        // the refusal cannot drift apart unnoticed.
        QCOMPARE(drawer.cards().at(2).toMap().value(QStringLiteral("hint")).toString(), greyed ? hint : QString());
    }

    void visitCards()
    {
        VisitTypeDrawerController drawer;
        const QVariantList cards = drawer.cards();
        // QCOMPARE leaves the test when it fails, so the two index accesses below are reached only
        // with two cards present.
        QCOMPARE(cards.size(), 2);
        const QVariantMap tour = cards[0].toMap();
        const QVariantMap full = cards[1].toMap();
        QCOMPARE(tour.value(QStringLiteral("title")).toString(), QStringLiteral("Quorin Tour"));
        QCOMPARE(tour.value(QStringLiteral("duration")).toString(), QStringLiteral("2 hours (14h-16h)"));
        QCOMPARE(
            tour.value(QStringLiteral("description")).toString(), QStringLiteral("Quick demonstration and overview"));
        QCOMPARE(full.value(QStringLiteral("title")).toString(), QStringLiteral("Quorin Visit Fullday"));
        QCOMPARE(full.value(QStringLiteral("duration")).toString(), QStringLiteral("Up to 8 hours"));
        QCOMPARE(full.value(QStringLiteral("description")).toString(),
            QStringLiteral("Full-day immersive experience with questionnaire"));
    }

    void baseInformation()
    {
        BaseInfoDrawerController form;
        // Attached before the first attempt, so the count of 1 further down also proves that the
        // two refused submissions emitted nothing.
        QSignalSpy submitted(&form, &BaseInfoDrawerController::submitted);
        QVERIFY(!form.submit());
        // The keys of a QVariantMap come sorted, hence the alphabetical list. It also fixes what
        // is optional: description, objective and audience raise no error when empty.
        QCOMPARE(form.errors().keys(),
            (QStringList {QStringLiteral("employeeId"), QStringLiteral("name"), QStringLiteral("organizationName"),
                QStringLiteral("organizationType"), QStringLiteral("vertical")}));
        QCOMPARE(form.errors().value(QStringLiteral("name")).toString(), QStringLiteral("Name is required"));

        // The blanks around the values are there to show trimming in the sent map. setProperty
        // takes the name as text, and a misspelt one would only create a dynamic property, so the
        // mistake would surface later as a missing value.
        form.setProperty("name", QStringLiteral("  Ada Lovelace "));
        form.setProperty("employeeId", QStringLiteral("123456"));
        form.setProperty("vertical", QStringLiteral("BFSI"));
        form.setProperty("organizationName", QStringLiteral("Acme "));
        // This choice makes organizationTypeOther mandatory, which is why the next submission
        // fails although the five required fields are filled.
        form.setProperty("organizationType", QStringLiteral("OTHER"));
        // A text of blanks only counts as empty, so the expected map has no key for it.
        form.setProperty("description", QStringLiteral("   "));
        form.setProperty("objective", QStringLiteral(" Learn "));
        QVERIFY(!form.submit());
        QCOMPARE(form.errors().value(QStringLiteral("organizationTypeOther")).toString(),
            QStringLiteral("Please specify organization type"));
        form.setProperty("organizationTypeOther", QStringLiteral(" Foundation "));
        // Three labels end up as two wire names, each sent once. Removing C-Level further down
        // leaves only MIDDLE_MANAGEMENT, so C-Level is the one that stands for EXECUTIVES.
        form.setAudience(
            {QStringLiteral("Innovation Team"), QStringLiteral("Business Leaders"), QStringLiteral("C-Level")});
        QVERIFY(form.submit());
        QCOMPARE(submitted.size(), 1);
        const QJsonObject map = submitted.at(0).at(0).toJsonObject();
        QCOMPARE(compact(map),
            QStringLiteral(
                R"({"employeeId":"123456","objectiveInterest":"Learn","organizationName":"Acme",)"
                R"("organizationType":"OTHER","organizationTypeOther":"Foundation","requesterName":"Ada Lovelace",)"
                R"("targetAudience":["MIDDLE_MANAGEMENT","EXECUTIVES"],"vertical":"BFSI"})"));

        // Another organisation type never sends the hidden field's text.
        form.setProperty("organizationType", QStringLiteral("PARTNER"));
        form.removeAudience(QStringLiteral("C-Level"));
        QVERIFY(form.submit());
        // The spy keeps earlier emissions, so the second submission is at index 1.
        const QJsonObject partner = submitted.at(1).at(0).toJsonObject();
        QVERIFY(!partner.contains(QStringLiteral("organizationTypeOther")));
        QCOMPARE(partner.value(QStringLiteral("targetAudience")).toArray(),
            QJsonArray {QStringLiteral("MIDDLE_MANAGEMENT")});

        // Runs every built-in sample through the form's own rules, with a fresh form each time so
        // that fields of one sample cannot hide a gap in the next.
        for (int i = 0; i < BaseInfoDrawerController::sampleCount(); ++i) {
            BaseInfoDrawerController filled;
            filled.quickFill(i);
            // A value here means the form is valid. In QuestionnaireDrawerController validate()
            // works the other way round: it returns the error text, and an empty optional means
            // valid.
            QVERIFY2(filled.validate().has_value(), qPrintable(QString::number(i)));
            QCOMPARE(filled.property("employeeId").toString().size(), 6);
        }
        // A label outside the known ones is sent as OTHER and not dropped.
        QCOMPARE(BaseInfoDrawerController::audienceWireName(QStringLiteral("Somebody")), QStringLiteral("OTHER"));
    }

    // Answers the questions one after another; validate() reports the first open question in list
    // order, so each answer moves the message on to the next one.
    void questionnaireRules()
    {
        QuestionnaireDrawerController q;
        // The question "o" has no required key and so may stay open, as may "r", whose type is not
        // one the drawer knows.
        q.setQuestions(questions(R"({"questionnaire":[
            {"id":"t","question":"Text?","type":"text","required":true},
            {"id":"s","question":"One?","type":"single_choice","required":true,"options":["a","b"]},
            {"id":"m","question":"Many?","type":"multiple_choice","required":true,"options":["x","y","z"]},
            {"id":"y","question":"Yes?","type":"yes_no","required":true},
            {"id":"o","question":"Optional?","type":"yes_no"},
            {"id":"r","question":"Rating?","type":"rating"}]})"));
        QCOMPARE(q.questions().size(), 6);
        QCOMPARE(q.questions().at(5).toMap().value(QStringLiteral("type")).toString(), QStringLiteral("text"));
        // This question names no placeholder, so the default text is filled in.
        QCOMPARE(q.questions().at(0).toMap().value(QStringLiteral("placeholder")).toString(),
            QStringLiteral("Your answer..."));

        // An open text question gives this general message, while the choice and yes/no questions
        // name themselves in theirs. The error map holds a separate text under the question's id.
        QCOMPARE(q.validate(), std::optional<QString>(QStringLiteral("Please answer all required questions")));
        QCOMPARE(q.errors().value(QStringLiteral("t")).toString(), QStringLiteral("This question is required"));
        // The outer blanks are removed in the answers, which hold "words".
        q.setText(QStringLiteral("t"), QStringLiteral("  words  "));
        QCOMPARE(q.validate(), std::optional<QString>(QStringLiteral("Please select an option for: One?")));
        q.choose(QStringLiteral("s"), QStringLiteral("b"));
        QCOMPARE(q.validate(), std::optional<QString>(QStringLiteral("Please select at least one option for: Many?")));
        // Toggling adds an option or takes it out again, so y cancels itself. The answer keeps the
        // order of the clicks: z then x gives "z, x", not the order in which the question offers
        // them.
        q.toggle(QStringLiteral("m"), QStringLiteral("z"));
        q.toggle(QStringLiteral("m"), QStringLiteral("x"));
        q.toggle(QStringLiteral("m"), QStringLiteral("y"));
        q.toggle(QStringLiteral("m"), QStringLiteral("y"));
        QCOMPARE(q.validate(), std::optional<QString>(QStringLiteral("Please answer: Yes?")));
        q.answerYesNo(QStringLiteral("y"), true);
        QCOMPARE(q.validate(), std::nullopt);
        // Every known question in order; the unanswered optional yes/no is "No";
        // the rating question is shown as text and left out.
        QCOMPARE(compact(q.answersMap()), QStringLiteral(R"({"m":"z, x","o":"No","s":"b","t":"words","y":"Yes"})"));
        QSignalSpy submitted(&q, &QuestionnaireDrawerController::submitted);
        QVERIFY(q.submit());
        QCOMPARE(submitted.size(), 1);
    }

    // Fixes which answers are refused with an exception and which are read.
    void questionnaireReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::newRow("no questionnaire key") << QByteArray(R"({"questions":[]})") << false;
        QTest::newRow("a question without a type")
            << QByteArray(R"({"questionnaire":[{"id":"a","question":"?"}]})") << false;
        // The number 1 is refused and not converted to a text.
        QTest::newRow("options that are not texts")
            << QByteArray(R"({"questionnaire":[{"id":"a","question":"?","type":"single_choice","options":[1]}]})")
            << false;
        // An empty list is a valid answer without questions, unlike the missing key in the first
        // row.
        QTest::newRow("empty") << QByteArray(R"({"questionnaire":[]})") << true;
        // A null for an optional key is accepted just as if the key were absent.
        QTest::newRow("nulls for the optional keys") << QByteArray(
            R"({"questionnaire":[{"id":"a","question":"?","type":"text","required":null,"options":null,"placeholder":null,"helpText":null}]})")
                                                     << true;
    }
    void questionnaireReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        bool read = true;
        // Only the fact that reading throws matters here, so the list is discarded and any
        // std::exception counts as unreadable.
        try {
            Question::listFromAnswer(QJsonDocument::fromJson(json).object());
        } catch (const std::exception&) {
            read = false;
        }
        QCOMPARE(read, readable);
    }

    // Quick fill writes the sets' answers into the questions it knows, by id and type.
    void questionnaireQuickFill_data()
    {
        // The ids, types and option texts in these rows have to agree with the answer sets inside
        // the controller. The question unknown to the sets is not required, so leaving it open
        // keeps the form valid.
        QTest::addColumn<QString>("engagement");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("a visit") << "QUORIN_VISIT" << QByteArray(R"({"questionnaire":[
            {"id":"key_expectations","question":"a","type":"text","required":true},
            {"id":"technical_focus","question":"b","type":"multiple_choice","required":true,"options":["Artificial Intelligence","Cloud & Infrastructure","Data & Analytics","Cybersecurity","Automation & Robotics","Customer Experience"]},
            {"id":"digital_maturity","question":"c","type":"single_choice","required":true,"options":["Just starting","Developing","Established","Leading"]},
            {"id":"budget_availability","question":"d","type":"yes_no","required":true},
            {"id":"unknown_to_the_sets","question":"e","type":"text"}]})");
        QTest::newRow("a hackathon") << "HACKATHON" << QByteArray(R"({"questionnaire":[
            {"id":"hackathon_theme","question":"a","type":"text","required":true},
            {"id":"hackathon_format","question":"b","type":"single_choice","required":true,"options":["One day sprint","Two days","Three days with a demo day"]},
            {"id":"hackathon_technologies","question":"c","type":"multiple_choice","required":true,"options":["Generative AI","Cloud native","IoT & Edge","Data platforms","Low code","Mobile"]},
            {"id":"hackathon_team_size","question":"d","type":"single_choice","required":true,"options":["Up to 10","11 to 25","26 to 50","More than 50"]}]})");
    }
    void questionnaireQuickFill()
    {
        QFETCH(QString, engagement);
        QFETCH(QByteArray, json);
        // Each set must fill the required questions on its own, so every set starts from a new
        // controller.
        for (int set = 0; set < QuestionnaireDrawerController::answerSetCount(); ++set) {
            QuestionnaireDrawerController q;
            // Set before quickFill, which is handed nothing but the number of the set.
            q.setEngagementType(engagement);
            q.setQuestions(Question::listFromAnswer(QJsonDocument::fromJson(json).object()));
            q.quickFill(set);
            QCOMPARE(q.validate(), std::nullopt);
            // Every chosen option is one the question offers.
            for (const QVariant& item : q.questions()) {
                const QVariantMap question = item.toMap();
                const QStringList options = question.value(QStringLiteral("options")).toStringList();
                const QString id = question.value(QStringLiteral("id")).toString();
                // An option text that differs from the offered one would still count as an answer
                // in validate(), so membership is checked separately.
                if (question.value(QStringLiteral("type")) == QLatin1String("single_choice"))
                    QVERIFY(options.contains(q.choices().value(id).toString()));
                // An id without an entry gives an empty list, so the loop does nothing for it.
                for (const QString& chosen : q.multiChoices().value(id).toStringList())
                    QVERIFY2(options.contains(chosen), qPrintable(chosen));
            }
        }
    }

    void periodPicker()
    {
        const auto period = [](const char* code, const char* start, bool available) {
            AvailablePeriod p;
            p.period = QLatin1String(code);
            p.label = QLatin1String(code);
            p.startTime = QLatin1String(start);
            p.available = available;
            return p;
        };
        SlotPickerController picker;
        QVERIFY(picker.loading());
        // One period that is taken, one that is free, and one that is free but has an hour that is
        // not a number, so each reason for refusing a confirmation is present.
        picker.setPeriods(
            {period("MORNING", "09:00", false), period("AFTERNOON", "14:00", true), period("EVENING", "1x:00", true)});
        QVERIFY(!picker.loading());
        QVERIFY(!picker.canConfirm());
        picker.select(0); // taken: ignored
        QCOMPARE(picker.selectedIndex(), -1);
        QSignalSpy confirmed(&picker, &SlotPickerController::confirmed);
        // Nothing is selected, so confirm() refuses and emits nothing; the first emission below
        // therefore belongs to the afternoon.
        QVERIFY(!picker.confirm());
        picker.select(1);
        QVERIFY(picker.canConfirm());
        QVERIFY(picker.confirm());
        // "14:00" is split into two numbers, the same pair that periodChosen takes.
        QCOMPARE(confirmed.at(0), (QVariantList {14, 0}));
        picker.select(2); // a start that is not two numbers cannot be confirmed
        QVERIFY(!picker.confirm());
        QCOMPARE(confirmed.size(), 1);
        // Follows the period code: MORNING sets it, AFTERNOON does not.
        QVERIFY(picker.periodsForQml().at(0).toMap().value(QStringLiteral("isMorning")).toBool());
        QVERIFY(!picker.periodsForQml().at(1).toMap().value(QStringLiteral("isMorning")).toBool());
    }

    // The loading picker polls its getter until periods arrive, and stops
    // when the sheet closes.
    void periodPickerPolling()
    {
        // The getter captures this by reference. It is declared before the picker, so it is
        // destroyed after it and no poll can read a dead variable.
        std::optional<DayAvailability> answer;
        SlotPickerController picker;
        picker.setAvailabilityGetter([&] { return answer; });
        picker.setActive(true);
        QVERIFY(picker.polling());
        // Polls happen in the event loop, which QTRY_VERIFY keeps running while it waits. A second
        // poll shows that an empty answer does not end the polling.
        QTRY_VERIFY(picker.polls() >= 2);
        DayAvailability empty;
        empty.allPeriods = QList<AvailablePeriod> {};
        answer = empty; // no periods yet: keeps polling
        const int before = picker.polls();
        // Asks for two polls beyond the earlier count: the first may read the empty list and stop,
        // so only a second proves that polling went on.
        QTRY_VERIFY(picker.polls() > before + 1);
        QVERIFY(picker.loading());
        DayAvailability day;
        AvailablePeriod p;
        p.period = QStringLiteral("MORNING");
        p.startTime = QStringLiteral("09:00");
        p.available = true;
        day.allPeriods = QList<AvailablePeriod> {p};
        answer = day;
        // A day with one period ends both the loading state and the polling, with no call to
        // setActive(false).
        QTRY_VERIFY(!picker.loading());
        QVERIFY(!picker.polling());

        SlotPickerController closed;
        closed.setAvailabilityGetter([] { return std::optional<DayAvailability>(); });
        closed.setActive(true);
        QTRY_VERIFY(closed.polls() >= 1);
        closed.setActive(false);
        const int stopped = closed.polls();
        // Leaves time for a poll that was still running to raise the count; without the wait the
        // comparison below would hold trivially.
        QTest::qWait(350);
        QCOMPARE(closed.polls(), stopped);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its generated moc code has to be included after
// it.
NIMBREL_TEST_GUILESS_MAIN(TestBookingFlow)
#include "tst_booking_flow.moc"
