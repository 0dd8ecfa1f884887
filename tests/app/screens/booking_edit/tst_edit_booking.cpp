// The edit sheet's rules without a screen: the prefill by engagement and
// visit type, when the questionnaire step comes, the two validation toasts,
// and the body it saves — keys in order, always "UNDER_REVIEW", never the
// day, time, duration, engagement, visit type or alignment call.

#include "screens/booking_edit/edit_booking_controller.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/toast_notification.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace nimbrel;

namespace {

// Builds the base record and lays extraJson over it, so a test states just the fields it changes.
// With the default "{}" the record stays a QUORIN_VISIT with visit type QUORIN_TOUR. Text that is
// not a JSON object parses to an empty one and silently changes nothing, so a typo in a row shows
// up as a base record.
Booking editedBooking(const char* extraJson = "{}")
{
    QJsonObject json = QJsonDocument::fromJson(
        R"({"id":"b7","date":"2036-01-09T00:00:00.000Z","startTime":"14:00","duration":"TWO_HOURS",
            "status":"NEED_EDIT","createdAt":"2035-12-01T12:30:00.000Z","updatedAt":"2035-12-01T12:30:00.000Z",
            "visitType":"QUORIN_TOUR","engagementType":"QUORIN_VISIT","companyName":"Acme Corp",
            "requesterName":"Ada Lovelace","employeeId":"123456","vertical":"BFSI","organizationName":"Acme Corp",
            "organizationType":"PARTNER","requiresAlignmentCall":false})")
                           .object();
    const QJsonObject extra = QJsonDocument::fromJson(extraJson).object();
    // insert() replaces a key that is already there, and a null counts as a value:
    // {"engagementType":null} wipes the base QUORIN_VISIT instead of leaving it in place. The rows
    // without an engagement depend on this.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return Booking::fromJson(json);
}

// What the details screen hands over: the record's editable content and its id.
QVariant contentOf(const Booking& b)
{
    QJsonObject json = b.toJson();
    // Set by hand so that the map carries the id whatever toJson() writes; prefill() expects
    // bookingId() to be "b7" on this path too.
    json.insert(QStringLiteral("id"), b.id);
    return json.toVariantMap();
}

// Lists the keys in stored order and keeps duplicates. The order has to be read from the Fields
// sequence, because a QJsonObject sorts its keys and would hide it.
QStringList keysOf(const BookingContentForm::Fields& fields)
{
    QStringList keys;
    for (const auto& field : fields)
        keys << field.first;
    return keys;
}

