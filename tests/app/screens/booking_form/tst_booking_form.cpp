// The booking form without a screen: the prefill from a booking, the steps
// and the main button, the attendee forms and their rules, and the body it
// saves (never the date, start time or duration).

#include "screens/booking_form/booking_form_controller.h"
#include "test_main.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// A complete booking without an engagement type, with the keys of extraJson laid over it. For
// example {"visitType":"INNOVATION_EXCHANGE"} replaces the tour and leaves everything else as it
// is.
Booking draft(const char* extraJson = "{}")
{
    QJsonObject json = QJsonDocument::fromJson(
        R"({"id":"d1","date":"2036-01-09T00:00:00.000Z","startTime":"14:00","duration":"TWO_HOURS",
            "status":"CREATED","createdAt":"2035-12-01T12:30:00.000Z","updatedAt":"2035-12-01T12:30:00.000Z",
            "visitType":"QUORIN_TOUR","companyName":"Acme Corp"})")
                           .object();
    const QJsonObject extra = QJsonDocument::fromJson(extraJson).object();
    // insert() replaces an existing key, and a null is copied as a null, which lets prefillFields
    // pass an explicit "organizationName":null.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return Booking::fromJson(json);
}

// Fills the required fields that draft() lacks; the organisation name is already there from the
// company name. PARTNER avoids the extra text that OTHER asks for. Call it after open(), whose
// prefill writes the same fields.
void fillBase(BookingFormController& form)
{
    form.setProperty("name", QStringLiteral("Ada"));
    form.setProperty("employeeId", QStringLiteral("123456"));
    form.setProperty("vertical", QStringLiteral("BFSI"));
    form.setProperty("organizationType", QStringLiteral("PARTNER"));
}

} // namespace

