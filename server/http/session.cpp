/*
 * Serves one client connection from accept to close, as a coroutine that loops over its requests.
 * A request's headers are read first; the matched route then decides whether the body is streamed
 * into a sink or read whole, while "/ws" upgrades leave the loop for a WebSocket connection. A
 * handler's result or a refusal becomes a Response that one function writes and logs. One read
 * buffer lasts for the whole connection, so bytes read past a message serve the next one. The bool
 * results tell the loop whether another request may follow.
 */
#include "http/session.h"

#include "http/body_sink.h"
#include "http/completion.h"
#include "http/request_context.h"
#include "http/request_log.h"
#include "http/response.h"
#include "realtime/hub.h"
#include "realtime/ws_connection.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>

#include <unistd.h>

#include <algorithm>
#include <array>

namespace nimbrel::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using Clock = std::chrono::steady_clock;

namespace {

// After refusing a request we read (and drop) what the client still sends for
// a moment, so that closing does not reset the connection before the client
// has read the answer.
constexpr std::chrono::milliseconds drain_time{1000};
// Bounds the drain by volume as drain_time bounds it by time; whichever is reached first ends it.
constexpr std::size_t drain_bytes = 4 * 1024 * 1024;

using Parser = bhttp::request_parser<bhttp::string_body>;

std::chrono::microseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
}

// Ends the sending side first, so the client sees the end of the answer, then reads until the
// client closes, an error occurs or a bound is reached. If the shutdown itself fails, ec is set,
// the loop is skipped and the socket is closed at once.
asio::awaitable<void> close_gracefully(beast::tcp_stream& stream) {
    boost::system::error_code ec;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    // Set once, before the loop: all the reads share a single deadline, so a client that keeps
    // trickling data cannot prolong it.
    stream.expires_after(drain_time);
    std::array<char, 16384> sink;
    std::size_t drained = 0;
    while (!ec && drained < drain_bytes) {
        auto read = stream.async_read_some(asio::buffer(sink), tuple_token);
        auto [read_error, n] = co_await std::move(read);
        ec = read_error;
        drained += n;
    }
    stream.close();
}

// Writes a file_response: its headers, then the file from disk in pieces.
// Returns false when the connection must end.
asio::awaitable<bool> send_file(beast::tcp_stream& stream, const Request& request, Response response,
                                const ServerContext& context, Clock::time_point started) {
    // The handler passes the path in a header field. It is copied before the erase, because the
    // field's value is a view into the response, and the erase keeps the server's path out of what
    // the client receives.
    const std::string path(response[internal_file_field]);
    response.erase(internal_file_field);
    bhttp::file_body::value_type file;
    beast::error_code open_error;
    file.open(path.c_str(), beast::file_mode::scan, open_error);
    // Whatever the reason for the failed open, the client gets a 404. It takes over the keep-alive
    // setting of the response it replaces, so a missing file alone does not end the connection.
    if (open_error) {
        Response missing = error_response(Status::not_found, "This file does not exist.");
        missing.keep_alive(response.keep_alive());
        finish_response(missing, request);
        log_request(bhttp::to_string(request.method()), request.target(), missing.result_int(), since(started));
        stream.expires_after(context.config.body_timeout);
        auto write = bhttp::async_write(stream, missing, tuple_token);
        auto [ec, n] = co_await std::move(write);
        co_return !ec && missing.keep_alive();
    }
    // Taken now, because the file is moved into the outgoing message further down.
    const std::uint64_t size = file.size();
    finish_response(response, request);  // headers; the body is the file
    log_request(bhttp::to_string(request.method()), request.target(), response.result_int(), since(started));
    stream.expires_after(context.config.body_timeout);
    // HEAD gets the length the file would have, but no body. The message type has an empty body,
    // so the length has to be set by hand.
    if (request.method() == Verb::head) {
        bhttp::response<bhttp::empty_body> head{std::move(response.base())};
        head.content_length(size);
        auto write = bhttp::async_write(stream, head, tuple_token);
        auto [ec, n] = co_await std::move(write);
        co_return !ec && head.keep_alive();
    }
    bhttp::response<bhttp::file_body> out{std::move(response.base()), std::move(file)};
    out.content_length(size);
    // The time limit is for each piece written, not for the whole file.
    bhttp::response_serializer<bhttp::file_body> serializer{out};
    beast::error_code ec;
    while (!ec && !serializer.is_done()) {
        stream.expires_after(context.config.body_timeout);
        auto write = bhttp::async_write_some(stream, serializer, tuple_token);
        auto [write_error, n] = co_await std::move(write);
        ec = write_error;
    }
    co_return !ec && out.keep_alive();
}

