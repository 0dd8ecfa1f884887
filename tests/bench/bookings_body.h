/*
 * Builds a bookings answer in memory, so that reading one can be timed without a server. The JSON
 * is put together as text from the running index alone, with no clock and no random numbers, so
 * the same count gives the same bytes and runs can be compared. Several fields repeat in cycles of
 * different length, and full days carry extra nested data, so a reader meets records of different
 * shapes and sizes. The text needs no escaping because it is made of fixed literals, digits and
 * dates.
 */
#pragma once

// The answer body the benchmarks read: what the server writes for a list of
// bookings.

#include <QtCore/QByteArray>
#include <QtCore/QDate>

namespace nimbrel::bench {

// One answer of GET /api/bookings as the server writes it: a mix of short
// tours and full days, some with attendees, questionnaires and review fields.
inline QByteArray answerBody(int count)
{
    const char* statuses[]
        = {"CREATED", "UNDER_REVIEW", "NEED_EDIT", "NEED_RESCHEDULE", "APPROVED", "NOT_APPROVED", "CANCELLED"};
    const char* verticals[] = {"BFSI", "RETAIL_CPG", "HI_TECH", "CMT", "ERU"};
    QByteArray out = "{\"bookings\":[";
    // A rough size for each booking, so the buffer rarely has to grow and be copied. A wrong guess
    // costs time, not correctness.
    out.reserve(count * 1400);
    for (int i = 0; i < count; ++i) {
        // The comma goes before every booking but the first, so a count of 0 still gives a valid
        // empty list.
        if (i > 0)
            out += ',';
        const QByteArray n = QByteArray::number(i);
        // Days wrap after a year: 0 is 2026-01-01, 364 is 2026-12-31 and 365 is 2026-01-01 again.
        const QByteArray day = QDate(2026, 1, 1).addDays(i % 365).toString(Qt::ISODate).toLatin1();
        const bool fullDay = i % 3 == 0;
        // The index makes the id unique. Type, status and vertical cycle by 3, 7 and 5, so they
        // mix: booking 4 is a two-hour tour at 14:00, APPROVED, in ERU.
        out += "{\"id\":\"clx" + n + "a9f0000\",\"date\":\"" + day + "T00:00:00.000Z\",\"startTime\":\""
            + (fullDay ? "09:00" : "14:00") + "\",\"duration\":\"" + (fullDay ? "EIGHT_HOURS" : "TWO_HOURS")
            + "\",\"visitType\":\"" + (fullDay ? "QUORIN_VISIT_FULLDAY" : "QUORIN_TOUR") + "\",\"status\":\""
            + statuses[i % 7]
            + "\",\"totalDays\":1,\"bufferBefore\":0,\"bufferAfter\":0,\"engagementType\":\"QUORIN_VISIT\","
              "\"requesterName\":\"Requester "
            + n + "\",\"employeeId\":\"E" + n + "\",\"vertical\":\"" + verticals[i % 5]
            + "\",\"organizationName\":\"Organisation " + n
            + "\",\"organizationType\":\"EXISTING_CUSTOMER\","
              "\"organizationDescription\":\"A long-standing customer with interest in automation and data "
              "platforms.\","
              "\"objectiveInterest\":\"Cloud migration\",\"targetAudience\":[\"EXECUTIVES\",\"TECHNICAL_TEAM\"],"
              "\"accountName\":\"Account "
            + n + "\",\"companyName\":\"Company " + n
            + "\",\"companySector\":\"Banking\","
              "\"contactName\":\"Contact Person\",\"contactEmail\":\"contact"
            + n
            + "@example.com\",\"contactPhone\":\"+351 210 000 000\","
              "\"venue\":\"Nimbrel\",\"expectedAttendees\":"
            + QByteArray::number(5 + i % 20) + ",\"attachHeadApproval\":false,\"attachments\":[],\"createdById\":\"usr"
            + QByteArray::number(i % 40)
            + "\",\"approvedById\":null,\"rejectedById\":null,\"cancelledById\":null,\"originalBookingId\":null,"
              "\"rescheduledToId\":null,\"createdAt\":\"2025-12-01T10:15:30.123Z\",\"updatedAt\":\"2025-12-02T08:00:00."
              "000Z\"";
        // Only full days have these members, so the reader has to handle both their presence and
        // their absence.
        if (fullDay) {
            out += ",\"questionnaireAnswers\":{\"goals\":\"Learn\",\"groupSize\":12,\"dietary\":[\"vegan\"]},"
                   "\"requiresAlignmentCall\":true,\"interestArea\":\"AI\",\"businessGoal\":\"Grow\","
                   "\"attendees\":[{\"id\":\"att"
                + n
                + "a\",\"name\":\"Ana Souza\",\"email\":\"ana@example.com\",\"role\":\"CTO\","
                  "\"zelvanSupporter\":\"SUPPORTER\",\"yearsWorkingWithZelvan\":4},{\"id\":\"att"
                + n
                + "b\",\"name\":\"Rui "
                  "Lima\",\"email\":\"rui@example.com\",\"zelvanSupporter\":\"NEUTRAL\",\"position\":\"Lead\"}]";
        }
        // 4 is the position of APPROVED in statuses, so this test has to change whenever that list
        // is reordered.
        if (i % 7 == 4)
            out += ",\"approvedAt\":\"2025-12-03T09:00:00.000Z\"";
        out += '}';
    }
    out += "],\"total\":" + QByteArray::number(count) + '}';
    return out;
}

} // namespace nimbrel::bench
