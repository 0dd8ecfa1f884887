#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/verb.hpp>

#include <stdexcept>
#include <string>

namespace nimbrel::http {

using Request = boost::beast::http::request<boost::beast::http::string_body>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;
using Status = boost::beast::http::status;
using Verb = boost::beast::http::verb;
using Field = boost::beast::http::field;

// Thrown by handlers to answer with an error status; the message is shown to
// people as it is.
class HttpError : public std::runtime_error {
public:
    HttpError(Status status, const std::string& message) : std::runtime_error(message), status_(status) { }
    Status status() const { return status_; }

private:
    Status status_;
};

}  // namespace nimbrel::http
