#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/verb.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbrel::test {

using Reply = boost::beast::http::response<boost::beast::http::string_body>;
using Headers = std::vector<std::pair<std::string, std::string>>;

struct OutgoingRequest {
    boost::beast::http::verb method = boost::beast::http::verb::get;
    std::string target = "/";
    std::string body;
    Headers headers;
};

// One request on a new connection to 127.0.0.1:port (Beast's synchronous client).
Reply http_request(std::uint16_t port, const OutgoingRequest& outgoing);
Reply http_get(std::uint16_t port, const std::string& target);
boost::json::value json_of(const Reply& reply);

// Parses the first HTTP response in raw bytes; status 0 when there is none.
Reply parse_reply(const std::string& raw);

// A plain TCP connection for requests a well-behaved client would not send
// (stalls, oversized parts, vanishing midway).
class RawConnection {
public:
    explicit RawConnection(std::uint16_t port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False when the server no longer takes data.
    bool send(std::string_view bytes);

    struct Received {
        std::string bytes;
        bool closed = false;  // the server closed the connection
    };
    // Reads until the server closes the connection; gives up after `limit`
    // (a guard against hanging, not a measurement).
    Received read_until_closed(std::chrono::milliseconds limit = std::chrono::seconds(15));
    // Reads until one whole response with its body has arrived (or the server
    // closed the connection).
    Reply read_reply(std::chrono::milliseconds limit = std::chrono::seconds(15));
    void close();

private:
    int fd_ = -1;
    std::string pending_;
};

}  // namespace nimbrel::test