// Returns the value of the first pair with this key.
QJsonValue valueOf(const BookingContentForm::Fields& fields, const QString& key)
{
    for (const auto& field : fields) {
        if (field.first == key)
            return field.second;
    }
    // Undefined, not null, so a missing key stays distinct from one sent as null. Its toString()
    // is empty, so a comparison with expected text fails cleanly.
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace

// Qt Test runs each slot by itself, and one with a matching _data slot once per row. The slots
// share no state: each builds its own controller. Most drive the controller without an application
// root; steps() and cancelStopsSaving() create one because they press the main button.
class TestEditBooking : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The engagement decides the steps and the main button; the header
    // names the step and the locked day and time.
    void prefill_data()
    {
        // Column names and types have to match the QFETCH lines in prefill(), or the test aborts
        // at run time.
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("engagement");
        QTest::addColumn<bool>("questionnaire");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("symbol");
        // No questionnaire here, so step 3 is also the last step and its button already saves.
        QTest::newRow("a tour") << QByteArray("{}") << "QUORIN_VISIT" << false << "Update Booking"
                                << "check";
        // The engagement is still QUORIN_VISIT; the full day visit type alone brings in the
        // questionnaire.
        QTest::newRow("a full day visit")
            << QByteArray(R"({"visitType":"QUORIN_VISIT_FULLDAY"})") << "QUORIN_VISIT" << true << "Next"
            << "arrow_forward";
        // The visit type stays QUORIN_TOUR, which shows that the engagement alone is enough to ask
        // for the questionnaire.
        QTest::newRow("a hackathon") << QByteArray(R"({"engagementType":"HACKATHON"})") << "HACKATHON" << true << "Next"
                                     << "arrow_forward";
        QTest::newRow("an innovation exchange")
            << QByteArray(R"({"engagementType":"INNOVATION_EXCHANGE","visitType":"INNOVATION_EXCHANGE"})")
            << "INNOVATION_EXCHANGE" << true << "Next"
            << "arrow_forward";
        // With a null engagement the controller derives it from the visit type, and the derived
        // value then decides the steps as a stored one would.
        QTest::newRow("no engagement, an Innovation Exchange visit type")
            << QByteArray(R"({"engagementType":null,"visitType":"INNOVATION_EXCHANGE"})") << "INNOVATION_EXCHANGE"
            << true << "Next"
            << "arrow_forward";
        QTest::newRow("no engagement, a full day visit")
            << QByteArray(R"({"engagementType":null,"visitType":"QUORIN_VISIT_FULLDAY"})") << "QUORIN_VISIT" << true
            << "Next"
            << "arrow_forward";
    }
    void prefill()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, engagement);
        QFETCH(bool, questionnaire);
        QFETCH(QString, button);
        QFETCH(QString, symbol);
        // Both ways in: the record itself and the object the details hand over.
        const Booking b = editedBooking(extra.constData());
        // A new controller for each form of input, so the second pass cannot succeed on values
        // left by the first.
        for (const QVariant& in : {QVariant::fromValue(b), contentOf(b)}) {
            EditBookingController edit;
            edit.open(in);
            QCOMPARE(edit.bookingId(), QStringLiteral("b7"));
            QCOMPARE(edit.engagementType(), engagement);
            QCOMPARE(edit.questionnaireNeeded(), questionnaire);
            // The sheet counts its steps from 3: base information is 3 and the questionnaire, when
            // needed, is 4.
            QCOMPARE(edit.step(), 3);
            QCOMPARE(edit.mainButtonText(), button);
            QCOMPARE(edit.mainButtonSymbol(), symbol);
            QCOMPARE(edit.stepTitle(), QStringLiteral("Edit Base Information"));
            QCOMPARE(edit.stepSubtitle(), QStringLiteral("Update organization and requester details"));
            // The stored date is midnight UTC. Converting it to a time zone behind UTC would show
            // Tue, Jan 8, so the calendar day has to be kept as stored.
            QCOMPARE(edit.dateText(), QStringLiteral("Wed, Jan 9, 2036"));
            QCOMPARE(edit.property("timeText").toString(), QStringLiteral("14:00")); // as stored
        }
    }

    // The handed-over object keeps every editable field: texts, audience,
    // attendees (without their ids) and the answers q1 to q5 only.
    void prefillFromTheDetails()
    {
        const Booking b = editedBooking(R"({"organizationType":"OTHER","organizationTypeOther":"Foundation",
            "organizationDescription":"Makers of engines","targetAudience":["EXECUTIVES","PARTNERS"],
            "questionnaireAnswers":{"q2":"Cost","q7":"ignored","extra":1},
            "attendees":[{"id":"a1","name":"Bob","email":"bob@acme.io","zelvanSupporter":"SUPPORTER","yearsWorkingWithZelvan":4},
                         {"id":"a2","name":"Eve","email":"eve@acme.io"}]})");
        EditBookingController edit;
        edit.open(contentOf(b));
        // The form's property names differ from the record's keys: requesterName fills "name" and
        // organizationDescription fills "description". A misspelled name reads as an empty string
        // and fails the comparison.
        QCOMPARE(edit.property("name").toString(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(edit.property("organizationType").toString(), QStringLiteral("OTHER"));
        QCOMPARE(edit.property("organizationTypeOther").toString(), QStringLiteral("Foundation"));
        QCOMPARE(edit.property("description").toString(), QStringLiteral("Makers of engines"));
        QCOMPARE(edit.targetAudience(), (QStringList {QStringLiteral("EXECUTIVES"), QStringLiteral("PARTNERS")}));
        // The record answers just q2, yet five entries are expected: q2 plus the four unanswered
        // ones. The unknown q7 and "extra" are dropped.
        QCOMPARE(edit.answers().size(), 5);
        QCOMPARE(edit.answers().value(QStringLiteral("q2")).toString(), QStringLiteral("Cost"));
        QCOMPARE(edit.attendees()->rowCount(), 2);
        QCOMPARE(edit.attendees()->forms().at(0).zelvanSupporter, QStringLiteral("SUPPORTER"));
        // The number 4 from the record becomes text in the form.
        QCOMPARE(edit.attendees()->forms().at(0).yearsWorkingWithZelvan, QStringLiteral("4"));
        // Eve's record has no zelvanSupporter, so the form fills in the default.
        QCOMPARE(edit.attendees()->forms().at(1).zelvanSupporter, QStringLiteral("NEUTRAL"));
    }

    // Keys in the order they are sent; the engagement adds the answers.
    void bodyKeys_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QStringList>("keys");
        // The five keys that open every row's list. Optional keys follow them, so a row spells out
        // just its own tail.
        const QString base = QStringLiteral("requesterName employeeId vertical organizationName organizationType");
        // Without attendees the "attendees" key is left out, while expectedAttendees is still
        // sent.
        QTest::newRow("a tour without attendees")
            << QByteArray("{}")
            << QString(base + QStringLiteral(" targetAudience expectedAttendees status companyName accountName"))
                   .split(u' ');
        // The record holds no answers, yet questionnaireAnswers is expected: the engagement
        // decides whether the key is sent, not what was typed.
        QTest::newRow("a hackathon with an attendee, a description and an objective")
            << QByteArray(R"({"engagementType":"HACKATHON","organizationDescription":"Engines",
                "objectiveInterest":"Learn","attendees":[{"id":"a1","name":"Bob","email":"bob@acme.io"}]})")
            << QString(base
                   + QStringLiteral(" organizationDescription objectiveInterest targetAudience questionnaireAnswers "
                                    "attendees expectedAttendees status companyName accountName"))
                   .split(u' ');
        // Three spaces and a tab (the \t is a JSON escape inside the raw string) trim to nothing,
        // so neither organizationDescription nor objectiveInterest is sent.
        QTest::newRow("another kind of organisation, blank description")
            << QByteArray(R"({"organizationType":"OTHER","organizationTypeOther":"Foundation",
                "organizationDescription":"   ","objectiveInterest":"\t"})")
            << QString(base
                   + QStringLiteral(" organizationTypeOther targetAudience expectedAttendees status companyName "
                                    "accountName"))
                   .split(u' ');
        QTest::newRow("a full day visit")
            << QByteArray(R"({"visitType":"QUORIN_VISIT_FULLDAY"})")
            << QString(base
                   + QStringLiteral(" targetAudience questionnaireAnswers expectedAttendees status companyName "
                                    "accountName"))
                   .split(u' ');
    }
    void bodyKeys()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QStringList, keys);
        EditBookingController edit;
        edit.open(editedBooking(extra.constData()));
        // Called directly, without next(), so neither validation nor saving takes part and
        // incomplete forms can be checked too.
        const BookingContentForm::Fields body = edit._buildUpdateData();
        // Comparing whole lists catches a wrong order, an extra key and a duplicate, not just a
        // missing key.
        QCOMPARE(keysOf(body), keys);
        QCOMPARE(valueOf(body, QStringLiteral("status")).toString(), QStringLiteral("UNDER_REVIEW"));
        for (const char* never :
            {"date", "startTime", "duration", "engagementType", "visitType", "requiresAlignmentCall", "endDate"})
            QVERIFY2(!keysOf(body).contains(QLatin1String(never)), never);
    }

    // Texts go trimmed, the answers as typed; the organisation name is also
    // the company and account name.
    void bodyValues()
    {
        EditBookingController edit;
        edit.open(editedBooking(R"({"engagementType":"HACKATHON"})"));
        // setProperty() with an undeclared name would merely create a dynamic property, leaving
        // the form unchanged; the comparison of the full body below would then fail.
        edit.setProperty("name", QStringLiteral("  Grace Hopper "));
        edit.setProperty("employeeId", QStringLiteral(" 654321"));
        edit.setProperty("organizationName", QStringLiteral(" Lumen Analytics  "));
        edit.setProperty("organizationType", QStringLiteral("OTHER"));
        edit.setProperty("organizationTypeOther", QStringLiteral("  Research lab "));
        edit.setProperty("objective", QStringLiteral(" See the lab "));
        edit.setTargetAudience({QStringLiteral("TECHNICAL_TEAM")});
        for (const char* key : {"q1", "q2", "q3", "q4", "q5"})
            edit.setAnswer(QLatin1String(key), QStringLiteral(" answer %1 ").arg(QLatin1String(key)));
        // As a QJsonObject the body is sorted by key, which is why the expected text is
        // alphabetical. The sending order is covered by bodyKeys().
        const QJsonObject body = toObject(edit._buildUpdateData());
        QCOMPARE(QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
            QStringLiteral(
                R"({"accountName":"Lumen Analytics","companyName":"Lumen Analytics","employeeId":"654321",)"
                R"("expectedAttendees":1,"objectiveInterest":"See the lab","organizationName":"Lumen Analytics",)"
                R"("organizationType":"OTHER","organizationTypeOther":"Research lab",)"
                R"("questionnaireAnswers":{"q1":" answer q1 ","q2":" answer q2 ","q3":" answer q3 ",)"
                R"("q4":" answer q4 ","q5":" answer q5 "},"requesterName":"Grace Hopper","status":"UNDER_REVIEW",)"
                R"("targetAudience":["TECHNICAL_TEAM"],"vertical":"BFSI"})"));
        // Another type again: the hidden text is not sent.
        edit.setProperty("organizationType", QStringLiteral("PROSPECT"));
        // "Research lab" was entered above and is not cleared here; the body leaves it out because
        // the type is no longer OTHER.
        QVERIFY(!toObject(edit._buildUpdateData()).contains(QStringLiteral("organizationTypeOther")));
    }

    // Removing every attendee sends no list and one expected attendee.
    void attendeesRemoved()
    {
        EditBookingController edit;
        edit.open(editedBooking(R"({"attendees":[{"id":"a1","name":"Bob","email":"bob@acme.io"},
            {"id":"a2","name":"Eve","email":"eve@acme.io","role":"  "}]})"));
        QJsonObject body = toObject(edit._buildUpdateData());
        QCOMPARE(body.value(QStringLiteral("expectedAttendees")).toInt(), 2);
        const QJsonObject eve = body.value(QStringLiteral("attendees")).toArray().at(1).toObject();
        QCOMPARE(eve.value(QStringLiteral("zelvanSupporter")).toString(), QStringLiteral("NEUTRAL"));
        // isNull() is false for a missing key, so this requires "role" to be present as null: the
        // two blanks are trimmed away but the key is still sent.
        QVERIFY(eve.value(QStringLiteral("role")).isNull());
        QVERIFY(!eve.contains(QStringLiteral("id")));
        // Removed from the end backwards. Taking row 0 first would move Eve to row 0, and index 1
        // would no longer exist.
        edit.removeAttendee(1);
        edit.removeAttendee(0);
        body = toObject(edit._buildUpdateData());
        QVERIFY(!body.contains(QStringLiteral("attendees")));
        // The count does not follow the list down to zero: two attendees gave 2, none gives 1.
        QCOMPARE(body.value(QStringLiteral("expectedAttendees")).toInt(), 1);
    }

    // The main button: invalid fields keep step 3, blank answers keep step 4,
    // each with its toast; "Back" returns to step 3 with the answers kept.
    void steps()
    {
        test::TestRoot::Options options;
        options.arguments = {QStringLiteral("--server-url"), QStringLiteral("http://127.0.0.1:9")};
        test::TestRoot root(options);
        // Taken from the same root that the controller gets below, so the toasts it raises can be
        // read here.
        ToastNotification* toasts = ToastNotification::forRoot(root.root());
        EditBookingController edit;
        edit.setRoot(root.root());
        // The requester name is two blanks, which has to count as missing; the other required
        // fields come filled from the base record.
        edit.open(editedBooking(R"({"engagementType":"HACKATHON","requesterName":"  "})"));
        QSignalSpy done(&edit, &EditBookingController::done);

        edit.next();
        QCOMPARE(edit.step(), 3);
        QCOMPARE(toasts->messageAt(0), QStringLiteral("Please fill in all required fields"));
        QCOMPARE(edit.errors().value(QStringLiteral("name")).toString(), QStringLiteral("Name is required"));

        // An attendee without an e-mail address holds the step too.
        edit.setProperty("name", QStringLiteral("Ada"));
        // The name is valid now, so the new attendee is the one thing left to hold the step. It is
        // the first row, hence index 0 below.
        QVERIFY(edit.addAttendee());
        edit.attendees()->setField(0, QStringLiteral("name"), QStringLiteral("Bob"));
        // Counting proves that a second toast appeared; comparing the text could not tell it from
        // the first if both read the same.
        const int before = toasts->count();
        edit.next();
        QCOMPARE(edit.step(), 3);
        QCOMPARE(toasts->count(), before + 1);
        edit.attendees()->setField(0, QStringLiteral("email"), QStringLiteral("bob@acme.io"));

        // Name and e-mail are enough for an attendee. The hackathon needs the questionnaire, so
        // the button moves on to step 4 instead of saving.
        edit.next();
        QCOMPARE(edit.step(), 4);
        QCOMPARE(edit.stepTitle(), QStringLiteral("Edit Questionnaire"));
        QCOMPARE(edit.stepSubtitle(), QStringLiteral("Update questionnaire answers"));
        QCOMPARE(edit.mainButtonText(), QStringLiteral("Update Booking"));
        QCOMPARE(edit.mainButtonSymbol(), QStringLiteral("check"));
        for (const char* key : {"q1", "q2", "q3", "q4"})
            edit.setAnswer(QLatin1String(key), QStringLiteral("yes"));
        // Four answers are real and the fifth is three spaces, so a single blank answer is enough
        // to hold step 4.
        edit.setAnswer(QStringLiteral("q5"), QStringLiteral("   "));
        edit.next();
        QCOMPARE(edit.step(), 4);
        QVERIFY(!edit.saving());
        QCOMPARE(toasts->messageAt(0), QStringLiteral("Please answer all questions"));

        edit.back();
        QCOMPARE(edit.step(), 3);
        QCOMPARE(edit.answers().value(QStringLiteral("q1")).toString(), QStringLiteral("yes"));
        // Refused presses and going back must not report the sheet as finished.
        QCOMPARE(done.count(), 0);
    }

    // Cancelled, the sheet saves nothing any more.
    void cancelStopsSaving()
    {
        test::TestRoot::Options options;
        options.arguments = {QStringLiteral("--server-url"), QStringLiteral("http://127.0.0.1:9")};
        test::TestRoot root(options);
        EditBookingController edit;
        edit.setRoot(root.root());
        // The base tour is complete and has no questionnaire, so next() would go straight to
        // saving. The final check therefore depends on the cancel and not on failed validation.
        edit.open(editedBooking());
        QSignalSpy cancelled(&edit, &EditBookingController::cancelled);
        edit.cancel();
        // A second cancel, such as a double click, must not emit the signal again.
        edit.cancel();
        QCOMPARE(cancelled.count(), 1);
        edit.next();
        QVERIFY(!edit.saving());
    }
};

// Q_OBJECT is used in a source file here, so the .moc include below has to stay, after the class,
// for the meta-object code to be compiled in.
NIMBREL_TEST_MAIN(TestEditBooking)
#include "tst_edit_booking.moc"
