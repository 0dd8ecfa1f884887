#pragma once

#include "scripted_http_server.h"
#include "services/api_service.h"
#include "services/preference_store.h"
#include "services/token_storage.h"

#include <QtCore/QTemporaryDir>

namespace nimbrel::test {

// An ApiService wired to a scripted loopback server, with its stores in a
// temporary folder (the preference store stands in for the secure one).
struct ScriptedClient {
    QTemporaryDir dir;
    PreferenceStore prefs {dir.filePath(QStringLiteral("prefs.ini"))};
    TokenStorage tokens {nullptr, &prefs};
    ScriptedHttpServer server;
    ApiService api {server.baseUrl(), &tokens};
};

} // namespace nimbrel::test
