#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace nimbrel::http {

// The completion token of the server's socket and timer operations: awaited,
// an operation gives back its error code (and result) as a tuple instead of
// throwing, so a closed connection is an ordinary outcome.
inline constexpr auto tuple_token = boost::asio::as_tuple(boost::asio::use_awaitable);

}  // namespace nimbrel::http
