#pragma once

#include "http/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace nimbrel::http {

// The answer of a route that sends a whole list, which clients load again
// after every change they hear of:
// - a strong ETag, a hash of the body bytes (the JSON, before any
//   compression), and 304 Not Modified without a body when If-None-Match
//   names it (or is "*"); the handler has checked the caller before, so a
//   304 goes only to whom the 200 would go;
// - the body gzipped when Accept-Encoding allows it;
// - Cache-Control: private, no-cache (kept by the client alone, revalidated
//   each time) and Vary: Accept-Encoding.
Response list_response(const Request& request, std::string json_body);

// The same for a list that is built only when it is sent. `changes` names
// the state of the data it is made of (read before it is built: see
// db::list_changes) and `viewer` whom it is for, as far as its bytes differ
// between callers; with the request's target they make the ETag, so a
// matching If-None-Match gets its 304 without the list being built.
Response list_response(const Request& request, std::string_view viewer, std::int64_t changes,
                       const std::function<std::string()>& build);

// The pieces, on their own:

// "\"<32 hex digits>\"": a keyed 128-bit hash (SipHash) of the bytes, with a
// key drawn when the process starts.
std::string entity_tag(std::string_view body);
// The tag of a list built from data in the state `changes`, for `viewer`,
// answering `target`: another hash than any body's.
std::string entity_tag(std::string_view viewer, std::int64_t changes, std::string_view target);
// Whether an If-None-Match value (a list of entity tags, or "*") matches
// `etag`, comparing weakly (W/"x" matches "x") as HTTP asks for this header.
bool none_match(std::string_view if_none_match, std::string_view etag);
// Whether an Accept-Encoding value allows gzip (by name or through "*",
// without q=0).
bool accepts_gzip(std::string_view accept_encoding);
// The bytes in the gzip format (RFC 1952).
std::string gzip(std::string_view data);

}  // namespace nimbrel::http