// Writes the response and logs the request. Returns false when the
// connection must end.
asio::awaitable<bool> respond(beast::tcp_stream& stream, const Request& request, Response response, const ServerContext& context,
                              Clock::time_point started) {
    // A file response is recognised by its internal field alone. It must be caught here, before
    // finish_response, since send_file has to remove the field and take the length from the file.
    if (response.find(internal_file_field) != response.end()) {
        auto send = send_file(stream, request, std::move(response), context, started);
        co_return co_await std::move(send);
    }
    finish_response(response, request);
    log_request(bhttp::to_string(request.method()), request.target(), response.result_int(), since(started));
    stream.expires_after(context.config.body_timeout);
    auto write = bhttp::async_write(stream, response, tuple_token);
    auto [ec, n] = co_await std::move(write);
    // False both for a failed write and for a response that does not allow keep-alive; callers
    // treat the two alike.
    co_return !ec && response.keep_alive();
}

// Answers with an error and ends the connection. (Coroutine parameters are
// taken by value where a caller may pass a temporary.)
asio::awaitable<void> refuse(beast::tcp_stream& stream, const Request& request, Status status, std::string message,
                             const ServerContext& context, Clock::time_point started) {
    Response response = error_response(status, message);
    // With keep-alive off the result of respond can only be false, so it is ignored below and the
    // connection is closed in either case.
    response.keep_alive(false);
    auto write = respond(stream, request, std::move(response), context, started);
    co_await std::move(write);
    auto close = close_gracefully(stream);
    co_await std::move(close);
}

std::string too_large_message(std::size_t limit) {
    return "The request body is too large (the limit is " + std::to_string(limit) + " bytes).";
}

