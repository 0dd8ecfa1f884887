#pragma once

#include "support/api.h"

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace nimbrel::test {

// A weekday of its own for every booking body of this test program, from
// Wednesday 2035-01-03 on: a booking holds its slot, so two bodies must not
// ask for the same one.
inline std::string next_free_day() {
    using namespace std::chrono;
    static sys_days day = sys_days{year{2035} / January / 3} - days(1);
    do {
        day += days(1);
    } while (weekday{day} == Saturday || weekday{day} == Sunday);
    const year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

// A booking body as the booking wizard sends it, with two attendees, on a day of its own.
inline boost::json::object booking_body(const std::string& company = "Orbis Freight") {
    boost::json::object body = boost::json::parse(R"({
        "date": "2031-03-12", "startTime": "14:00", "duration": "TWO_HOURS", "visitType": "QUORIN_TOUR",
        "engagementType": "QUORIN_VISIT", "totalDays": 1, "requesterName": "Uma User", "employeeId": "E77",
        "vertical": "BFSI", "organizationName": "Orbis", "organizationType": "PROSPECT",
        "targetAudience": ["EXECUTIVES", "TECHNICAL_TEAM"], "questionnaireAnswers": {"q1": "yes", "q2": 3},
        "requiresAlignmentCall": true, "accountName": "Orbis", "companyName": "", "contactEmail": "c@orbis.example",
        "expectedAttendees": 2, "attachHeadApproval": false, "attachments": ["/uploads/a.pdf"],
        "additionalNotes": "Wheelchair access, please.",
        "attendees": [
            {"name": "Ana Lima", "email": "ana@orbis.example", "role": "CTO", "position": null,
             "zelvanSupporter": "SUPPORTER", "yearsWorkingWithZelvan": 3},
            {"name": "Ben Ode", "email": "ben@orbis.example", "zelvanSupporter": "NEUTRAL",
             "yearsWorkingWithZelvan": null}
        ]})")
                                   .as_object();
    body["companyName"] = company;
    body["date"] = next_free_day();
    return body;
}

// Creates a booking as `token` and returns its record; fails the test when refused.
inline boost::json::object create_booking(const Api& api, const std::string& token,
                                          const boost::json::object& body = booking_body()) {
    Reply reply = api.call(boost::beast::http::verb::post, "/api/bookings", boost::json::value(body), token);
    EXPECT_EQ(reply.result_int(), 201) << reply.body();
    return json_of(reply).as_object();
}

}  // namespace nimbrel::test
