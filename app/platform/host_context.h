#pragma once

#include "platform_registry.h"

#include <QtCore/QString>

#include <functional>
#include <string>
#include <vector>

class QQuickView;

namespace nimbrel::platform {

// The version block of the host program. The product version has the form
// "<version>+<build>"; the client reports the part before "+" as its version.
struct VersionBlock {
    QString productName;
    QString productVersion;
};

// Everything the host hands to the client library when it starts it.
// Plain data and callbacks only: the host loads the client library at run
// time and links none of its code.
struct HostContext {
    // Bumped whenever this structure, the entry point or a facility
    // interface (app/platform/*.h) changes shape: the host refuses a client
    // built against another one instead of calling through a stale table.
    // 2: desktop alerts with actions.
    static constexpr int kAbiVersion = 2;

    // The one top-level window. Hidden until the client reports its root ready.
    QQuickView* view = nullptr;
    // Native facilities, filled by the host in facility order.
    const PlatformRegistry* registry = nullptr;
    // Command-line arguments without the program name, as UTF-8.
    std::vector<std::string> arguments;
    // The "data" folder: the client library and its assets.
    QString dataDir;
    VersionBlock version;
    // Called once: true when the root is in place and the first frame can be
    // drawn; false with a one-line reason when the client could not start.
    std::function<void(bool ok, const QString& error)> rootReady;
};

} // namespace nimbrel::platform

extern "C" {
// Entry points the host resolves in the client library.
using NimbrelAppAbiVersionFn = int (*)();
using NimbrelAppStartFn = int (*)(nimbrel::platform::HostContext*);
}

#define NIMBREL_APP_ABI_SYMBOL "nimbrel_app_abi_version"
#define NIMBREL_APP_START_SYMBOL "nimbrel_app_start"
