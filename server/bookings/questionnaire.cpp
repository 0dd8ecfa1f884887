// The questionnaire of the booking wizard, per engagement type.
#include "bookings/bookings.h"
#include "http/request_context.h"
#include "http/request_log.h"
#include "http/response.h"
#include "services.h"

#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>

namespace nimbrel::bookings {

namespace json = boost::json;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;

namespace {

// The engagement types that have a questionnaire.
constexpr std::string_view questionnaire_types[] = {"QUORIN_VISIT", "INNOVATION_EXCHANGE", "HACKATHON"};

// Answers with the questions of one engagement type, in their sortOrder. The user check comes
// first, then the type, and a database connection is leased only once the type is known to be on
// the list.
Response questionnaire(RequestContext& request, accounts::Auth& auth) {
    auth.require_user(request);
    // A request without eventType gets the questions of QUORIN_VISIT.
    std::string type = request.query("eventType").value_or("QUORIN_VISIT");
    if (type == "VISIT") type = "QUORIN_VISIT";  // the older name of a visit
    if (std::find(std::begin(questionnaire_types), std::end(questionnaire_types), type) == std::end(questionnaire_types))
        throw HttpError(Status::bad_request,
                        "\"" + http::printable(type, 40)
                            + "\" is not an engagement type. The engagement types are QUORIN_VISIT, "
                              "INNOVATION_EXCHANGE and HACKATHON.");
    auto connection = request.db.lease();
    db::Statement query(*connection,
                        "SELECT id, question, type, required, options, placeholder, helpText FROM questionnaire_questions"
                        " WHERE eventType = ?1 ORDER BY sortOrder");
    query.bind(1, type);
    json::array questions;
    while (query.step()) {
        json::object question{{"id", query.column_text(0)},
                              {"question", query.column_text(1)},
                              {"type", query.column_text(2)},
                              {"required", query.column_int64(3) != 0}};
        if (!query.is_null(4)) {
            boost::system::error_code ec;
            // The column holds JSON text. Text that does not parse, or is not an array, leaves the
            // key out and the question is still sent; the error_code form of parse reports bad
            // text without throwing.
            json::value options = json::parse(query.column_text(4), ec);
            if (!ec && options.is_array()) question["options"] = std::move(options);
        }
        // A NULL leaves the key out of the answer instead of sending null.
        if (!query.is_null(5)) question["placeholder"] = query.column_text(5);
        if (!query.is_null(6)) question["helpText"] = query.column_text(6);
        questions.push_back(std::move(question));
    }
    // The type after the mapping above: a request for VISIT is answered with QUORIN_VISIT.
    return http::json_response(Status::ok, {{"eventType", type}, {"questionnaire", std::move(questions)}});
}

}  // namespace

void register_questionnaire_routes(http::Router& router, Services& services) {
    accounts::Auth& auth = services.auth;
    // The handler keeps a reference to services.auth, so services must outlive the router's use of
    // it.
    router.get("/api/bookings/questionnaire", [&auth](RequestContext& request) { return questionnaire(request, auth); });
}

}  // namespace nimbrel::bookings
