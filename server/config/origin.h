#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::config {

// A web origin in one spelling: "scheme://host[:port]" with scheme and host in
// lower case and the scheme's default port (80 for http and ws, 443 for https
// and wss) left out; one trailing "/" is allowed. Nothing for text that is no
// origin: "null", a path, a query, user information, a host missing.
std::optional<std::string> normalized_origin(std::string_view text);

}  // namespace nimbrel::config
