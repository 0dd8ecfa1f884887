// The two entry points the host resolves after loading the client library.

#include "main.h"
#include "utils/logging.h"

#include <QtCore/QDebug>
#include <QtCore/QStringList>

#include <exception>

using nimbrel::platform::HostContext;

// Gives the host two C-linkage calls: one returns the ABI number compiled into this library, the
// other starts the client. Starting turns the host's context into options, creates the client on
// the host's view and runs it. A missing host or view gives 1, as does a standard exception, which
// is logged here instead of reaching the host. A return of 0 means only that the sequence was set
// going.
extern "C" Q_DECL_EXPORT int nimbrel_app_abi_version()
{
    return HostContext::kAbiVersion;
}

extern "C" Q_DECL_EXPORT int nimbrel_app_start(HostContext* host)
{
    if (!host || !host->view)
        return 1;
    try {
        QStringList arguments;
        arguments.reserve(static_cast<qsizetype>(host->arguments.size()));
        // The length is passed along, so an argument is not cut at an embedded zero byte.
        for (const std::string& a : host->arguments)
            arguments << QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));

        nimbrel::AppMain::Options options;
        options.config = nimbrel::AppConfig::fromProcess(arguments);
        for (const QString& w : options.config.warnings())
            qCDebug(nimbrel::lcApp).noquote() << "[AppConfig]" << w;
        options.version
            = nimbrel::VersionInfo::fromProductVersion(host->version.productName, host->version.productVersion);
        options.dataDir = host->dataDir;
        options.registry = host->registry;
        options.rootReady = host->rootReady;

        // The options are given up here, so nothing below may read them.
        auto* main = new nimbrel::AppMain(host->view, std::move(options)); // owned by the view
        // The sequence runs on; its end is reported through rootReady.
        main->run();
        return 0;
    } catch (const std::exception& e) {
        qCCritical(nimbrel::lcApp).noquote() << "Zelvan Nimbrel Scheduler: the client could not start:" << e.what();
        return 1;
    }
}