// The email, LinkedIn and attendee error rules are static functions, so their tests need no open
// form; the others open a fresh controller on a booking from draft().
class TestBookingForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The questionnaire decides whether another step follows the base information, and with it
    // whether the main button says Next or already saves.
    void prefillDecidesTheSteps_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("questionnaire");
        QTest::addColumn<QString>("button");
        // Without an engagement type the visit type stands in for it, so this booking is treated
        // as an Innovation Exchange.
        QTest::newRow("no engagement, an Innovation Exchange visit type")
            << QByteArray(R"({"visitType":"INNOVATION_EXCHANGE"})") << true << "Next";
        QTest::newRow("no engagement, a tour") << QByteArray("{}") << false << "Update Booking";
        QTest::newRow("a full day visit")
            << QByteArray(R"({"engagementType":"QUORIN_VISIT","visitType":"QUORIN_VISIT_FULLDAY"})") << true << "Next";
        // The visit type is still the tour of draft(), but the stored engagement takes precedence
        // and asks for the questionnaire.
        QTest::newRow("a hackathon") << QByteArray(R"({"engagementType":"HACKATHON"})") << true << "Next";
    }
    void prefillDecidesTheSteps()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, questionnaire);
        QFETCH(QString, button);
        BookingFormController form;
        form.open(draft(extra.constData()));
        QCOMPARE(form.questionnaireNeeded(), questionnaire);
        QCOMPARE(form.mainButtonText(), button);
        // Editing starts at the base information, numbered 3, in every row; the questionnaire is
        // step 4.
        QCOMPARE(form.step(), 3);
        QCOMPARE(form.stepTitle(), QStringLiteral("Base Information"));
        QCOMPARE(form.dateText(), QStringLiteral("Wed, Jan 9, 2036"));
    }

    void prefillFields()
    {
        BookingFormController form;
        // Mixes usable and odd input: a null organisation name, answers under unknown keys, and a
        // second attendee without a supporter value.
        form.open(draft(R"({"requesterName":"Ada","organizationName":null,"organizationType":"OTHER",
            "organizationTypeOther":"Foundation","targetAudience":["EXECUTIVES","PARTNERS"],
            "questionnaireAnswers":{"q2":"Cost","extra":"ignored","q9":"no"},
            "attendees":[{"id":"a1","name":"Bob","email":"bob@acme.io","zelvanSupporter":"SUPPORTER"},{"id":"a2","name":"Eve","email":"eve@acme.io"}]})"));
        QCOMPARE(form.property("name").toString(), QStringLiteral("Ada"));
        QCOMPARE(form.property("organizationName").toString(), QStringLiteral("Acme Corp")); // the company name
        QCOMPARE(form.property("organizationTypeOther").toString(), QStringLiteral("Foundation"));
        // The stored wire names are kept as they are, not turned into labels.
        QCOMPARE(form.targetAudience(), (QStringList {QStringLiteral("EXECUTIVES"), QStringLiteral("PARTNERS")}));
        QCOMPARE(form.answers().value(QStringLiteral("q2")).toString(), QStringLiteral("Cost"));
        // An unanswered question reads as an empty text.
        QCOMPARE(form.answers().value(QStringLiteral("q1")).toString(), QString());
        // The size stays at 5 because "extra" and "q9" are not taken over; the known keys are q1
        // to q5.
        QCOMPARE(form.answers().size(), 5);
        QCOMPARE(form.attendees()->rowCount(), 2);
        QCOMPARE(form.attendees()->forms().at(0).zelvanSupporter, QStringLiteral("SUPPORTER"));
        const QModelIndex first = form.attendees()->index(0);
        const QModelIndex last = form.attendees()->index(1);
        QVERIFY(!first.data(AttendeeFormModel::ExpandedRole).toBool());
        QVERIFY(last.data(AttendeeFormModel::ExpandedRole).toBool()); // only the last card starts open
    }

    void attendeeLimitAndTitles()
    {
        BookingFormController form;
        form.open(draft());
        AttendeeFormModel* attendees = form.attendees();
        // The draft has no attendees, so the ten additions start from zero and end exactly at the
        // limit.
        for (int i = 0; i < 10; ++i)
            QVERIFY(form.addAttendee());
        QVERIFY(!form.addAttendee());
        QCOMPARE(attendees->rowCount(), 10);
        // Without a name the title is the row number counted from 1, so index 2 gives "Attendee
        // 3".
        QCOMPARE(attendees->index(2).data(AttendeeFormModel::TitleRole).toString(), QStringLiteral("Attendee 3"));
        attendees->setField(2, QStringLiteral("name"), QStringLiteral("Zoe"));
        QCOMPARE(attendees->index(2).data(AttendeeFormModel::TitleRole).toString(), QStringLiteral("Zoe"));
        QCOMPARE(attendees->forms().at(0).zelvanSupporter, QStringLiteral("NEUTRAL"));
        // The rows move up: the unnamed second one becomes "Attendee 1", and Zoe goes from index 2
        // to index 1. Titles follow the current position and not the order of adding.
        form.removeAttendee(0);
        QCOMPARE(attendees->index(0).data(AttendeeFormModel::TitleRole).toString(), QStringLiteral("Attendee 1"));
        QCOMPARE(attendees->index(1).data(AttendeeFormModel::TitleRole).toString(), QStringLiteral("Zoe"));
        // Nine are left after the removal, so there is room for one more.
        QVERIFY(form.addAttendee());
    }

    // The accepted rows end in two or three letters, while one and five are refused. Blanks at
    // either end are refused too, so the check itself does not trim.
    void email_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("one-letter last part") << "ada@acme.c" << false;
        QTest::newRow("hyphen, sub-domain, three letters") << "jean-luc.picard@mail.starfleet.org" << true;
        QTest::newRow("five-letter last part") << "ada@acme.local" << false;
        QTest::newRow("leading blank") << " ada@acme.io" << false;
        QTest::newRow("trailing blank") << "ada@acme.io " << false;
        QTest::newRow("no domain dot") << "ada@acme" << false;
        QTest::newRow("plus sign") << "ada+x@acme.io" << false;
        QTest::newRow("underscore") << "ada_l@acme.io" << true;
    }
    void email()
    {
        QFETCH(QString, email);
        QFETCH(bool, valid);
        QCOMPARE(AttendeeFormModel::isValidEmail(email), valid);
    }

    void linkedIn_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        // The profile is optional, so an empty text passes.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("profile") << "https://www.linkedin.com/in/ada" << true;
        QTest::newRow("bare host") << "https://www.linkedin.com" << false;
        QTest::newRow("no scheme") << "linkedin.com/in/ada" << false;
        // Compared with the bare host, the slash after the host is what makes the difference; the
        // www part is not needed.
        QTest::newRow("host and slash") << "https://linkedin.com/" << true;
        QTest::newRow("blank inside") << "https://linkedin.com/in/a da" << false;
    }
    void linkedIn()
    {
        QFETCH(QString, url);
        QFETCH(bool, valid);
        QCOMPARE(AttendeeFormModel::isValidLinkedIn(url), valid);
    }

    void attendeeErrors()
    {
        AttendeeFormData form;
        QCOMPARE(AttendeeFormModel::errorsOf(form).value(QStringLiteral("name")).toString(),
            QStringLiteral("Name is required"));
        QCOMPARE(AttendeeFormModel::errorsOf(form).value(QStringLiteral("email")).toString(),
            QStringLiteral("Email is required"));
        // With the required texts present the checks move on to the format, so "bob@" now gives
        // the message for an invalid email and not the one for a missing email.
        form.name = QStringLiteral("Bob");
        form.email = QStringLiteral("bob@");
        form.linkedinProfile = QStringLiteral("https://linkedin.com");
        const QVariantMap errors = AttendeeFormModel::errorsOf(form);
        QCOMPARE(errors.value(QStringLiteral("email")).toString(), QStringLiteral("Enter a valid email"));
        QCOMPARE(errors.value(QStringLiteral("linkedinProfile")).toString(), QStringLiteral("Enter a valid URL"));
    }

    // The body keeps the booking's date, time and duration out; the answers
    // go only when the engagement needs them.
    void body_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("expected");
        // The engagement is derived from the visit type. The attendees key is left out entirely
        // and expectedAttendees falls back to 1, while an empty audience is still sent as an empty
        // list.
        QTest::newRow("a tour without attendees")
            << QByteArray("{}")
            << R"({"accountName":"Acme Corp","companyName":"Acme Corp","employeeId":"123456","engagementType":"QUORIN_VISIT",)"
               R"("expectedAttendees":1,"organizationName":"Acme Corp","organizationType":"PARTNER","requesterName":"Ada",)"
               R"("requiresAlignmentCall":false,"targetAudience":[],"vertical":"BFSI","visitType":"QUORIN_TOUR"})";
        // The blank objective disappears and " Big " is trimmed to "Big". Inside an attendee, open
        // fields are sent as null instead of being left out, the id "a1" is not sent, and the
        // supporter value defaults to NEUTRAL. All five questions carry an answer, as this
        // engagement needs them.
        QTest::newRow("an innovation exchange with an attendee")
            << QByteArray(
                   R"({"visitType":"INNOVATION_EXCHANGE","questionnaireAnswers":{"q1":"a","q2":"b","q3":"c","q4":"d","q5":"e"},
                 "attendees":[{"id":"a1","name":"Bob","email":"bob@acme.io"}],"objectiveInterest":"  ","organizationDescription":" Big "})")
            << R"({"accountName":"Acme Corp","attendees":[{"careerBackground":null,"educationalQualification":null,)"
               R"("email":"bob@acme.io","focusAreas":null,"linkedinProfile":null,"name":"Bob","position":null,"role":null,)"
               R"("understandingOfZelvan":null,"yearsWorkingWithZelvan":null,"zelvanSupporter":"NEUTRAL"}],)"
               R"("companyName":"Acme Corp","employeeId":"123456","engagementType":"INNOVATION_EXCHANGE","expectedAttendees":1,)"
               R"("organizationDescription":"Big","organizationName":"Acme Corp","organizationType":"PARTNER",)"
               R"("questionnaireAnswers":{"q1":"a","q2":"b","q3":"c","q4":"d","q5":"e"},"requesterName":"Ada",)"
               R"("requiresAlignmentCall":true,"targetAudience":[],"vertical":"BFSI","visitType":"INNOVATION_EXCHANGE"})";
    }
    void body()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, expected);
        BookingFormController form;
        form.open(draft(extra.constData()));
        // Comes after open() and before validation: the draft alone has no requester, employee id,
        // vertical or organisation type.
        fillBase(form);
        QVERIFY(form.validateForm());
        const QJsonObject body = form.buildBody();
        // The draft does hold a date, a start time and a duration, so these checks show that they
        // are dropped and not merely absent from the input.
        QVERIFY(!body.contains(QStringLiteral("date")));
        QVERIFY(!body.contains(QStringLiteral("startTime")));
        QVERIFY(!body.contains(QStringLiteral("duration")));
        // The keys come out sorted, so a new body key has to be put at its alphabetical place in
        // the expected texts.
        QCOMPARE(QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)), expected);
    }

    // Next in step 3 moves on only when the form holds; step 4 needs every answer.
    void steps()
    {
        BookingFormController form;
        form.open(draft(R"({"engagementType":"HACKATHON"})"));
        form.next();
        QCOMPARE(form.step(), 3);
        QCOMPARE(form.errors().value(QStringLiteral("name")).toString(), QStringLiteral("Name is required"));
        fillBase(form);
        // A new attendee has neither name nor email, so the form fails again although the base
        // fields now hold.
        form.addAttendee();
        form.next();
        QCOMPARE(form.step(), 3); // the empty attendee holds it back
        // next() also leaves the errors on the attendee's own row, where the card can show them.
        QCOMPARE(form.attendees()
                     ->index(0)
                     .data(AttendeeFormModel::ErrorsRole)
                     .toMap()
                     .value(QStringLiteral("email"))
                     .toString(),
            QStringLiteral("Email is required"));
        // Removing the empty attendee takes its errors away with it, and nothing else holds the
        // form back.
        form.removeAttendee(0);
        form.next();
        QCOMPARE(form.step(), 4);
        // The questionnaire is the last step, so the button changes from Next to saving.
        QCOMPARE(form.mainButtonText(), QStringLiteral("Update Booking"));
        QCOMPARE(form.stepTitle(), QStringLiteral("Questionnaire"));
        form.next(); // answers missing: stays
        QCOMPARE(form.step(), 4);
        form.back();
        QCOMPARE(form.step(), 3);
    }
};

// As the test class is declared in this .cpp, the moc output is included below it.
NIMBREL_TEST_GUILESS_MAIN(TestBookingForm)
#include "tst_booking_form.moc"
