/*
 * Keeps a list of routes and finds the one for a method and path. insert() splits each pattern at
 * its slashes once; match() splits the path the same way and tries every route through fits(). The
 * outcome is a route with its decoded parameters, a list of methods the path does allow, or an
 * untouched Match when no pattern fits. A found Match points into the router, which must outlive
 * it.
 */
#include "http/router.h"

#include <boost/url/pct_string_view.hpp>

#include <algorithm>
#include <stdexcept>

namespace nimbrel::http {

namespace {

// The segments are views into `path`. "/a/" gives "a" and "", and "/" gives one empty segment, so
// a trailing slash matters. A path without a leading slash gives none and therefore fits no route.
std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> segments;
    if (path.empty() || path.front() != '/') return segments;
    path.remove_prefix(1);
    for (;;) {
        auto slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return segments;
}

// Gives nothing when a percent escape is invalid. Decoding follows splitting, so "a%2Fb" stays one
// segment and becomes "a/b".
std::optional<std::string> decode_segment(std::string_view encoded) {
    auto checked = boost::urls::make_pct_string_view(encoded);
    if (!checked) return std::nullopt;
    return checked->decode();
}

// Fills params and returns true when the path fits the route's pattern.
bool fits(const Route& route, const std::vector<std::string_view>& path, PathParams& params) {
    if (route.segments.size() != path.size()) return false;
    // Collected apart, so that params stays unchanged when a later segment fails.
    PathParams found;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const std::string& segment = route.segments[i];
        if (!segment.empty() && segment.front() == ':') {
            auto value = decode_segment(path[i]);
            // An empty value is no fit: "/api/bookings/" does not match "/api/bookings/:id".
            if (!value || value->empty()) return false;
            found.add(segment.substr(1), std::move(*value));
        } else if (segment != path[i]) {
            return false;
        }
    }
    params = std::move(found);
    return true;
}

// An empty segment counts as literal, so "/a/" scores 2 and "/a/:id" scores 1.
int literal_segments(const Route& route) {
    int count = 0;
    for (const auto& segment : route.segments)
        if (segment.empty() || segment.front() != ':') ++count;
    return count;
}

}  // namespace

std::optional<std::string_view> PathParams::get(std::string_view name) const {
    for (const auto& [key, value] : items_)
        if (key == name) return value;
    return std::nullopt;
}

Route& Router::insert(Route route) {
    if (route.pattern.empty() || route.pattern.front() != '/')
        throw std::invalid_argument("route pattern must start with '/': " + route.pattern);
    // Copied into strings of the route's own, because views into the pattern could dangle once the
    // route is moved.
    for (auto segment : split_path(route.pattern)) route.segments.emplace_back(segment);
    routes_.push_back(std::move(route));
    return routes_.back();
}

Route& Router::add(Verb method, std::string pattern, Handler handler, RouteOptions options) {
    return insert(Route{method, std::move(pattern), std::move(handler), {}, options, {}});
}

Route& Router::add_async(Verb method, std::string pattern, AsyncHandler handler, RouteOptions options) {
    return insert(Route{method, std::move(pattern), {}, std::move(handler), options, {}});
}

Router::Match Router::match(Verb method, std::string_view path) const {
    const auto segments = split_path(path);
    // Of the routes that fit, the one with the most literal segments wins
    // ("/api/bookings/mine" over "/api/bookings/:id"), then the earliest.
    Match best;
    // A GET route can answer HEAD. It is scored apart so that a route registered for HEAD wins
    // even with fewer literal segments.
    Match head_fallback;
    int best_score = -1;
    int head_score = -1;
    std::vector<Verb> allowed;
    for (const auto& route : routes_) {
        PathParams params;
        if (!fits(route, segments, params)) continue;
        // Noted before the method is compared, so an empty list later means that no pattern fits
        // the path.
        allowed.push_back(route.method);
        if (route.method == Verb::get) allowed.push_back(Verb::head);
        const bool exact = route.method == method;
        const bool as_head = method == Verb::head && route.method == Verb::get;
        if (!exact && !as_head) continue;
        const int score = literal_segments(route);
        Match& slot = exact ? best : head_fallback;
        int& slot_score = exact ? best_score : head_score;
        // An equal score keeps the earlier route; starting at -1 lets a route with no literal
        // segment win.
        if (score <= slot_score) continue;
        slot_score = score;
        slot.kind = Match::Kind::found;
        slot.route = &route;
        slot.params = std::move(params);
    }
    if (best.route) return best;
    if (head_fallback.route) return head_fallback;
    if (allowed.empty()) return best;

    std::vector<std::string_view> names;
    for (auto verb : allowed) {
        auto name = boost::beast::http::to_string(verb);
        names.emplace_back(name.data(), name.size());
    }
    // unique() drops only neighbouring duplicates, hence the sort. Two GET routes that fit a POST
    // give "GET, HEAD".
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    best.kind = Match::Kind::method_not_allowed;
    for (auto name : names) {
        if (!best.allow.empty()) best.allow += ", ";
        best.allow += name;
    }
    return best;
}

}  // namespace nimbrel::http
