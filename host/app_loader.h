#pragma once

#include "platform/host_context.h"

#include <QtCore/QLibrary>
#include <QtCore/QString>

#include <filesystem>
#include <memory>
#include <optional>

namespace nimbrel::host {

// Finds the "data" folder next to the program and loads the client library
// from it. Every failure comes back as one line for the user.
class AppLoader {
public:
    struct Entry {
        // Stays loaded when this goes: QLibrary unloads only when asked to.
        std::unique_ptr<QLibrary> library;
        NimbrelAppStartFn start = nullptr;
    };

    // The folder that holds the running program.
    static std::filesystem::path programDir();
    static std::filesystem::path dataDir(const std::filesystem::path& programDir);
    static std::filesystem::path libraryPath(const std::filesystem::path& dataDir);

    // Checks that the data folder and the library exist; an empty result means fine.
    static QString checkLayout(const std::filesystem::path& dataDir);
    // Loads the library and resolves its entry points; on failure `error` says why.
    static std::optional<Entry> load(const std::filesystem::path& dataDir, QString& error);
};

} // namespace nimbrel::host
