/*
 * Locates the client library beside the running program and opens it in checked steps. The paths
 * build on each other: programDir, then dataDir, then libraryPath. load() repeats the layout
 * check, so it also works without an earlier checkLayout call, and hands out the start function
 * only once the interface versions agree.
 */
#include "app_loader.h"

#include <QtCore/QFile>

#ifdef _WIN32
#include <windows.h>
#endif

namespace nimbrel::host {

namespace fs = std::filesystem;

namespace {
QString pathText(const fs::path& p)
{
    return QString::fromStdString(p.string());
}
} // namespace

fs::path AppLoader::programDir()
{
#ifdef _WIN32
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    return fs::path(std::wstring(buffer, n)).parent_path();
#else
    // The link names the running executable wherever it was started from; if it cannot be read,
    // the current folder stands in.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
#endif
}

fs::path AppLoader::dataDir(const fs::path& programDir)
{
    return programDir / "data";
}

fs::path AppLoader::libraryPath(const fs::path& dataDir)
{
#ifdef _WIN32
    return dataDir / "app.dll";
#else
    return dataDir / "app.so";
#endif
}

QString AppLoader::checkLayout(const fs::path& dataDir)
{
    // With an error code the checks do not throw; a path that cannot be examined counts as not
    // found.
    std::error_code ec;
    if (!fs::is_directory(dataDir, ec))
        return QStringLiteral("data folder not found: %1").arg(pathText(dataDir));
    const fs::path lib = libraryPath(dataDir);
    if (!fs::is_regular_file(lib, ec))
        return QStringLiteral("client library not found: %1").arg(pathText(lib));
    return {};
}

std::optional<AppLoader::Entry> AppLoader::load(const fs::path& dataDir, QString& error)
{
    const QString layoutError = checkLayout(dataDir);
    if (!layoutError.isEmpty()) {
        error = layoutError;
        return std::nullopt;
    }
    auto library = std::make_unique<QLibrary>(pathText(libraryPath(dataDir)));
    // Makes an unresolved symbol fail in load(), where it can be reported, instead of at its first
    // call later.
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) {
        error = QStringLiteral("client library could not be loaded: %1").arg(library->errorString());
        return std::nullopt;
    }
    auto abi = reinterpret_cast<NimbrelAppAbiVersionFn>(library->resolve(NIMBREL_APP_ABI_SYMBOL));
    auto start = reinterpret_cast<NimbrelAppStartFn>(library->resolve(NIMBREL_APP_START_SYMBOL));
    if (!abi || !start) {
        error = QStringLiteral("client library has no entry point: %1").arg(library->fileName());
        return std::nullopt;
    }
    // Checked before start is handed out, because the two sides share the HostContext layout and a
    // mismatch would make the client misread it.
    if (abi() != platform::HostContext::kAbiVersion) {
        error = QStringLiteral("client library does not match this program (interface %1, expected %2)")
                    .arg(abi())
                    .arg(platform::HostContext::kAbiVersion);
        return std::nullopt;
    }
    return Entry {std::move(library), start};
}

} // namespace nimbrel::host
