#pragma once

#include <string_view>

namespace nimbrel::http {

// Takes a request body piece by piece as it arrives, for routes whose bodies
// are too large to hold in memory (file uploads). The session reads the body
// through a small buffer of its own and hands every piece over.
//
// write() and finish() throw HttpError to refuse the request: the session then
// stops feeding the sink, reads the rest of the body to its end (up to the
// route's limit) and answers with that error, so the client sees the answer
// instead of a reset connection.
class BodySink {
public:
    virtual ~BodySink() = default;
    virtual void write(std::string_view piece) = 0;
    // The whole body has arrived.
    virtual void finish() = 0;
};

}  // namespace nimbrel::http
