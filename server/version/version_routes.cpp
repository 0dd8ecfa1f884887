/*
 * Answers two GET routes with JSON: one with the running build's version and environment, built
 * anew at each request, the other with the configured release record, built once and kept as text.
 */
#include "version/version_routes.h"

#include "http/request_context.h"
#include "http/response.h"
#include "services.h"

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <memory>
#include <mutex>
#include <string>

namespace nimbrel::version {

namespace json = boost::json;

namespace {

json::object current_record(const config::VersionRecord& record) {
    // The paths below begin with a slash, so this address should end without one.
    const std::string& base = record.public_url;
    json::object out;
    out["version"] = record.version;
    out["minVersion"] = record.min_version;
    out["forceUpdate"] = record.force_update;
    out["critical"] = record.critical;
    // Boost.JSON turns a list into an object only while each element is a pair starting with a
    // string; otherwise it becomes an array.
    out["downloadUrl"] = {
        {"windows", base + "/uploads/quorin-scheduler-windows-latest.exe"},
        {"linux", base + "/uploads/quorin-scheduler-linux-latest.tar.gz"},
        {"android", base + "/uploads/quorin-scheduler-latest.apk"},
    };
    out["releaseNotes"] = {
        {"pt-BR", record.release_notes_pt},
        {"en", record.release_notes_en},
    };
    return out;
}

}  // namespace

void register_routes(http::Router& router, Services& services) {
    const config::Config& config = services.config;
    router.get("/version", [&config](http::RequestContext&) {
        json::object body;
        body["version"] = NIMBREL_VERSION;
        body["environment"] = config.environment;
        return http::json_response(http::Status::ok, body);
    });
    // The record is fixed once the server listens (the download addresses
    // need its port): serialized at the first request, then reused.
    struct Cached {
        // A once_flag can't be copied or moved, so the handler shares it through a pointer.
        std::once_flag once;
        std::string body;
    };
    router.get("/api/version/current", [&config, cached = std::make_shared<Cached>()](http::RequestContext&) {
        // Simultaneous first requests wait here for one to finish. If serializing throws, the next
        // request tries again.
        std::call_once(cached->once, [&] { cached->body = json::serialize(current_record(config.version)); });
        return http::json_text_response(http::Status::ok, cached->body);
    });
}

}  // namespace nimbrel::version