// Turns a routing result into a Response. Exceptions from the handler end here, so the caller has
// an answer to write in those cases too. The request, and the target text that url views, must
// stay alive until this coroutine finishes.
asio::awaitable<Response> dispatch(const ServerContext& context, const Request& request, Router::Match match,
                                   boost::urls::url_view url, std::string client_address, BodySink* sink = nullptr) {
    if (match.kind == Router::Match::Kind::not_found)
        co_return error_response(Status::not_found, "Not found: " + std::string(url.encoded_path()));
    // The permitted methods go into the Allow header, which HTTP requires with a 405, and into the
    // message for people.
    if (match.kind == Router::Match::Kind::method_not_allowed) {
        Response response = error_response(Status::method_not_allowed,
                                           "The method " + std::string(request.method_string()) + " is not allowed here; use "
                                               + match.allow + ".");
        response.set(Field::allow, match.allow);
        co_return response;
    }
    RequestContext request_context{request, std::move(match.params), url, context.db, std::move(client_address)};
    request_context.body_sink = sink;
    // Still valid after match.params was moved away: the route belongs to the Router, and match
    // only points to it.
    const Route& route = *match.route;
    std::string failure;
    try {
        // Inside the try block, so that an HttpError thrown by the check is answered in the same
        // way as one from the handler.
        if (route.options.body == BodyType::json) require_json_type(request);
        if (route.async_handler) {
            auto op = route.async_handler(request_context);
            co_return co_await std::move(op);
        }
        co_return route.handler(request_context);
    } catch (const HttpError& e) {
        co_return error_response(e.status(), e.what());
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    // Reached only from the last two catch clauses. The exception text goes to the log, while the
    // client gets a fixed sentence without internal details.
    log_line("handler " + std::string(bhttp::to_string(route.method)) + " " + route.pattern
             + " failed: " + printable(failure, 500));
    co_return error_response(Status::internal_server_error, "Something went wrong on the server. Please try again later.");
}

// All errors of Beast's HTTP category share one category object, so any member, here bad_target,
// serves to obtain it. The two exclusions mean that the peer stopped sending, not that it sent
// something malformed. header_limit, body_limit and need_buffer belong to the same category and
// give true, so callers must deal with those before they ask here.
bool is_http_parse_error(const boost::system::error_code& ec) {
    return ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category() && ec != bhttp::error::end_of_stream
        && ec != bhttp::error::partial_message;
}

// The most of a refused upload that is read and dropped after the answer.
constexpr std::uint64_t refused_upload_drain = 256ull * 1024 * 1024;

// Answers with an error, then reads up to the declared length of the body
// (what is already in `buffer` counts) and drops it, and closes.
asio::awaitable<void> refuse_and_drain(beast::tcp_stream& stream, beast::flat_buffer& buffer, const Request& request,
                                       HttpError error, std::uint64_t declared, const ServerContext& context,
                                       Clock::time_point started) {
    Response response = error_response(error.status(), error.what());
    response.keep_alive(false);
    auto write = respond(stream, request, std::move(response), context, started);
    co_await std::move(write);
    // Counts what is still to come from the network. With 10,000 bytes declared and 3,000 already
    // in the buffer, 7,000 are left. The inner min keeps the unsigned value from wrapping below
    // zero when the buffer holds more than the body.
    std::uint64_t left = std::min(declared, refused_upload_drain);
    left -= std::min<std::uint64_t>(left, buffer.size());
    buffer.consume(buffer.size());
    std::array<char, 16384> sink;
    while (left > 0) {
        // Renewed for each read, unlike in close_gracefully: a large upload may take long as long
        // as data keeps arriving.
        stream.expires_after(context.config.body_timeout);
        auto read = stream.async_read_some(asio::buffer(sink.data(), std::min<std::uint64_t>(left, sink.size())), tuple_token);
        auto [ec, n] = co_await std::move(read);
        if (ec) break;
        left -= n;
    }
    auto close = close_gracefully(stream);
    co_await std::move(close);
}

// Reads the body of a route with a body sink through one small buffer and
// feeds it to the sink, then runs the handler. Returns false when the
// connection must end.
asio::awaitable<bool> stream_body(beast::tcp_stream& stream, beast::flat_buffer& buffer, Parser& header_parser,
                                  const ServerContext& context, Router::Match match, boost::urls::url_view url,
                                  std::string client_address, std::size_t limit, Clock::time_point started) {
    const Route& route = *match.route;
    std::unique_ptr<BodySink> sink;
    std::optional<HttpError> early;
    try {
        // The parameters are copied, not moved, because dispatch needs them after the body is in.
        // headers_only ends with this try block, so a sink must not keep a reference to it.
        RequestContext headers_only{header_parser.get(), match.params, url, context.db, client_address};
        sink = route.options.body_sink(headers_only);
    } catch (const HttpError& e) {
        early = e;
    }
    const auto declared = header_parser.content_length();
    // The parser had no body limit when it read the headers, so the declared length has to be
    // compared here. A chunked body declares none and is caught by the parser's limit during
    // reading.
    if (!early && declared && *declared > limit) early = HttpError(Status::payload_too_large, too_large_message(limit));
    // A client that sent "Expect: 100-continue" waits for permission before sending its body, so
    // there is no upload to read off. It gets the plain refusal below, as do refusals with another
    // status.
    if (early && early->status() == Status::payload_too_large && declared && !header_parser.is_done()
        && !beast::iequals(header_parser.get()[Field::expect], "100-continue")) {
        // A client that sends a large file without asking first is still
        // sending it: read it to its end (dropped, within a bound) so that it
        // gets to read the answer instead of a reset connection.
        auto refusal = refuse_and_drain(stream, buffer, header_parser.get(), *early, *declared, context, started);
        co_await std::move(refusal);
        co_return false;
    }
    if (early) {
        auto refusal = refuse(stream, header_parser.get(), early->status(), early->what(), context, started);
        co_await std::move(refusal);
        co_return false;
    }
    // Sent only once the factory and the length check have accepted the headers, so a refused
    // client that waits for it need not send its body. A request without a body is already done
    // and needs no go-ahead.
    if (!header_parser.is_done() && beast::iequals(header_parser.get()[Field::expect], "100-continue")) {
        bhttp::response<bhttp::empty_body> go_on{Status::continue_, header_parser.get().version()};
        stream.expires_after(context.config.body_timeout);
        auto write = bhttp::async_write(stream, go_on, tuple_token);
        auto [ec, n] = co_await std::move(write);
        if (ec) co_return false;
    }

    // Beast allows this change of body type only while no body has been parsed, which holds
    // because only the headers were read so far. header_parser is moved from here on; the headers
    // are now in parser.
    bhttp::request_parser<bhttp::buffer_body> parser{std::move(header_parser)};
    parser.body_limit(limit);
    constexpr std::size_t chunk_size = std::size_t{64} * 1024;
    std::unique_ptr<char[]> chunk(new char[chunk_size]);
    std::optional<HttpError> refusal;
    while (!parser.is_done()) {
        // The parser advances data and lowers size as it fills the chunk, so both must be set
        // again before each read.
        parser.get().body().data = chunk.get();
        parser.get().body().size = chunk_size;
        stream.expires_after(context.config.body_timeout);
        auto read = bhttp::async_read_some(stream, buffer, parser, tuple_token);
        auto [ec, n] = co_await std::move(read);
        // need_buffer only says that the chunk is full. It must be cleared before the error
        // checks, or a normal large body would be refused as malformed.
        if (ec == bhttp::error::need_buffer) ec = {};
        // size now holds the unused room: if 1,536 of the 65,536 bytes are left over, 64,000 were
        // received.
        const std::size_t got = chunk_size - parser.get().body().size;
        // refuse takes a Request, whose body type differs from this parser's message, so the
        // headers are copied into one. The copy is made only when there is an error to report.
        Request head;
        if (ec) head.base() = parser.get().base();
        // Must come before the parse error check, which would also match body_limit and answer 400
        // instead of 413.
        if (ec == bhttp::error::body_limit) {
            sink.reset();
            auto answer = refuse(stream, head, Status::payload_too_large, too_large_message(limit), context, started);
            co_await std::move(answer);
            co_return false;
        }
        if (is_http_parse_error(ec)) {
            sink.reset();
            auto answer = refuse(stream, head, Status::bad_request, "The request body is malformed.", context, started);
            co_await std::move(answer);
            co_return false;
        }
        // The client left or was too slow, so no answer is attempted. The sink is destroyed on
        // return without finish having been called.
        if (ec) {
            log_line("connection closed while reading the body of " + std::string(bhttp::to_string(head.method())) + " "
                     + redact_target(head.target()) + ": " + ec.message());
            co_return false;
        }
        // Once the sink has refused, reading goes on without it, so that the next request on this
        // connection starts at the right byte. A read can also yield no body bytes, for instance
        // when it only took in chunk framing.
        if (refusal || got == 0) continue;
        try {
            sink->write(std::string_view(chunk.get(), got));
        } catch (const HttpError& e) {
            refusal = e;  // the rest of the body is read and dropped
        } catch (const std::exception& e) {
            log_line("streamed body of " + route.pattern + " failed: " + printable(e.what(), 500));
            refusal = HttpError(Status::internal_server_error, "Something went wrong on the server. Please try again later.");
        }
    }
    // finish runs only if each write succeeded and the whole body arrived. It can still refuse,
    // and then the handler is not run.
    if (!refusal) {
        try {
            sink->finish();
        } catch (const HttpError& e) {
            refusal = e;
        } catch (const std::exception& e) {
            log_line("streamed body of " + route.pattern + " failed: " + printable(e.what(), 500));
            refusal = HttpError(Status::internal_server_error, "Something went wrong on the server. Please try again later.");
        }
    }
    // Has the headers but an empty body: the handler finds the content in the sink.
    Request request{std::move(parser.get().base())};
    Response response;
    if (refusal) {
        sink.reset();
        response = error_response(refusal->status(), refusal->what());
    } else {
        // The handler gets a plain pointer; the sink stays owned here and so outlives the handler.
        auto handle = dispatch(context, request, std::move(match), url, std::move(client_address), sink.get());
        response = co_await std::move(handle);
    }
    // Released before the response is written, so that a slow reader does not keep the sink's
    // resources in use.
    sink.reset();
    auto write = respond(stream, request, std::move(response), context, started);
    if (co_await std::move(write)) co_return true;
    auto close = close_gracefully(stream);
    co_await std::move(close);
    co_return false;
}

// The client offers subprotocols as a comma-separated list; we speak only
// "websocket".
std::string chosen_subprotocol(const Request& request) {
    std::string_view offered = request[Field::sec_websocket_protocol];
    while (!offered.empty()) {
        // Takes one item per round. For "chat, websocket" the first is "chat"; the second is "
        // websocket", which matches once the space is trimmed. After the last item offered becomes
        // empty and ends the loop.
        auto comma = offered.find(',');
        std::string_view item = offered.substr(0, comma);
        offered = comma == std::string_view::npos ? std::string_view() : offered.substr(comma + 1);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (item == "websocket") return std::string(item);
    }
    return {};
}

// What the handshake would refuse, checked here so that the refusal is JSON
// like every other error. Empty when the upgrade request is well formed.
std::string upgrade_problem(const Request& request) {
    // Beast writes HTTP/1.1 as 11. Connection may be a list such as "keep-alive, Upgrade", so it
    // is searched token by token, ignoring case.
    if (request.method() != Verb::get || request.version() != 11
        || !bhttp::token_list(request[Field::connection]).exists("upgrade"))
        return "A WebSocket upgrade must be an HTTP/1.1 GET request with Connection: Upgrade.";
    // The key is 16 bytes in base64, which makes 24 characters; the length is what is tested here.
    if (request[Field::sec_websocket_key].size() != 24) return "The Sec-WebSocket-Key header is missing or invalid.";
    if (request[Field::sec_websocket_version] != "13") return "Only WebSocket version 13 is supported.";
    return {};
}

// Holds the connection by shared_ptr in its own frame. The session has ended by then, so this
// keeps the object alive until run returns.
asio::awaitable<void> serve_websocket(std::shared_ptr<realtime::WsConnection> connection, Request upgrade,
                                      std::string subprotocol, std::chrono::milliseconds idle_timeout) {
    auto run = connection->run(std::move(upgrade), std::move(subprotocol), idle_timeout);
    co_await std::move(run);
}

// The upgraded socket, moved onto the hub's home context when it is on
// another one (see Hub::set_home).
beast::tcp_stream onto_home(beast::tcp_stream stream, const realtime::Hub& hub) {
    const auto& home = hub.home();
    // Without a home context, or when the stream is already on it, nothing needs to move.
    if (!home || stream.get_executor() == asio::any_io_executor(*home)) return stream;
    auto& socket = stream.socket();
    boost::system::error_code ec;
    // Must be read before the release: afterwards the old socket no longer has a descriptor to
    // ask, and assign needs the protocol.
    const auto protocol = socket.local_endpoint(ec).protocol();
    if (ec) return stream;  // gone already: it ends where it is
    // A socket cannot change its executor, so its descriptor is detached and given to a new socket
    // on the home context.
    const auto handle = socket.release(ec);
    if (ec) return stream;
    asio::ip::tcp::socket moved(*home);
    moved.assign(protocol, handle, ec);
    // The descriptor belongs to no socket at this point, so it must be closed by hand or it would
    // leak. The stream returned is then without a connection.
    if (ec) {
        ::close(handle);
        return stream;
    }
    return beast::tcp_stream(std::move(moved));
}

asio::awaitable<void> upgrade_to_websocket(beast::tcp_stream& stream, Request request, const ServerContext& context,
                                           Clock::time_point started) {
    if (std::string problem = upgrade_problem(request); !problem.empty()) {
        auto refusal = refuse(stream, request, Status::bad_request, std::move(problem), context, started);
        co_await std::move(refusal);
        co_return;
    }
    // Asked only after the request's form has been checked, and before the socket is handed over,
    // while a refusal can still be written as a normal HTTP response.
    realtime::UpgradeDecision decision = context.hub.authenticate(request);
    if (!decision.accept) {
        auto refusal = refuse(stream, request, decision.status, decision.message, context, started);
        co_await std::move(refusal);
        co_return;
    }
    log_request(bhttp::to_string(request.method()), request.target(), 101, since(started));
    // The caller's stream is moved from here on, so the session must return without using it
    // again.
    auto connection
        = std::make_shared<realtime::WsConnection>(onto_home(std::move(stream), context.hub), context.hub, decision.peer());
    std::string subprotocol = chosen_subprotocol(request);
    // The socket's life goes on on its own thread; this session ends here.
    auto executor = connection->executor();
    // The connection is moved into the coroutine, which is why its executor was fetched
    // beforehand.
    auto live = serve_websocket(std::move(connection), std::move(request), std::move(subprotocol), context.config.idle_timeout);
    asio::co_spawn(executor, std::move(live), asio::detached);
}

// The peer's address as text; an IPv4 peer of an IPv6 socket reads as IPv4.
std::string peer_address(beast::tcp_stream& stream) {
    boost::system::error_code ec;
    const auto endpoint = stream.socket().remote_endpoint(ec);
    // The client may already have gone. The address is then empty, and the session finds out at
    // its first read.
    if (ec) return {};
    auto address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address.to_string();
}

}  // namespace

