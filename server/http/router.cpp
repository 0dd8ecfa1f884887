#include "http/router.h"

#include <boost/url/pct_string_view.hpp>

#include <algorithm>
#include <stdexcept>

namespace nimbrel::http {

namespace {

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

std::optional<std::string> decode_segment(std::string_view encoded) {
    auto checked = boost::urls::make_pct_string_view(encoded);
    if (!checked) return std::nullopt;
    return checked->decode();
}

// Fills params and returns true when the path fits the route's pattern.
bool fits(const Route& route, const std::vector<std::string_view>& path, PathParams& params) {
    if (route.segments.size() != path.size()) return false;
    PathParams found;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const std::string& segment = route.segments[i];
        if (!segment.empty() && segment.front() == ':') {
            auto value = decode_segment(path[i]);
            if (!value || value->empty()) return false;
            found.add(segment.substr(1), std::move(*value));
        } else if (segment != path[i]) {
            return false;
        }
    }
    params = std::move(found);
    return true;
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
    Match result;
    const auto segments = split_path(path);
    const Route* head_fallback = nullptr;
    PathParams head_params;
    std::vector<Verb> allowed;
    for (const auto& route : routes_) {
        PathParams params;
        if (!fits(route, segments, params)) continue;
        if (route.method == method) {
            result.kind = Match::Kind::found;
            result.route = &route;
            result.params = std::move(params);
            return result;
        }
        if (method == Verb::head && route.method == Verb::get && !head_fallback) {
            head_fallback = &route;
            head_params = std::move(params);
        }
        allowed.push_back(route.method);
        if (route.method == Verb::get) allowed.push_back(Verb::head);
    }
    if (head_fallback) {
        result.kind = Match::Kind::found;
        result.route = head_fallback;
        result.params = std::move(head_params);
        return result;
    }
    if (allowed.empty()) return result;

    std::vector<std::string_view> names;
    for (auto verb : allowed) {
        auto name = boost::beast::http::to_string(verb);
        names.emplace_back(name.data(), name.size());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    result.kind = Match::Kind::method_not_allowed;
    for (auto name : names) {
        if (!result.allow.empty()) result.allow += ", ";
        result.allow += name;
    }
    return result;
}

}  // namespace nimbrel::http
