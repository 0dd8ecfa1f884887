#pragma once

#include "support/http_client.h"

#include <boost/json/value.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nimbrel::test {

// A synchronous WebSocket client (Beast) for the /ws channel.
class WsClient {
public:
    // Connects and completes the handshake; throws when the server refuses.
    // subprotocols: the Sec-WebSocket-Protocol value to offer, empty for none.
    explicit WsClient(std::uint16_t port, const std::string& target = "/ws", const std::string& subprotocols = {},
                      const Headers& headers = {});
    ~WsClient();

    // The upgrade response the server gave.
    const Reply& handshake_reply() const;

    void send_text(std::string_view text);
    void send_binary(std::string_view bytes);
    std::string read_text();
    // Reads messages until one with this "type" arrives and returns it.
    boost::json::value read_until_type(std::string_view type);
    void close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Tries the upgrade and returns the server's answer (101, or a refusal with
// its JSON body).
Reply ws_upgrade_reply(std::uint16_t port, const std::string& target, const Headers& headers = {});

}  // namespace nimbrel::test
