#pragma once

#include <QtCore/QLoggingCategory>

// One logging category per area of the client. Each line still starts with
// the bracketed name of the service or screen that writes it; the category
// lets a developer quiet or select an area, e.g.
//   QT_LOGGING_RULES="nimbrel.api.debug=false;nimbrel.auth.debug=true"
namespace nimbrel {

Q_DECLARE_LOGGING_CATEGORY(lcApp) // nimbrel.app: start-up, settings, the root
Q_DECLARE_LOGGING_CATEGORY(lcApi) // nimbrel.api: server requests
Q_DECLARE_LOGGING_CATEGORY(lcAuth) // nimbrel.auth: session, stored credentials, biometrics
Q_DECLARE_LOGGING_CATEGORY(lcRealtime) // nimbrel.realtime: the live channels
Q_DECLARE_LOGGING_CATEGORY(lcNotifications) // nimbrel.notifications: the hub and desktop alerts
Q_DECLARE_LOGGING_CATEGORY(lcUi) // nimbrel.ui: screens, theme and shared parts
Q_DECLARE_LOGGING_CATEGORY(lcFiles) // nimbrel.files: documents, downloads, device details

} // namespace nimbrel
