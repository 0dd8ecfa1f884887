// The booking record: enumerations with their names and labels, the reading
// rules (defaults, aliases, unreadable records) and the editable body it writes.

#include "failure_of.h"
#include "models/booking.h"
#include "models/json_bytes.h"
#include "models/json_fields.h"
#include "services/api_exceptions.h"
#include "test_main.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMetaEnum>
#include <QtCore/QThread>
#include <QtCore/QTimeZone>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>

using namespace nimbrel;

namespace {

// The keys every readable booking needs.
const char* kRequiredBookingFields
    = R"("id":"b1","date":"2026-03-10T00:00:00.000Z","startTime":"14:00","duration":"TWO_HOURS",)"
      R"("status":"CREATED","createdAt":"2026-03-01T12:30:00.000Z","updatedAt":"2026-03-02T08:00:00Z")";

// Parses a JSON literal of the tests. A syntax error ends the whole test program through qFatal,
// because a broken literal would otherwise become an empty object, and a test that expects an
// unreadable record would then pass for the wrong reason. Valid JSON that is not an object also
// comes back as an empty object, so callers pass text in braces.
QJsonObject object(const QString& text)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", qPrintable(text));
    return doc.object();
}

// The required keys plus `extra` (",\"key\":value…"); a key in `extra` given twice wins the second time.
QJsonObject booking(const QString& extra = {})
{
    // The constant holds bare members without braces or a trailing comma, so the braces are added
    // here. It provides seven keys: id, date, startTime, duration, status, createdAt and
    // updatedAt.
    QJsonObject json = object(QStringLiteral("{") + QString::fromLatin1(kRequiredBookingFields) + QStringLiteral("}"));
    // Parsed apart from the required keys, so an override does not depend on how a parser treats a
    // repeated key. The text follows the opening brace directly, so it has to begin with a key: a
    // leading comma would be a syntax error and end in qFatal. Empty text gives an empty object
    // and changes nothing.
    const QJsonObject more = object(QStringLiteral("{") + extra + QStringLiteral("}"));
    // insert() replaces the value of a key that is already there. With "status":"APPROVED" as
    // extra, the status CREATED gives way and the other six required keys keep their values.
    for (auto it = more.begin(); it != more.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

// Works on its own copy of the object, so the caller's object keeps the key. Removing a key that
// is not there changes nothing.
QJsonObject without(QJsonObject json, const QString& key)
{
    json.remove(key);
    return json;
}

// Gives a JSON value as compact text, for comparison with the literals in the data tables. A text
// keeps its quotes, so the number 3 shows as 3 and the text 3 as "3", and a wrong type cannot pass
// for the right one.
QString compact(const QJsonValue& v)
{
    // Has to come before the array is built: QJsonArray stores an undefined value as null, and a
    // missing key would then look the same as a key that was written as null.
    if (v.isUndefined())
        return QStringLiteral("<absent>");
    // QJsonDocument holds an object or an array at the top, not a single value, so the value is
    // wrapped in a list of one and the two brackets are cut off again: ["CTO"] becomes "CTO".
    return QString::fromUtf8(QJsonDocument(QJsonArray {v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The format includes milliseconds and the zone suffix, so 10:00 UTC shows as 10:00:00.000Z and a
// time with an offset keeps that offset visible. The word for an unset date cannot be mistaken for
// a date.
QString optionalDate(const std::optional<QDateTime>& d)
{
    return d ? d->toString(Qt::ISODateWithMs) : QStringLiteral("<none>");
}

QString optionalText(const std::optional<QString>& t)
{
    return t ? *t : QStringLiteral("<none>");
}

// A field of a read record as text: written fields through toJson, the others directly.
QString probe(const Booking& b, const QString& key)
{
    // Built once, on the first call, and shared by all later rows. These entries return bare text
    // without JSON quotes, unlike the fallback through toJson(). The key date.instant exists
    // because toJson() writes just the day of the date, which would hide the time and the offset
    // that were read.
    static const QHash<QString, std::function<QString(const Booking&)>> unwritten {
        {QStringLiteral("id"), [](const Booking& r) { return r.id; }},
        {QStringLiteral("status"), [](const Booking& r) { return wireName(r.status); }},
        {QStringLiteral("createdById"), [](const Booking& r) { return optionalText(r.createdById); }},
        {QStringLiteral("approvedAt"), [](const Booking& r) { return optionalDate(r.approvedAt); }},
        {QStringLiteral("rejectedAt"), [](const Booking& r) { return optionalDate(r.rejectedAt); }},
        {QStringLiteral("cancelledAt"), [](const Booking& r) { return optionalDate(r.cancelledAt); }},
        {QStringLiteral("rejectionReason"), [](const Booking& r) { return optionalText(r.rejectionReason); }},
        {QStringLiteral("editRequestMessage"), [](const Booking& r) { return optionalText(r.editRequestMessage); }},
        {QStringLiteral("rescheduleRequestMessage"),
            [](const Booking& r) { return optionalText(r.rescheduleRequestMessage); }},
        {QStringLiteral("cancellationReason"), [](const Booking& r) { return optionalText(r.cancellationReason); }},
        {QStringLiteral("createdAt"), [](const Booking& r) { return r.createdAt.toString(Qt::ISODateWithMs); }},
        {QStringLiteral("updatedAt"), [](const Booking& r) { return r.updatedAt.toString(Qt::ISODateWithMs); }},
        {QStringLiteral("date.instant"), [](const Booking& r) { return r.date.toString(Qt::ISODateWithMs); }},
        {QStringLiteral("revision"),
            [](const Booking& r) { return r.revision ? QString::number(*r.revision) : QStringLiteral("<none>"); }},
    };
    if (const auto it = unwritten.constFind(key); it != unwritten.cend())
        return (*it)(b);
    // A key that toJson() did not write gives an undefined value here and so <absent>. A misspelt
    // key gives the same answer, so a row that expects <absent> proves something only if its key
    // is spelt as toJson() writes it.
    return compact(b.toJson().value(key));
}

// The same object read from its bytes, the way ApiService reads answers.
Booking bookingFromBytes(const QJsonObject& json)
{
    // A parse error is fatal here and not a test failure, because the bytes were just written by
    // QJsonDocument. A RecordFormatException that leaves this function therefore comes from
    // reading the record, not from broken JSON.
    JsonBytesDocument document;
    if (!document.parse(QJsonDocument(json).toJson(QJsonDocument::Compact)))
        qFatal("the byte reader refused a written object");
    return Booking::fromJson(document.root());
}

// An object's text with its keys in the given order (QJsonDocument always sorts them).
QByteArray inKeyOrder(const QJsonObject& json, bool reversed)
{
    // keys() returns the names in sorted order, so reversing the list gives the exact opposite
    // order: {"a":1,"b":2} is written as {"b":2,"a":1}. The order inside nested objects is not
    // affected, since their text still comes from QJsonDocument.
    QStringList keys = json.keys();
    if (reversed)
        std::reverse(keys.begin(), keys.end());
    QByteArray out = "{";
    for (const QString& key : keys) {
        // The text starts with the opening brace, so a size above 1 means that a member has
        // already been written and a comma is due.
        if (out.size() > 1)
            out += ',';
        // The same wrapping in a list of one as in compact(), here on bytes. The value is escaped
        // by QJsonDocument, but the key below is copied as it is, so this works for keys that need
        // no JSON escaping.
        const QByteArray value = QJsonDocument(QJsonArray {json.value(key)}).toJson(QJsonDocument::Compact);
        out += '"' + key.toUtf8() + "\":" + value.mid(1, value.size() - 2);
    }
    return out + '}';
}

// Compares the names and the order that the models use with those Qt's meta-object system knows
// for the same enumeration. A failed QCOMPARE returns from this helper alone: the calling test is
// marked as failed but goes on with its next enumeration.
template <class E> void compareNamesWithMetaEnum()
{
    // fromType() compiles only for an enumeration registered with Q_ENUM or Q_ENUM_NS, so a new
    // type tested here needs that registration.
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    const QList<E> values = allValues<E>();
    // Checked before the loop because the loop runs over the keys of the meta-enum and indexes
    // into values: with fewer values than keys, at(i) would go out of range.
    QCOMPARE(values.size(), meta.keyCount());
    for (int i = 0; i < meta.keyCount(); ++i) {
        // Position i has to mean the same enumerator on both sides, so allValues() must follow the
        // order of declaration. The next two checks use the same pairing to test name and value in
        // both directions.
        QCOMPARE(static_cast<int>(values.at(i)), meta.value(i));
        QCOMPARE(wireName(values.at(i)), QString::fromLatin1(meta.key(i)));
        QCOMPARE(fromWireName<E>(QString::fromLatin1(meta.key(i))), std::optional<E>(values.at(i)));
        QCOMPARE(fromWireName<E>(QString::fromLatin1(meta.key(i)).toLower()), std::nullopt); // names are exact
    }
    QCOMPARE(fromWireName<E>(u""), std::nullopt);
}

} // namespace

// Tests the booking record from the outside, one private slot per rule. Qt Test runs a slot once
// for each row that the slot of the same name ending in _data supplies. The class has no members,
// so no test depends on another having run. The usual path is from a JSON fragment through
// booking() to Booking::fromJson(), then to a check through probe() or toJson(); the reading tests
// repeat this through the byte reader and expect the same result or the same failure text.
class TestBooking : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- enumerations --------------------------------------------------------------

    void wireNamesAreTheEnumerationNamesInOrder()
    {
        compareNamesWithMetaEnum<BookingStatus>();
        compareNamesWithMetaEnum<VisitType>();
        compareNamesWithMetaEnum<EngagementType>();
        compareNamesWithMetaEnum<VisitDuration>();
        compareNamesWithMetaEnum<OrganizationType>();
        compareNamesWithMetaEnum<TargetAudience>();
        compareNamesWithMetaEnum<ZelvanVertical>();
        compareNamesWithMetaEnum<EventType>();
        compareNamesWithMetaEnum<DealStatus>();
        compareNamesWithMetaEnum<ZelvanSupporter>();
        // The order is spelt out once by hand. The helper compares two lists that both follow the
        // enumeration, so reordering the declaration together with its name list would go
        // unnoticed there; this literal list would catch it.
        QCOMPARE(allValues<BookingStatus>(),
            (QList<BookingStatus> {BookingStatus::CREATED, BookingStatus::UNDER_REVIEW, BookingStatus::NEED_EDIT,
                BookingStatus::NEED_RESCHEDULE, BookingStatus::APPROVED, BookingStatus::NOT_APPROVED,
                BookingStatus::CANCELLED}));
    }

    // The rule under test: underscores become blanks, the first letter of each word is made upper
    // case and the remaining letters lower case. Functions with their own wording are tested in
    // labels().
    void generalDisplayRule_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two words") << "NEED_RESCHEDULE"
                                   << "Need Reschedule";
        QTest::newRow("duration") << "TWO_HOURS"
                                  << "Two Hours";
        QTest::newRow("visit type") << "QUORIN_TOUR"
                                    << "Quorin Tour";
        QTest::newRow("one word") << "EXECUTIVES"
                                  << "Executives";
        // The rule knows no abbreviations, so BFSI comes out as Bfsi. The label functions for
        // verticals have to supply BFSI, CMT and ERU themselves.
        QTest::newRow("abbreviation") << "BFSI"
                                      << "Bfsi";
        QTest::newRow("three words") << "LIFE_SCIENCES_HEALTHCARE"
                                     << "Life Sciences Healthcare";
        // Shows that both halves of the rule act on the input: the leading m is raised and the
        // remaining capitals are lowered, so the result does not depend on the case that came in.
        QTest::newRow("mixed case in") << "mIDDLE_mANAGEMENT"
                                       << "Middle Management";
        QTest::newRow("one letter words") << "A_B_C"
                                          << "A B C";
        // An empty name has no first letter to raise and must come back empty.
        QTest::newRow("empty") << ""
                               << "";
    }
    void generalDisplayRule()
    {
        QFETCH(QString, wire);
        QFETCH(QString, shown);
        QCOMPARE(displayNameOfWireName(wire), shown);
    }

    // The kind selects the function in labels(), the wire name is its input and the label is the
    // expected result. A new kind needs an entry in the table there as well, or its rows fail.
    void labels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("label");
        // The row name joins kind and wire name, because one wire name occurs under several kinds:
        // QUORIN_TOUR is a row for the label, the duration and the description of a visit type.
        const auto row = [](const char* kind, const char* wire, const QString& label) {
            QTest::addRow("%s %s", kind, wire) << QString::fromLatin1(kind) << QString::fromLatin1(wire) << label;
        };
        row("stepper", "CREATED", QStringLiteral("Created"));
        row("stepper", "UNDER_REVIEW", QStringLiteral("Under Review"));
        // The stepper has its own wording and its own line break for this status. The row of kind
        // status further down expects "Need Edit" for the same value, so the two functions cannot
        // be swapped for each other.
        row("stepper", "NEED_EDIT", QStringLiteral("Change\nRequest"));
        row("stepper", "NEED_RESCHEDULE", QStringLiteral("Need\nReschedule"));
        row("stepper", "APPROVED", QStringLiteral("Approved"));
        row("stepper", "NOT_APPROVED", QStringLiteral("Not Approved"));
        row("stepper", "CANCELLED", QStringLiteral("Cancelled"));
        row("status", "NEED_EDIT", QStringLiteral("Need Edit")); // outside the stepper: the general rule
        row("status", "UNDER_REVIEW", QStringLiteral("Under Review"));
        row("visit", "QUORIN_TOUR", QStringLiteral("Quorin Tour"));
        row("visit", "QUORIN_VISIT_FULLDAY", QStringLiteral("Quorin Visit Fullday"));
        row("visit", "INNOVATION_EXCHANGE", QStringLiteral("Innovation Exchange"));
        row("visit", "QUORIN_EXPERIENCE", QStringLiteral("Quorin Experience"));
        row("visit duration", "QUORIN_TOUR", QStringLiteral("2 hours (14h-16h)"));
        row("visit duration", "QUORIN_VISIT_FULLDAY", QStringLiteral("Up to 8 hours"));
        // No duration text exists for this type. QString compares a null and an empty text as
        // equal, so the row accepts either.
        row("visit duration", "INNOVATION_EXCHANGE", QString());
        row("visit description", "QUORIN_TOUR", QStringLiteral("Quick demonstration and overview"));
        row("visit description", "QUORIN_VISIT_FULLDAY",
            QStringLiteral("Full-day immersive experience with questionnaire"));
        row("visit description", "QUORIN_EXPERIENCE", QString());
        row("engagement", "QUORIN_VISIT", QStringLiteral("Quorin Visit"));
        row("engagement", "INNOVATION_EXCHANGE", QStringLiteral("Innovation Exchange"));
        row("engagement", "HACKATHON", QStringLiteral("Hackathon"));
        row("engagement", "VISIT", QStringLiteral("Visit"));
        // The empty name belongs to no enumerator, so fromWireName() returns nothing and
        // engagementTypeLabel() receives an empty optional. This is how the table reaches the
        // wording for a booking without an engagement type.
        row("engagement", "", QStringLiteral("Not specified"));
        row("engagement description", "QUORIN_VISIT", QStringLiteral("Quick tour or full-day experience"));
        row("engagement description", "INNOVATION_EXCHANGE",
            QStringLiteral("Multi-day innovation session with 5 weeks preparation"));
        row("engagement description", "HACKATHON", QStringLiteral("Multi-day collaborative hackathon event"));
        row("engagement description", "VISIT", QString());
        row("organization", "GOVERNMENTAL_INSTITUTION", QStringLiteral("Governmental Institution"));
        row("organization", "PARTNER", QStringLiteral("Partner"));
        row("organization", "EXISTING_CUSTOMER", QStringLiteral("Existing Customer"));
        row("organization", "PROSPECT", QStringLiteral("Prospect"));
        row("organization", "OTHER", QStringLiteral("Other"));
        row("audience", "EXECUTIVES", QStringLiteral("Executives"));
        row("audience", "MIDDLE_MANAGEMENT", QStringLiteral("Middle Management"));
        row("audience", "TECHNICAL_TEAM", QStringLiteral("Technical Team"));
        row("audience", "TRAINEES", QStringLiteral("Trainees"));
        row("audience", "STUDENTS", QStringLiteral("Students"));
        row("audience", "CELEBRITIES", QStringLiteral("Celebrities"));
        row("audience", "PARTNERS", QStringLiteral("Partners"));
        row("audience", "OTHER", QStringLiteral("Other"));
        row("vertical", "BFSI", QStringLiteral("BFSI"));
        row("vertical", "RETAIL_CPG", QStringLiteral("Retail & CPG"));
        row("vertical", "LIFE_SCIENCES_HEALTHCARE", QStringLiteral("Life Sciences & Healthcare"));
        row("vertical", "MANUFACTURING", QStringLiteral("Manufacturing"));
        row("vertical", "HI_TECH", QStringLiteral("Hi-Tech"));
        row("vertical", "CMT", QStringLiteral("CMT"));
        row("vertical", "ERU", QStringLiteral("ERU"));
        row("vertical", "TRAVEL_HOSPITALITY", QStringLiteral("Travel & Hospitality"));
        row("vertical", "PUBLIC_SERVICES", QStringLiteral("Public Services"));
        row("vertical", "BUSINESS_SERVICES", QStringLiteral("Business Services"));
        // The long form adds an explanation in brackets to the three abbreviations tested here.
        // The two rows after them, RETAIL_CPG and HI_TECH, expect the same text as the short
        // label.
        row("vertical long", "BFSI", QStringLiteral("BFSI (Banking, Financial Services & Insurance)"));
        row("vertical long", "CMT", QStringLiteral("CMT (Communications, Media & Technology)"));
        row("vertical long", "ERU", QStringLiteral("ERU (Energy, Resources & Utilities)"));
        row("vertical long", "RETAIL_CPG", QStringLiteral("Retail & CPG"));
        row("vertical long", "HI_TECH", QStringLiteral("Hi-Tech"));
        row("supporter", "SUPPORTER", QStringLiteral("Supporter"));
        row("supporter", "NEUTRAL", QStringLiteral("Neutral"));
        row("supporter", "DETRACTOR", QStringLiteral("Detractor"));
        row("event", "ZELVAN", QStringLiteral("Zelvan"));
        row("event", "PARTNER", QStringLiteral("Partner"));
        row("deal", "SWON", QStringLiteral("Swon"));
        row("deal", "WON", QStringLiteral("Won"));
        row("duration", "EIGHT_HOURS", QStringLiteral("Eight Hours"));
    }
    void labels()
    {
        QFETCH(QString, kind);
        QFETCH(QString, wire);
        QFETCH(QString, label);
        using Label = std::function<QString(const QString&)>;
        // The lambdas dereference the result of fromWireName() without a check, so a row must use
        // an existing name of the right enumeration: dereferencing an empty optional is undefined
        // behaviour, not a clean test failure. The engagement entry is the exception, since its
        // function takes the optional itself.
        const QHash<QString, Label> labelOf {
            {QStringLiteral("stepper"),
                [](const QString& w) { return bookingStatusStepperLabel(*fromWireName<BookingStatus>(w)); }},
            {QStringLiteral("status"), [](const QString& w) { return displayName(*fromWireName<BookingStatus>(w)); }},
            {QStringLiteral("visit"), [](const QString& w) { return visitTypeLabel(*fromWireName<VisitType>(w)); }},
            {QStringLiteral("visit duration"),
                [](const QString& w) { return visitTypeDurationText(*fromWireName<VisitType>(w)); }},
            {QStringLiteral("visit description"),
                [](const QString& w) { return visitTypeDescription(*fromWireName<VisitType>(w)); }},
            {QStringLiteral("engagement"),
                [](const QString& w) { return engagementTypeLabel(fromWireName<EngagementType>(w)); }},
            {QStringLiteral("engagement description"),
                [](const QString& w) { return engagementTypeDescription(*fromWireName<EngagementType>(w)); }},
            {QStringLiteral("organization"),
                [](const QString& w) { return organizationTypeLabel(*fromWireName<OrganizationType>(w)); }},
            {QStringLiteral("audience"),
                [](const QString& w) { return targetAudienceLabel(*fromWireName<TargetAudience>(w)); }},
            {QStringLiteral("vertical"),
                [](const QString& w) { return zelvanVerticalLabel(*fromWireName<ZelvanVertical>(w)); }},
            {QStringLiteral("vertical long"),
                [](const QString& w) { return zelvanVerticalLongLabel(*fromWireName<ZelvanVertical>(w)); }},
            {QStringLiteral("supporter"),
                [](const QString& w) { return zelvanSupporterLabel(*fromWireName<ZelvanSupporter>(w)); }},
            {QStringLiteral("event"), [](const QString& w) { return displayName(*fromWireName<EventType>(w)); }},
            {QStringLiteral("deal"), [](const QString& w) { return displayName(*fromWireName<DealStatus>(w)); }},
            {QStringLiteral("duration"), [](const QString& w) { return displayName(*fromWireName<VisitDuration>(w)); }},
        };
        // Without this check an unknown kind would give an empty std::function, and calling that
        // throws std::bad_function_call instead of pointing at the table.
        QVERIFY(labelOf.contains(kind));
        QCOMPARE(labelOf.value(kind)(wire), label);
    }

    // Ties two orders that callers can rely on: durations run upwards in steps of one hour, and
    // organization types are offered in an order of their own.
    void durationHoursAndSelectionOrder()
    {
        // Counts along with the loop, so the first duration must be 1 hour, the second 2 and so
        // on. The check for 8 after the loop is needed because an empty or shortened list would
        // pass the loop itself.
        int hours = 0;
        for (VisitDuration d : allValues<VisitDuration>())
            QCOMPARE(visitDurationHours(d), ++hours);
        QCOMPARE(hours, 8);
        QStringList shown;
        for (OrganizationType t : organizationTypeSelectionOrder())
            shown << organizationTypeLabel(t);
        // The selection order is compared through the labels. Each of the five labels is
        // different, so a swapped, missing or repeated type changes this list.
        QCOMPARE(shown,
            (QStringList {QStringLiteral("Existing Customer"), QStringLiteral("Prospect"), QStringLiteral("Partner"),
                QStringLiteral("Governmental Institution"), QStringLiteral("Other")}));
    }

    // In these rows each of the seven statuses belongs to exactly one group, pending or history. A
    // new status needs a row here with its group and its colour. Colours are written in lower case
    // because they are compared with the text that name() returns.
    void statusGroupsAndColours_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QString>("colour");
        QTest::newRow("created") << "CREATED" << true << false << "#6b7280";
        QTest::newRow("under review") << "UNDER_REVIEW" << true << false << "#f05e1b";
        QTest::newRow("need edit") << "NEED_EDIT" << true << false << "#f59e0b";
        QTest::newRow("need reschedule") << "NEED_RESCHEDULE" << true << false << "#8b5cf6";
        QTest::newRow("approved") << "APPROVED" << false << true << "#10b981";
        QTest::newRow("not approved") << "NOT_APPROVED" << false << true << "#ef4444";
        QTest::newRow("cancelled") << "CANCELLED" << false << true << "#ef4444";
    }
    void statusGroupsAndColours()
    {
        QFETCH(QString, status);
        QFETCH(bool, pending);
        QFETCH(bool, history);
        QFETCH(QString, colour);
        // Dereferenced without a check, so the status column must hold exact status names.
        const BookingStatus s = *fromWireName<BookingStatus>(status);
        QCOMPARE(isPendingStatus(s), pending);
        QCOMPARE(isHistoryStatus(s), history);
        // The predicates and the lists are separate functions that state the same grouping.
        // Checking both against one column keeps them from drifting apart when a status changes
        // its group.
        QCOMPARE(pendingStatuses().contains(s), pending);
        QCOMPARE(historyStatuses().contains(s), history);
        QCOMPARE(bookingStatusColor(s).name(), colour);
        // Repeats the checks on a record that was read, so the members of Booking have to agree
        // with the free functions. The placeholder is filled before parsing, which gives for
        // example "status":"NEED_EDIT".
        const Booking b = Booking::fromJson(booking(QStringLiteral(R"("status":"%1")").arg(status)));
        QCOMPARE(b.isPending(), pending);
        QCOMPARE(b.statusColor().name(), colour);
        // The label of a record follows the general rule and not the stepper wording: NEED_EDIT
        // has to give "Need Edit" here.
        QCOMPARE(b.statusLabel(), displayNameOfWireName(status));
    }

    // --- reading -----------------------------------------------------------------

    void reading_data()
    {
        // The fragment is merged over the required keys by booking(), so an empty one tests what
        // happens when the key is absent. The expected text has the form probe() gives: JSON with
        // its quotes for fields that toJson() writes, bare text for the others.
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // the field as toJson writes it, or as probe() shows it
        QTest::newRow("visitType absent is a tour") << ""
                                                    << "visitType"
                                                    << R"("QUORIN_TOUR")";
        QTest::newRow("visitType null is a tour") << R"("visitType":null)"
                                                  << "visitType"
                                                  << R"("QUORIN_TOUR")";
        // QUORIN_EXPERIENCE is a visit type with a label of its own, but reading replaces it with
        // QUORIN_VISIT_FULLDAY. The replacement is lasting, since toJson() then writes the new
        // name.
        QTest::newRow("visitType QUORIN_EXPERIENCE is the full day") << R"("visitType":"QUORIN_EXPERIENCE")"
                                                                     << "visitType"
                                                                     << R"("QUORIN_VISIT_FULLDAY")";
        QTest::newRow("visitType by name") << R"("visitType":"INNOVATION_EXCHANGE")"
                                           << "visitType"
                                           << R"("INNOVATION_EXCHANGE")";
        // Unlike visitType, which falls back to a tour, a missing engagement type stays unset and
        // its key is left out when writing.
        QTest::newRow("engagementType absent stays empty") << ""
                                                           << "engagementType"
                                                           << "<absent>";
        QTest::newRow("engagementType null stays empty") << R"("engagementType":null)"
                                                         << "engagementType"
                                                         << "<absent>";
        // The second replaced name: VISIT is read as QUORIN_VISIT. It applies to the exact
        // spelling, as the lower-case visit among the unreadable rows shows.
        QTest::newRow("engagementType VISIT is QUORIN_VISIT") << R"("engagementType":"VISIT")"
                                                              << "engagementType"
                                                              << R"("QUORIN_VISIT")";
        QTest::newRow("engagementType by name") << R"("engagementType":"HACKATHON")"
                                                << "engagementType"
                                                << R"("HACKATHON")";
        QTest::newRow("vertical absent") << ""
                                         << "vertical"
                                         << "<absent>";
        QTest::newRow("vertical by name") << R"("vertical":"HI_TECH")"
                                          << "vertical"
                                          << R"("HI_TECH")";
        QTest::newRow("organizationType absent") << ""
                                                 << "organizationType"
                                                 << "<absent>";
        QTest::newRow("organizationType by name") << R"("organizationType":"PROSPECT")"
                                                  << "organizationType"
                                                  << R"("PROSPECT")";
        QTest::newRow("eventType by name") << R"("eventType":"PARTNER")"
                                           << "eventType"
                                           << R"("PARTNER")";
        QTest::newRow("dealStatus by name") << R"("dealStatus":"SWON")"
                                            << "dealStatus"
                                            << R"("SWON")";
        QTest::newRow("dealStatus null") << R"("dealStatus":null)"
                                         << "dealStatus"
                                         << "<absent>";
        // accountName and companyName are plain texts, so null reads as empty and the key is still
        // written. For the optional texts, such as contactEmail below, null reads as unset and the
        // key disappears.
        QTest::newRow("accountName null is empty") << R"("accountName":null)"
                                                   << "accountName"
                                                   << R"("")";
        QTest::newRow("companyName null is empty") << R"("companyName":null)"
                                                   << "companyName"
                                                   << R"("")";
        QTest::newRow("companyName absent is empty") << ""
                                                     << "companyName"
                                                     << R"("")";
        // Reading keeps the blanks around the text. Trimming belongs to the attendee form, not to
        // the record.
        QTest::newRow("companyName as is") << R"("companyName":" Acme ")"
                                           << "companyName"
                                           << R"(" Acme ")";
        QTest::newRow("expectedAttendees absent is 1") << ""
                                                       << "expectedAttendees"
                                                       << "1";
        QTest::newRow("expectedAttendees null is 1") << R"("expectedAttendees":null)"
                                                     << "expectedAttendees"
                                                     << "1";
        QTest::newRow("expectedAttendees 12") << R"("expectedAttendees":12)"
                                              << "expectedAttendees"
                                              << "12";
        QTest::newRow("totalDays absent is 1") << ""
                                               << "totalDays"
                                               << "1";
        QTest::newRow("totalDays 3") << R"("totalDays":3)"
                                     << "totalDays"
                                     << "3";
        // A number counts as whole by its value and not by its spelling, so 3.0 is accepted as 3.
        // The value 1.5 is refused in the unreadable rows instead of being rounded.
        QTest::newRow("totalDays 3.0 is whole") << R"("totalDays":3.0)"
                                                << "totalDays"
                                                << "3";
        // The buffers fall back to 0, while attendees and total days fall back to 1.
        QTest::newRow("bufferBefore absent is 0") << ""
                                                  << "bufferBefore"
                                                  << "0";
        QTest::newRow("bufferAfter null is 0") << R"("bufferAfter":null)"
                                               << "bufferAfter"
                                               << "0";
        QTest::newRow("bufferAfter 2") << R"("bufferAfter":2)"
                                       << "bufferAfter"
                                       << "2";
        QTest::newRow("attachHeadApproval absent is false") << ""
                                                            << "attachHeadApproval"
                                                            << "false";
        QTest::newRow("attachHeadApproval true") << R"("attachHeadApproval":true)"
                                                 << "attachHeadApproval"
                                                 << "true";
        QTest::newRow("requiresAlignmentCall absent") << ""
                                                      << "requiresAlignmentCall"
                                                      << "<absent>";
        // This flag has three states: unset, false and true. False must be written, or a
        // deliberate no would turn into unset on the next reading. attachHeadApproval has two
        // states and falls back to false.
        QTest::newRow("requiresAlignmentCall false is written") << R"("requiresAlignmentCall":false)"
                                                                << "requiresAlignmentCall"
                                                                << "false";
        QTest::newRow("targetAudience absent is no list") << ""
                                                          << "targetAudience"
                                                          << "<absent>";
        // An empty list is a value and is written as such, while a missing list leaves the key
        // out. Testing the list for emptiness instead of testing the optional would merge the two
        // cases.
        QTest::newRow("targetAudience empty list differs") << R"("targetAudience":[])"
                                                           << "targetAudience"
                                                           << "[]";
        // The names are given out of enumeration order on purpose of the check: the list has to
        // keep the order in which it came.
        QTest::newRow("targetAudience by names") << R"("targetAudience":["OTHER","EXECUTIVES"])"
                                                 << "targetAudience"
                                                 << R"(["OTHER","EXECUTIVES"])";
        QTest::newRow("attachments absent") << ""
                                            << "attachments"
                                            << "<absent>";
        QTest::newRow("attachments as is") << R"("attachments":["/uploads/a.pdf","https://x/b.png"])"
                                           << "attachments"
                                           << R"(["/uploads/a.pdf","https://x/b.png"])";
        // The answers have no fixed shape, so the object passes through unchanged, with nested
        // lists and with a null that is not dropped.
        QTest::newRow("questionnaireAnswers as is") << R"("questionnaireAnswers":{"q1":"yes","q2":[1,2],"q3":null})"
                                                    << "questionnaireAnswers"
                                                    << R"({"q1":"yes","q2":[1,2],"q3":null})";
        QTest::newRow("optional text absent") << ""
                                              << "contactEmail"
                                              << "<absent>";
        QTest::newRow("optional text null") << R"("contactEmail":null)"
                                            << "contactEmail"
                                            << "<absent>";
        // Empty is not the same as absent for an optional text: the key is written back with an
        // empty value.
        QTest::newRow("optional text empty is set") << R"("contactEmail":"")"
                                                    << "contactEmail"
                                                    << R"("")";
        QTest::newRow("requesterName") << R"("requesterName":"Rui")"
                                       << "requesterName"
                                       << R"("Rui")";
        QTest::newRow("startTime as is") << ""
                                         << "startTime"
                                         << R"("14:00")";
        QTest::newRow("date UTC midnight: the UTC day") << R"("date":"2026-05-10T00:00:00.000Z")"
                                                        << "date"
                                                        << R"("2026-05-10")";
        // At 23:30 UTC the next day has already begun in zones east of UTC. Expecting the 10th
        // means that the day is taken as it stands in the text, with no conversion to the local
        // zone of the machine.
        QTest::newRow("date UTC late evening: the UTC day") << R"("date":"2026-05-10T23:30:00Z")"
                                                            << "date"
                                                            << R"("2026-05-10")";
        // The same rule from the other side: 00:30 at +02:00 is 22:30 UTC on the 9th, yet the
        // written day has to be the 10th. Converting to UTC before taking the day would move the
        // booking back by one day.
        QTest::newRow("date with offset: its own day") << R"("date":"2026-05-10T00:30:00+02:00")"
                                                       << "date"
                                                       << R"("2026-05-10")";
        QTest::newRow("date only") << R"("date":"2026-05-10")"
                                   << "date"
                                   << R"("2026-05-10")";
        // Although toJson() writes just the day, the record keeps what was read, down to the
        // milliseconds and the offset. The special key of probe() makes this visible.
        QTest::newRow("date instant kept") << R"("date":"2026-05-10T09:15:30.250+01:00")"
                                           << "date.instant"
                                           << "2026-05-10T09:15:30.250+01:00";
        QTest::newRow("endDate null") << R"("endDate":null)"
                                      << "endDate"
                                      << "<absent>";
        QTest::newRow("endDate day") << R"("endDate":"2026-05-12T00:00:00.000Z")"
                                     << "endDate"
                                     << R"("2026-05-12")";
        QTest::newRow("prepStartDate day") << R"("prepStartDate":"2026-04-01T00:00:00Z")"
                                           << "prepStartDate"
                                           << R"("2026-04-01")";
        QTest::newRow("lastInnovationDay day") << R"("lastInnovationDay":"2025-11-20T10:00:00Z")"
                                               << "lastInnovationDay"
                                               << R"("2025-11-20")";
        QTest::newRow("status read") << R"("status":"NEED_RESCHEDULE")"
                                     << "status"
                                     << "NEED_RESCHEDULE";
        QTest::newRow("createdById kept") << R"("createdById":"u7")"
                                          << "createdById"
                                          << "u7";
        QTest::newRow("createdById null") << R"("createdById":null)"
                                          << "createdById"
                                          << "<none>";
        // The revision is read into the record but does not appear in what toJson() writes, so
        // probe() takes it from the field itself.
        QTest::newRow("revision read") << R"("revision":4)"
                                       << "revision"
                                       << "4";
        QTest::newRow("revision absent") << ""
                                         << "revision"
                                         << "<none>";
        QTest::newRow("approvedAt read") << R"("approvedAt":"2026-03-05T10:00:00.000Z")"
                                         << "approvedAt"
                                         << "2026-03-05T10:00:00.000Z";
        // Two keys are given but one is probed. The date is still covered in part, because
        // reading() compares the whole record with the one read from the bytes.
        QTest::newRow("rejection kept") << R"("rejectionReason":"Full","rejectedAt":"2026-03-05T10:00:00Z")"
                                        << "rejectionReason"
                                        << "Full";
        // A reason without its date is accepted: the two keys are read independently, and the null
        // date stays unset.
        QTest::newRow("cancellation kept") << R"("cancellationReason":"Gone","cancelledAt":null)"
                                           << "cancellationReason"
                                           << "Gone";
        QTest::newRow("edit request kept") << R"("editRequestMessage":"Fix the name")"
                                           << "editRequestMessage"
                                           << "Fix the name";
        QTest::newRow("reschedule request kept") << R"("rescheduleRequestMessage":"Next week")"
                                                 << "rescheduleRequestMessage"
                                                 << "Next week";
        // Probing the id shows merely that the record could be read. The values of these five keys
        // are not kept, but their type still matters: the unreadable rows refuse a number, an
        // object and a flag in three of them.
        QTest::newRow("reference ids as text or null are dropped")
            << R"("approvedById":"a","rejectedById":null,"cancelledById":"c","originalBookingId":null,"rescheduledToId":"r")"
            << "id"
            << "b1";
        QTest::newRow("unknown keys are ignored") << R"("somethingNew":{"x":1})"
                                                  << "id"
                                                  << "b1";
        QTest::newRow("attendees absent") << ""
                                          << "attendees"
                                          << "<absent>";
        QTest::newRow("attendees empty") << R"("attendees":[])"
                                         << "attendees"
                                         << "[]";
        // The id and the null role are missing from the result, while the optional keys that were
        // set are written. The expected keys are in alphabetical order because QJsonObject sorts
        // them, and the comparison is made on text.
        QTest::newRow("attendee written without id, optional keys when set")
            << R"("attendees":[{"id":"a1","name":"Ana","email":"ana@x","role":null,"zelvanSupporter":"SUPPORTER","yearsWorkingWithZelvan":4,"photoUrl":"/p.png"}])"
            << "attendees"
            << R"([{"email":"ana@x","name":"Ana","photoUrl":"/p.png","yearsWorkingWithZelvan":4,"zelvanSupporter":"SUPPORTER"}])";
    }
    void reading()
    {
        QFETCH(QString, extra);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // One record per row goes through the object reader and is probed for the field under
        // test. The comparison after it covers the whole record, so a difference between the two
        // readers shows up even in a field the row does not name.
        const Booking b = Booking::fromJson(booking(extra));
        QCOMPARE(probe(b, key), expected);
        QCOMPARE(bookingFromBytes(booking(extra)), b); // the same rules from the bytes
    }

    // Checks the fields directly on a record made from the required keys alone. The two timestamps
    // also cover both spellings, since createdAt has milliseconds and updatedAt has none.
    void requiredFieldsAreRead()
    {
        const Booking b = Booking::fromJson(booking());
        QCOMPARE(b.id, QStringLiteral("b1"));
        QCOMPARE(b.date, QDateTime(QDate(2026, 3, 10), QTime(0, 0), Qt::UTC));
        QCOMPARE(b.startTime, QStringLiteral("14:00"));
        QCOMPARE(b.duration, VisitDuration::TWO_HOURS);
        QCOMPARE(b.status, BookingStatus::CREATED);
        QCOMPARE(b.createdAt, QDateTime(QDate(2026, 3, 1), QTime(12, 30), Qt::UTC));
        QCOMPARE(b.updatedAt, QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC));
        QCOMPARE(b.engagementTypeText(), QStringLiteral("Not specified"));
        // Unset and not empty: a test on the lists' sizes could not tell these apart, while
        // toJson() treats them differently.
        QVERIFY(!b.targetAudience && !b.attachments && !b.attendees);
    }

    // Each row has one defect in an otherwise readable booking, apart from the last, which has no
    // keys. A row that failed for two reasons would no longer show which rule refused it.
    void unreadable_data()
    {
        // The column holds finished objects and not fragments, since a missing key cannot be
        // expressed as an addition to the required ones.
        QTest::addColumn<QJsonObject>("json");
        const auto drop = [](const char* key) { return without(booking(), QString::fromLatin1(key)); };
        const auto with = [](const char* extra) { return booking(QString::fromUtf8(extra)); };
        QTest::newRow("no id") << drop("id");
        QTest::newRow("no date") << drop("date");
        QTest::newRow("no startTime") << drop("startTime");
        QTest::newRow("no duration") << drop("duration");
        QTest::newRow("no status") << drop("status");
        QTest::newRow("no createdAt") << drop("createdAt");
        QTest::newRow("no updatedAt") << drop("updatedAt");
        QTest::newRow("id null") << with(R"("id":null)");
        QTest::newRow("id a number") << with(R"("id":7)");
        QTest::newRow("startTime a number") << with(R"("startTime":1400)");
        QTest::newRow("duration unknown") << with(R"("duration":"TEN_HOURS")");
        QTest::newRow("duration null") << with(R"("duration":null)");
        // Status names are matched exactly, with no change of case. Accepting created here would
        // contradict the check on lower-case names in compareNamesWithMetaEnum().
        QTest::newRow("status lower case") << with(R"("status":"created")");
        QTest::newRow("status unknown") << with(R"("status":"PENDING")");
        QTest::newRow("visitType unknown") << with(R"("visitType":"TOUR")");
        QTest::newRow("visitType a number") << with(R"("visitType":1)");
        // Texts are not converted to numbers: revision 4 is read, "4" is refused. The same holds
        // for totalDays further down.
        QTest::newRow("revision a text") << with(R"("revision":"4")");
        QTest::newRow("engagementType lower-case alias") << with(R"("engagementType":"visit")");
        QTest::newRow("vertical unknown") << with(R"("vertical":"FINANCE")");
        QTest::newRow("organizationType unknown") << with(R"("organizationType":"NGO")");
        QTest::newRow("eventType unknown") << with(R"("eventType":"INTERNAL")");
        QTest::newRow("dealStatus unknown") << with(R"("dealStatus":"LOST")");
        // One unknown name spoils the whole record; the list is not shortened to the names that
        // are known.
        QTest::newRow("targetAudience unknown element") << with(R"("targetAudience":["EXECUTIVES","BOSSES"])");
        QTest::newRow("targetAudience not a list") << with(R"("targetAudience":"EXECUTIVES")");
        QTest::newRow("date not a day") << with(R"("date":"2026-13-01T00:00:00Z")");
        // The text has the right shape, but the day does not exist. It must be refused and not
        // rolled over into March.
        QTest::newRow("date 30 February") << with(R"("date":"2026-02-30")");
        QTest::newRow("date words") << with(R"("date":"tomorrow")");
        QTest::newRow("date a number") << with(R"("date":1767225600000)");
        // The hour of an offset needs two digits. The accepted forms are in isoDateTimes_data():
        // +02:00, -0330 and +05.
        QTest::newRow("date with a bad zone") << with(R"("date":"2026-03-10T10:00:00+2")");
        QTest::newRow("date with trailing text") << with(R"("date":"2026-03-10T10:00:00Zx")");
        QTest::newRow("createdAt bad time") << with(R"("createdAt":"2026-03-01T25:00:00Z")");
        // endDate may be absent or null, but a value that is present has to be a date. Reading it
        // as unset would hide the bad data and lose it on the next writing.
        QTest::newRow("endDate bad") << with(R"("endDate":"soon")");
        QTest::newRow("approvedAt bad") << with(R"("approvedAt":"2026/03/01")");
        QTest::newRow("totalDays a text") << with(R"("totalDays":"2")");
        QTest::newRow("totalDays a fraction") << with(R"("totalDays":1.5)");
        QTest::newRow("expectedAttendees a flag") << with(R"("expectedAttendees":true)");
        QTest::newRow("attachHeadApproval a text") << with(R"("attachHeadApproval":"yes")");
        QTest::newRow("requiresAlignmentCall a number") << with(R"("requiresAlignmentCall":1)");
        QTest::newRow("accountName a number") << with(R"("accountName":5)");
        QTest::newRow("optional text a list") << with(R"("venue":["Lisbon"])");
        QTest::newRow("attachments holding a number") << with(R"("attachments":["/a",1])");
        QTest::newRow("questionnaireAnswers a list") << with(R"("questionnaireAnswers":[])");
        QTest::newRow("attendees not objects") << with(R"("attendees":["Ana"])");
        // The id of an attendee is required when reading even though toJson() leaves it out, so
        // written attendees cannot be read back as they are. writtenContentReadsBack() has to
        // restore the id for that reason.
        QTest::newRow("attendee without id") << with(R"("attendees":[{"name":"Ana","email":"a@x"}])");
        QTest::newRow("attendee without email") << with(R"("attendees":[{"id":"a","name":"Ana"}])");
        // The optional years follow the same rule as the counts of the booking: a whole number or
        // nothing.
        QTest::newRow("attendee years a fraction")
            << with(R"("attendees":[{"id":"a","name":"Ana","email":"a@x","yearsWorkingWithZelvan":2.5}])");
        QTest::newRow("attendee years a text")
            << with(R"("attendees":[{"id":"a","name":"Ana","email":"a@x","yearsWorkingWithZelvan":"2"}])");
        QTest::newRow("attendee supporter unknown")
            << with(R"("attendees":[{"id":"a","name":"Ana","email":"a@x","zelvanSupporter":"FAN"}])");
        QTest::newRow("approvedById a number") << with(R"("approvedById":5)");
        QTest::newRow("rescheduledToId an object") << with(R"("rescheduledToId":{})");
        QTest::newRow("originalBookingId a flag") << with(R"("originalBookingId":false)");
        QTest::newRow("empty object") << QJsonObject();
    }
    void unreadable()
    {
        QFETCH(QJsonObject, json);
        // This macro checks the type of the exception but gives no access to its text, so the
        // reading is repeated below to obtain the message.
        QVERIFY_THROWS_EXCEPTION(RecordFormatException, Booking::fromJson(json));
        // The same failure, with the same text, from the bytes.
        const QString text = test::recordFailureOf([&] { Booking::fromJson(json); });
        // Equal texts mean that both readers meet the same defect and describe it the same way, so
        // callers see no difference between the two ways in.
        QCOMPARE(test::recordFailureOf([&] { bookingFromBytes(json); }), text);
    }

    // A list gives either all its bookings or an exception. Skipping a faulty entry would make a
    // booking disappear without notice.
    void aListFailsAsAWhole()
    {
        QJsonArray list {booking(), booking(QStringLiteral(R"("id":"b2")"))};
        const QList<Booking> read = Booking::listFromJson(list);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(1).id, QStringLiteral("b2"));
        // An empty list is a valid answer with no bookings, unlike the undefined value and the
        // object below, which are refused.
        QCOMPARE(Booking::listFromJson(QJsonArray()).size(), 0);
        // Two readable bookings are followed by one with an unknown duration, so the failure comes
        // after part of the list has been read, and no partial result may come back.
        list.append(booking(QStringLiteral(R"("duration":"NINE_HOURS")")));
        QVERIFY_THROWS_EXCEPTION(RecordFormatException, Booking::listFromJson(list));
        QVERIFY_THROWS_EXCEPTION(RecordFormatException, Booking::listFromJson(QJsonArray {booking(), 3}));
        // An undefined value is what looking up a missing key gives, so a missing list counts as a
        // failure and not as an empty one.
        QVERIFY_THROWS_EXCEPTION(RecordFormatException, Booking::listFromJson(QJsonValue(QJsonValue::Undefined)));
        QVERIFY_THROWS_EXCEPTION(RecordFormatException, Booking::listFromJson(QJsonObject()));
    }

    // A list read from its bytes remembers keys and values from one booking to
    // the next: each booking must still read exactly as it does alone.
    void aListFromBytesReadsEachBookingAsAlone()
    {
        // Both attendees have the same name but just the first has a role. A value carried over
        // from one attendee to the next would show up as a role on the second.
        const QString attendees = QStringLiteral(
            R"("attendees":[{"id":"a1","name":"Ana","email":"a@x","role":"CTO"},{"id":"a2","name":"Ana","email":"b@x"}])");
        // Each pair holds a booking and whether its keys are written in reverse. Changing the
        // order between neighbours matters, because a reader that expects the key order of the
        // previous booking has to notice that its guess is wrong.
        const QList<QPair<QJsonObject, bool>> list {
            {booking(QStringLiteral(R"("venue":"Hall","companyName":"Acme","approvedAt":"2026-03-05T00:00:00Z",)")
                 + attendees),
                false},
            // The same values, then other values with the same beginning, in the other key order.
            {booking(QStringLiteral(R"("id":"b2","venue":"Hall","companyName":"Acme Two",)")
                 + QStringLiteral(R"("approvedAt":"2026-03-05T00:00:00+01:00",)") + attendees),
                true},
            // Keys left out, an unknown key, a null where a text was.
            {booking(QStringLiteral(R"("id":"b3","venue":null,"futureField":{"x":1},"companyName":"Acme")")), false},
            {booking(QStringLiteral(
                 R"("id":"b4","date":"2026-03-11T00:00:00.000Z","venue":"Hall","questionnaireAnswers":{"q":[1,2.5,"x"]})")),
                true},
        };
        // The list is put together by hand, since QJsonDocument would sort the keys of each
        // booking and undo the reversed order. The comma is left out while the text holds just the
        // opening bracket.
        QByteArray bytes = "[";
        for (const auto& [json, reversed] : list)
            bytes += (bytes.size() > 1 ? "," : "") + inKeyOrder(json, reversed);
        bytes += ']';
        JsonBytesDocument document;
        QVERIFY(document.parse(bytes));
        const QList<Booking> read = Booking::listFromJson(document.root());
        // Checked before the loop, which indexes into the result by the positions of the input.
        QCOMPARE(read.size(), list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            QCOMPARE(read.at(i), Booking::fromJson(list.at(i).first));

        // A value the run has seen before, then one it must still refuse.
        QByteArray failing = "[" + inKeyOrder(booking(), false) + ","
            + inKeyOrder(booking(QStringLiteral(R"("createdAt":"2026-03-01T25:30:00.000Z")")), false) + "]";
        // The same document object is used again, so a second parse has to replace the first
        // content completely. The faulty createdAt differs from the good one before it just in the
        // hour, 25 in place of 12, with the same day, length and ending.
        QVERIFY(document.parse(failing));
        const QString text = test::recordFailureOf([&] { Booking::listFromJson(document.root()); });
        // The reference is the same booking read alone from an object. Equal texts also mean that
        // the message does not mention the position in the list.
        QCOMPARE(text, test::recordFailureOf([&] {
            Booking::fromJson(booking(QStringLiteral(R"("createdAt":"2026-03-01T25:30:00.000Z")")));
        }));
    }

    // A long list is read in parts on several threads: the same bookings in
    // the same order, and the failure of the first faulty booking in the list.
    void aLongListReadsInPartsAsInOnePass_data()
    {
        // A positive number gives the booking at that position an impossible createdAt; a negative
        // one replaces the element at that position with a bare number. Position 0 cannot be
        // marked for a bad date, because its negative is also 0 and the element would be replaced.
        QTest::addColumn<QList<int>>("faulty"); // positions of faulty bookings
        // The position whose failure must be reported, or -1 when the list is readable.
        QTest::addColumn<int>("firstFaulty");
        QTest::newRow("none") << QList<int>() << -1;
        QTest::newRow("in the last part") << QList<int> {4990} << 4990;
        // The two faults lie far apart. Whichever part of the list finishes first, the message
        // must be that of position 900. Their minutes differ, 900 % 60 = 0 and 4600 % 60 = 40, so
        // the texts 25:00 and 25:40 tell them apart.
        QTest::newRow("in the first and the last part") << QList<int> {900, 4600} << 900;
        QTest::newRow("an element that is not an object") << QList<int> {-3000} << 3000;
    }
    void aLongListReadsInPartsAsInOnePass()
    {
        QFETCH(QList<int>, faulty);
        QFETCH(int, firstFaulty);
        const int count = 5000;
        QByteArray bytes = "[";
        QList<QJsonObject> objects;
        for (int i = 0; i < count; ++i) {
            // Ids are unique, while company and venue repeat in cycles of 7 and 3. Position 10,
            // for example, has b10, Company 3 and Hall 1, so repeated values do not line up with
            // one another.
            QString extra = QStringLiteral(R"("id":"b%1","companyName":"Company %2","venue":"Hall %3")")
                                .arg(i)
                                .arg(i % 7)
                                .arg(i % 3);
            // One booking in five has nested data, so neighbours differ in their keys as well.
            // This fragment starts with a comma because it is appended to members already in the
            // text.
            if (i % 5 == 0)
                extra += QStringLiteral(
                    R"(,"attendees":[{"id":"a%1","name":"Ana","email":"a@x"}],"questionnaireAnswers":{"q":%1})")
                             .arg(i);
            // The hour 25 makes the time unreadable and the minute shows which booking it was:
            // position 4990 gives 25:10. The minute is taken modulo 60 and padded to two digits,
            // so the hour stays the only fault.
            if (faulty.contains(i))
                extra += QStringLiteral(R"(,"createdAt":"2026-03-01T25:%1:00.000Z")")
                             .arg(i % 60, 2, 10, QLatin1Char('0'));
            // For an element that is replaced by 42 in the bytes, this list still holds the
            // readable booking. That does no harm, because the objects are compared in the case
            // without faults alone.
            objects.append(booking(extra));
            // Odd positions are written with their keys reversed, so the key order changes from
            // each booking to the next.
            bytes += (i ? "," : "")
                + (faulty.contains(-i) ? QByteArray("42") : inKeyOrder(objects.constLast(), i % 2 == 1));
        }
        bytes += ']';
        JsonBytesDocument document;
        QVERIFY(document.parse(bytes));
        QVERIFY(QThread::idealThreadCount() < 2 || count >= 4000); // two parts or more wherever there are two cores
        if (firstFaulty < 0) {
            const QList<Booking> read = Booking::listFromJson(document.root());
            QCOMPARE(read.size(), count);
            // Compares by position, so bookings put together in the wrong order fail here even if
            // none is missing. The ids make any two bookings different.
            for (int i = 0; i < count; ++i)
                QCOMPARE(read.at(i), Booking::fromJson(objects.at(i)));
            return;
        }
        const QString text = test::recordFailureOf([&] { Booking::listFromJson(document.root()); });
        // The reference parses the same bytes with QJsonDocument and reads the resulting array, so
        // it sees the same faults, the bare 42 included.
        const QString inOnePass
            = test::recordFailureOf([&] { Booking::listFromJson(QJsonDocument::fromJson(bytes).array()); });
        // Needed because the next comparison would also hold for two empty texts.
        QVERIFY(!text.isEmpty());
        QCOMPARE(text, inOnePass);
        // Agreement of the two readers is not enough, as both could report the later fault. The
        // minute pins the message to the first one. The row with a bare number is left out, since
        // no date is involved there.
        if (!faulty.contains(-firstFaulty))
            QVERIFY2(text.contains(QStringLiteral("25:%1").arg(firstFaulty % 60, 2, 10, QLatin1Char('0'))),
                qPrintable(text));
    }

    // --- writing -----------------------------------------------------------------

    void toJsonWritesTheEditableContentOnly()
    {
        // Sets the editable fields together with ones the service result has but the body must not
        // repeat: status, revision-free timestamps, the reasons and messages, createdById and
        // approvedById. Dates are given with times so that the shortening to a day shows.
        const QString everything = QStringLiteral(
            R"("endDate":"2026-03-12T00:00:00.000Z","visitType":"QUORIN_VISIT_FULLDAY","status":"APPROVED","totalDays":3,)"
            R"("bufferBefore":1,"bufferAfter":2,"prepStartDate":"2026-02-01T00:00:00.000Z","engagementType":"INNOVATION_EXCHANGE",)"
            R"("requesterName":"Rui","employeeId":"E1","vertical":"CMT","organizationName":"Acme","organizationType":"OTHER",)"
            R"("organizationTypeOther":"Club","organizationDescription":"A club","objectiveInterest":"AI","targetAudience":["STUDENTS"],)"
            R"("questionnaireAnswers":{"q":1},"requiresAlignmentCall":true,"accountName":"Acc","companyName":"Co","companySector":"S",)"
            R"("companyVertical":"V","companySize":"50","contactName":"C","contactEmail":"c@x","contactPhone":"1","contactPosition":"P",)"
            R"("venue":"Hall","expectedAttendees":9,"overallTheme":"T","lastInnovationDay":"2025-12-01T00:00:00Z","eventType":"ZELVAN",)"
            R"("partnerName":"PN","dealStatus":"WON","attachHeadApproval":true,"attachments":["/u/a"],"approvedAt":"2026-03-05T00:00:00Z",)"
            R"("rejectionReason":"r","rejectedAt":"2026-03-05T00:00:00Z","editRequestMessage":"e","rescheduleRequestMessage":"m",)"
            R"("cancellationReason":"c","cancelledAt":"2026-03-05T00:00:00Z","interestArea":"IA","businessGoal":"BG","additionalNotes":"AN",)"
            R"("attendees":[{"id":"a1","name":"Ana","email":"a@x"}],"createdById":"u1","approvedById":"u2")");
        const QJsonObject written = Booking::fromJson(booking(everything)).toJson();
        // Compared with the input, the dates are cut to their day, and id, status, timestamps,
        // reasons, messages and the attendee's id are gone. A new field that toJson() writes has
        // to be added to both literals.
        const QJsonObject expected = object(QStringLiteral(
            R"({"date":"2026-03-10","endDate":"2026-03-12","startTime":"14:00","duration":"TWO_HOURS","visitType":"QUORIN_VISIT_FULLDAY",)"
            R"("totalDays":3,"bufferBefore":1,"bufferAfter":2,"prepStartDate":"2026-02-01","engagementType":"INNOVATION_EXCHANGE",)"
            R"("requesterName":"Rui","employeeId":"E1","vertical":"CMT","organizationName":"Acme","organizationType":"OTHER",)"
            R"("organizationTypeOther":"Club","organizationDescription":"A club","objectiveInterest":"AI","targetAudience":["STUDENTS"],)"
            R"("questionnaireAnswers":{"q":1},"requiresAlignmentCall":true,"accountName":"Acc","companyName":"Co","companySector":"S",)"
            R"("companyVertical":"V","companySize":"50","contactName":"C","contactEmail":"c@x","contactPhone":"1","contactPosition":"P",)"
            R"("venue":"Hall","expectedAttendees":9,"overallTheme":"T","lastInnovationDay":"2025-12-01","eventType":"ZELVAN",)"
            R"("partnerName":"PN","dealStatus":"WON","attachHeadApproval":true,"attachments":["/u/a"],"interestArea":"IA",)"
            R"("businessGoal":"BG","additionalNotes":"AN","attendees":[{"name":"Ana","email":"a@x"}]})"));
        // Comparing whole objects also catches keys that should not be there, which looking up the
        // expected keys would miss. The order of keys in the literals does not matter.
        QCOMPARE(written, expected);
    }

    // The eleven keys expected here are written even when the input has the required keys alone:
    // the required editable ones and those with a default. Optional fields that are unset leave no
    // key at all, not a null.
    void toJsonOfAMinimalBookingHasTheAlwaysWrittenKeys()
    {
        const QJsonObject written = Booking::fromJson(booking()).toJson();
        QCOMPARE(written,
            object(QStringLiteral(
                R"({"date":"2026-03-10","startTime":"14:00","duration":"TWO_HOURS","visitType":"QUORIN_TOUR",)"
                R"("totalDays":1,"bufferBefore":0,"bufferAfter":0,"accountName":"","companyName":"",)"
                R"("expectedAttendees":1,"attachHeadApproval":false})")));
    }

    // Reads, writes and reads again, and expects an equal record. What toJson() leaves out on
    // purpose has to be put back first, so the steps in between also show what is lost by writing.
    void writtenContentReadsBack()
    {
        // Picks the values most easily lost: an empty list, the two replaced names, an empty
        // attendee id and 0 years. The replaced names are already exchanged in the first record,
        // so the second reading meets the new names. A zero must be written as a value and not be
        // taken for unset.
        const Booking first = Booking::fromJson(booking(QStringLiteral(
            R"("targetAudience":[],"engagementType":"VISIT","visitType":"QUORIN_EXPERIENCE","attendees":[{"id":"","name":"A","email":"e","yearsWorkingWithZelvan":0}])")));
        QJsonObject again = first.toJson();
        // These four are required for reading but are not part of the written content. They come
        // from the same booking() defaults as the first record, or the final comparison would
        // fail.
        for (const char* key : {"id", "status", "createdAt", "updatedAt"})
            again.insert(QString::fromLatin1(key), booking().value(QString::fromLatin1(key)));
        // The written date is the bare day, which reads as local midnight. The first record holds
        // midnight UTC, so without this line the comparison would fail on machines in most other
        // zones.
        again.insert(QStringLiteral("date"), QStringLiteral("2026-03-10T00:00:00Z"));
        // Attendees are written without their ids, which reading requires.
        QJsonArray attendees = again.value(QStringLiteral("attendees")).toArray();
        QVERIFY(!attendees.at(0).toObject().contains(QStringLiteral("id")));
        QJsonObject attendee = attendees.at(0).toObject();
        // The key has to be present, but its text may be empty, as it was in the first record.
        attendee.insert(QStringLiteral("id"), QString());
        attendees.replace(0, attendee);
        // toArray() returned a separate array, so the change takes effect in the object just by
        // inserting it again. The attendee is likewise a copy and was put back with replace().
        again.insert(QStringLiteral("attendees"), attendees);
        QCOMPARE(Booking::fromJson(again), first);
    }

    // --- ISO 8601 date-times -----------------------------------------------------------

    void isoDateTimes_data()
    {
        // The readable spellings come first, followed by the refused ones, which expect an invalid
        // QDateTime. The leap day is the last readable row.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: unreadable
        const QDate day(2026, 3, 10);
        QTest::newRow("utc with ms") << "2026-03-10T14:05:06.789Z" << QDateTime(day, QTime(14, 5, 6, 789), Qt::UTC);
        QTest::newRow("utc") << "2026-03-10T14:05:06Z" << QDateTime(day, QTime(14, 5, 6), Qt::UTC);
        QTest::newRow("lower-case z and t") << "2026-03-10t14:05:06z" << QDateTime(day, QTime(14, 5, 6), Qt::UTC);
        // Digits beyond the third do not make the text unreadable: .789123 is read as 789
        // milliseconds.
        QTest::newRow("microseconds") << "2026-03-10T14:05:06.789123Z" << QDateTime(day, QTime(14, 5, 6, 789), Qt::UTC);
        // The digits are a decimal fraction and not a count of milliseconds, so .5 means 500 ms
        // and not 5.
        QTest::newRow("one fraction digit")
            << "2026-03-10T14:05:06.5Z" << QDateTime(day, QTime(14, 5, 6, 500), Qt::UTC);
        QTest::newRow("no seconds") << "2026-03-10T14:05Z" << QDateTime(day, QTime(14, 5), Qt::UTC);
        QTest::newRow("blank separator") << "2026-03-10 14:05:06Z" << QDateTime(day, QTime(14, 5, 6), Qt::UTC);
        // The clock time stays as written and the offset is kept beside it in seconds: 2 × 3600 =
        // 7200.
        QTest::newRow("offset") << "2026-03-10T14:05:06+02:00"
                                << QDateTime(day, QTime(14, 5, 6), Qt::OffsetFromUTC, 7200);
        // The sign applies to hours and minutes together: -(3 × 3600 + 30 × 60) = -12600. Applying
        // it to the hours alone would give -9000.
        QTest::newRow("offset without colon")
            << "2026-03-10T14:05:06-0330" << QDateTime(day, QTime(14, 5, 6), Qt::OffsetFromUTC, -12600);
        QTest::newRow("offset hours only")
            << "2026-03-10T14:05:06+05" << QDateTime(day, QTime(14, 5, 6), Qt::OffsetFromUTC, 18000);
        // Must come out with the UTC specification and not as an offset of zero seconds. Both name
        // the same instant, so the difference is caught by the comparison of timeSpec() below.
        QTest::newRow("zero offset is utc") << "2026-03-10T14:05:06+00:00" << QDateTime(day, QTime(14, 5, 6), Qt::UTC);
        QTest::newRow("no zone is local") << "2026-03-10T14:05:06" << QDateTime(day, QTime(14, 5, 6));
        // A bare day has no zone, so it becomes midnight on the local clock. Together with the row
        // above it, this is the case where the instant depends on the machine's zone.
        QTest::newRow("day only is local midnight") << "2026-03-10" << QDateTime(day, QTime(0, 0));
        QTest::newRow("leap day") << "2028-02-29T00:00:00Z" << QDateTime(QDate(2028, 2, 29), QTime(0, 0), Qt::UTC);
        // 2026 is not a leap year, so the date is refused, while the same day in 2028 is accepted
        // in the row above.
        QTest::newRow("no leap day") << "2026-02-29T00:00:00Z" << QDateTime();
        QTest::newRow("month 13") << "2026-13-10" << QDateTime();
        QTest::newRow("hour 24") << "2026-03-10T24:00:00Z" << QDateTime();
        QTest::newRow("minute 60") << "2026-03-10T10:60Z" << QDateTime();
        QTest::newRow("short year") << "26-03-10" << QDateTime();
        QTest::newRow("slashes") << "2026/03/10" << QDateTime();
        // Seconds may be left out but minutes may not, so an hour on its own is refused.
        QTest::newRow("missing minutes") << "2026-03-10T14Z" << QDateTime();
        QTest::newRow("empty fraction") << "2026-03-10T14:05:06.Z" << QDateTime();
        QTest::newRow("offset minutes 75") << "2026-03-10T14:05:06+01:75" << QDateTime();
        QTest::newRow("dangling colon in offset") << "2026-03-10T14:05:06+01:" << QDateTime();
        // Nothing is trimmed: a blank after the zone counts as trailing text and makes the whole
        // value unreadable.
        QTest::newRow("trailing blank") << "2026-03-10T14:05:06Z " << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void isoDateTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = parseIsoDateTime(text);
        // One check covers both halves of the table: a value has to be returned exactly when the
        // row expects a valid date.
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed) {
            // QDateTime compares instants, so 14:05:06+02:00 would equal 12:05:06 UTC. The kind of
            // zone is therefore compared separately, because the day that is written back depends
            // on it.
            QCOMPARE(*parsed, expected);
            QCOMPARE(parsed->timeSpec(), expected.timeSpec());
        }
    }

    // The index is the position in the names array of the test below, and -1 stands for a key that
    // is not there. Changing the order of that array changes the numbers here.
    void keyIndexFindsExactNamesOnly_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        QTest::newRow("first") << "id" << 0;
        QTest::newRow("long") << "rescheduleRequestMessage" << 5;
        // rejectedAt shares its beginning with rejectedById, and the two rows must give different
        // positions. The misses further down vary the same name by one missing or one changed
        // letter.
        QTest::newRow("same length and ends") << "rejectedAt" << 3;
        QTest::newRow("sibling") << "rejectedById" << 4;
        QTest::newRow("other case") << "Id" << -1;
        QTest::newRow("longer") << "idx" << -1;
        QTest::newRow("shorter") << "rejectedA" << -1;
        QTest::newRow("one letter changed") << "rejectedAs" << -1;
        // An empty key has no first or last letter to look at, so it is a case of its own and must
        // give -1.
        QTest::newRow("empty") << "" << -1;
    }
    void keyIndexFindsExactNamesOnly()
    {
        QFETCH(QString, key);
        QFETCH(int, index);
        // Holds near neighbours on purpose of the lookup: date and dates differ by one letter at
        // the end. The array is static and so outlives the index that is built from it.
        static const QLatin1StringView names[] = {QLatin1StringView("id"), QLatin1StringView("date"),
            QLatin1StringView("dates"), QLatin1StringView("rejectedAt"), QLatin1StringView("rejectedById"),
            QLatin1StringView("rescheduleRequestMessage")};
        const KeyIndex keys(names);
        QCOMPARE(keys.find(key), index);
    }

    // --- attendee form -------------------------------------------------------------

    void attendeeFormFromAttendee()
    {
        // Role and supporter are left unset at first, so the first form shows the fallbacks and
        // the second one, after both are set, the real values.
        Attendee a;
        a.id = QStringLiteral("a1");
        a.name = QStringLiteral("Ana");
        a.email = QStringLiteral("ana@x");
        a.yearsWorkingWithZelvan = 12;
        a.linkedinProfile = QStringLiteral("in/ana");
        AttendeeFormData form = AttendeeFormData::fromAttendee(a);
        QCOMPARE(form.name, QStringLiteral("Ana"));
        // The form holds editable text, so an unset role becomes an empty text, and the years
        // become the digits 12 instead of a number.
        QCOMPARE(form.role, QString());
        QCOMPARE(form.yearsWorkingWithZelvan, QStringLiteral("12"));
        QCOMPARE(form.linkedinProfile, QStringLiteral("in/ana"));
        QCOMPARE(form.zelvanSupporter, QStringLiteral("NEUTRAL")); // absent
        a.zelvanSupporter = ZelvanSupporter::DETRACTOR;
        a.role = QStringLiteral("CTO");
        // The form is a separate copy of the data, so it has to be made again before the changed
        // attendee shows in it.
        form = AttendeeFormData::fromAttendee(a);
        QCOMPARE(form.zelvanSupporter, QStringLiteral("DETRACTOR"));
        QCOMPARE(form.role, QStringLiteral("CTO"));
        QCOMPARE(AttendeeFormData().zelvanSupporter, QStringLiteral("NEUTRAL")); // a new form
    }

    void attendeeFormJson_data()
    {
        // The name serves twice in the test: as the property that is set on the form and as the
        // key that is looked up in the JSON. Both must therefore be spelt alike.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // compact JSON of the key's value
        QTest::newRow("years digit and blank") << "yearsWorkingWithZelvan"
                                               << "3 "
                                               << "3";
        QTest::newRow("years blanks around") << "yearsWorkingWithZelvan"
                                             << "  10  "
                                             << "10";
        QTest::newRow("years empty") << "yearsWorkingWithZelvan"
                                     << ""
                                     << "null";
        // Text that is not a whole number is sent as null, without an error. The form itself does
        // not report it, so a caller that wants to warn the user has to check before calling
        // toJson().
        QTest::newRow("years not a number") << "yearsWorkingWithZelvan"
                                            << "three"
                                            << "null";
        QTest::newRow("years a fraction") << "yearsWorkingWithZelvan"
                                          << "2.5"
                                          << "null";
        // Optional texts are trimmed first and then tested for emptiness, so blanks alone become
        // null and not an empty text.
        QTest::newRow("role blanks only") << "role"
                                          << "   "
                                          << "null";
        QTest::newRow("role trimmed") << "role"
                                      << "  CTO "
                                      << R"("CTO")";
        QTest::newRow("position empty") << "position"
                                        << ""
                                        << "null";
        QTest::newRow("understanding trimmed") << "understandingOfZelvan"
                                               << "good\n"
                                               << R"("good")";
        QTest::newRow("focus areas") << "focusAreas"
                                     << "AI"
                                     << R"("AI")";
        QTest::newRow("education blank") << "educationalQualification"
                                         << " "
                                         << "null";
        QTest::newRow("career") << "careerBackground"
                                << "x"
                                << R"("x")";
        QTest::newRow("linkedin") << "linkedinProfile"
                                  << " in/a"
                                  << R"("in/a")";
        QTest::newRow("name trimmed") << "name"
                                      << " Ana "
                                      << R"("Ana")";
        // Name and email do not follow that rule: the name is trimmed too, but an empty one is
        // sent as an empty text and not as null.
        QTest::newRow("name empty stays a text") << "name"
                                                 << "  "
                                                 << R"("")";
        QTest::newRow("email trimmed") << "email"
                                       << "a@x "
                                       << R"("a@x")";
        QTest::newRow("supporter as chosen") << "zelvanSupporter"
                                             << "SUPPORTER"
                                             << R"("SUPPORTER")";
    }
    void attendeeFormJson()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        // A new form with one field changed, so the other fields keep their starting values and
        // cannot influence the value under test.
        AttendeeFormData form;
        // Setting the field by name through the meta-object lets one test body serve all the
        // properties. indexOfProperty() returns -1 for an unknown name, which the next line turns
        // into a failure before the index is used.
        const int index = AttendeeFormData::staticMetaObject.indexOfProperty(field.toLatin1().constData());
        QVERIFY(index >= 0);
        // writeOnGadget() is the form of write() for types that are not QObjects. It reports
        // whether the value was accepted, so a property that cannot be written fails here and not
        // later with a confusing value.
        QVERIFY(AttendeeFormData::staticMetaObject.property(index).writeOnGadget(&form, typed));
        const QJsonObject json = form.toJson();
        QCOMPARE(compact(json.value(field)), sent);
        // Every key is always present, null or not.
        QCOMPARE(json.keys().size(), 11);
        // The supporter must be a text in every row: a new form starts with NEUTRAL, so it is set
        // even when the row changes another field.
        QCOMPARE(json.value(QStringLiteral("zelvanSupporter")).isString(), true);
    }
};

// The class is declared in a .cpp file, so the code that moc generates for it has to be included
// here, after the declaration it refers to.
NIMBREL_TEST_GUILESS_MAIN(TestBooking)
#include "tst_booking.moc"