// Owns the stream, so returning at any point closes the connection unless an upgrade has taken the
// socket. context is held by reference across every wait and must outlive the session.
asio::awaitable<void> run_session(beast::tcp_stream stream, const ServerContext& context) {
    const config::Config& config = context.config;
    beast::flat_buffer buffer;
    bool first_request = true;
    const std::string client_address = peer_address(stream);
    try {
        for (;;) {
            // A Beast parser handles a single message, so each request gets a new one; only the
            // buffer carries over.
            Parser parser;
            parser.header_limit(static_cast<std::uint32_t>(config.max_header_bytes));
            // The limit depends on the route, known once the headers are in.
            parser.body_limit(boost::none);

            // Bytes of a further request may already be in the buffer, and waiting for more could
            // then stall. The first request skips this wait and has the header time limit from the
            // start.
            if (!first_request && buffer.size() == 0) {
                // An idle keep-alive connection: wait for the next request's first bytes.
                stream.expires_after(config.idle_timeout);
                auto wait = stream.async_read_some(buffer.prepare(4096), tuple_token);
                auto [ec, n] = co_await std::move(wait);
                if (ec) co_return;
                buffer.commit(n);
            }
            first_request = false;

            stream.expires_after(config.header_timeout);
            auto read_header = bhttp::async_read_header(stream, buffer, parser, tuple_token);
            auto [header_error, header_bytes] = co_await std::move(read_header);
            // Taken after the headers are in, so logged durations leave out the idle wait and the
            // time the client took to send them.
            const auto started = Clock::now();
            // Tested before the general parse error check, which would also match it and answer
            // 400 instead of 431.
            if (header_error == bhttp::error::header_limit) {
                auto refusal = refuse(stream, parser.get(), Status::request_header_fields_too_large,
                                      "The request headers are too large.", context, started);
                co_await std::move(refusal);
                co_return;
            }
            if (is_http_parse_error(header_error)) {
                auto refusal = refuse(stream, parser.get(), Status::bad_request, "The request is malformed.", context, started);
                co_await std::move(refusal);
                co_return;
            }
            if (header_error) co_return;  // time-out, or the client left

            Request& request = parser.get();
            // Accepts a path with an optional query; a full URL or "*" as target is refused. The
            // result is a view into the request's target, so the parser must stay in place while
            // it is used.
            auto url = boost::urls::parse_origin_form(request.target());
            if (!url) {
                auto refusal = refuse(stream, request, Status::bad_request, "The request target is not valid.", context, started);
                co_await std::move(refusal);
                co_return;
            }

            // Handled ahead of the router. A request for "/ws" without the Upgrade header goes on
            // as an ordinary one.
            if (url->encoded_path() == "/ws" && beast::iequals(request[Field::upgrade], "websocket")) {
                auto upgrade = upgrade_to_websocket(stream, parser.release(), context, started);
                co_await std::move(upgrade);
                co_return;
            }

            Router::Match match = context.router.match(request.method(), url->encoded_path());
            // Without a route the general limit applies. The body is still read in that case, and
            // dispatch answers 404 or 405 afterwards, which leaves the connection usable for the
            // next request.
            const std::size_t limit
                = match.route && match.route->options.body_limit ? *match.route->options.body_limit : config.max_body_bytes;
            if (match.route && match.route->options.body_sink) {
                auto streamed
                    = stream_body(stream, buffer, parser, context, std::move(match), *url, client_address, limit, started);
                // stream_body has written the answer itself, so on true the loop goes straight to
                // the next request.
                if (co_await std::move(streamed)) continue;
                co_return;  // closed already
            }
            // Checked before any go-ahead, so a body declared as too large is refused without
            // being read into memory.
            if (auto length = parser.content_length(); length && *length > limit) {
                auto refusal = refuse(stream, request, Status::payload_too_large, too_large_message(limit), context, started);
                co_await std::move(refusal);
                co_return;
            }
            // Still needed after the check above: a chunked body has no declared length, and the
            // parser stops it once it passes the limit.
            parser.body_limit(limit);

            if (!parser.is_done()) {
                if (beast::iequals(request[Field::expect], "100-continue")) {
                    bhttp::response<bhttp::empty_body> go_on{Status::continue_, request.version()};
                    stream.expires_after(config.body_timeout);
                    auto write = bhttp::async_write(stream, go_on, tuple_token);
                    auto [ec, n] = co_await std::move(write);
                    if (ec) co_return;
                }
                stream.expires_after(config.body_timeout);
                auto read_body = bhttp::async_read(stream, buffer, parser, tuple_token);
                auto [body_error, body_bytes] = co_await std::move(read_body);
                if (body_error == bhttp::error::body_limit) {
                    auto refusal = refuse(stream, request, Status::payload_too_large, too_large_message(limit), context, started);
                    co_await std::move(refusal);
                    co_return;
                }
                if (is_http_parse_error(body_error)) {
                    auto refusal
                        = refuse(stream, request, Status::bad_request, "The request body is malformed.", context, started);
                    co_await std::move(refusal);
                    co_return;
                }
                if (body_error) {
                    log_line("connection closed while reading the body of " + std::string(bhttp::to_string(request.method()))
                             + " " + redact_target(request.target()) + ": " + body_error.message());
                    co_return;
                }
            }

            auto handle = dispatch(context, request, std::move(match), *url, client_address);
            Response response = co_await std::move(handle);
            auto write = respond(stream, request, std::move(response), context, started);
            const bool keep_going = co_await std::move(write);
            // Either the write failed or the response ends the connection; closing gracefully
            // suits both.
            if (!keep_going) {
                auto close = close_gracefully(stream);
                co_await std::move(close);
                co_return;
            }
        }
    } catch (const std::exception& e) {
        // Failures outside the handlers end here, so they cost this connection and not the server.
        // The stream is closed as the coroutine ends.
        log_line(std::string("connection failed: ") + e.what());
    }
}

}  // namespace nimbrel::http
