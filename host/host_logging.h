#pragma once

#include <QtCore/QLoggingCategory>

// The host program's logging categories (the client library has its own).
namespace nimbrel::host {

Q_DECLARE_LOGGING_CATEGORY(lcHost) // nimbrel.host: start, window, single instance
Q_DECLARE_LOGGING_CATEGORY(lcPlatform) // nimbrel.platform: the native facilities

} // namespace nimbrel::host
