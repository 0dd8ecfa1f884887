#pragma once

#include <functional>

namespace nimbrel::host {

// Turns a polite request to end (SIGTERM, SIGINT, SIGHUP on Linux; console
// close on Windows) into a call on the event loop, so the program closes its
// window and ends normally instead of being cut off.
void onTerminationRequest(std::function<void()> handler);

} // namespace nimbrel::host
