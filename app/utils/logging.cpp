/*
 * Defines the client's logging categories, once each, so that all code including the header logs
 * through the same objects.
 */
#include "logging.h"

namespace nimbrel {

Q_LOGGING_CATEGORY(lcApp, "nimbrel.app")
Q_LOGGING_CATEGORY(lcApi, "nimbrel.api")
Q_LOGGING_CATEGORY(lcAuth, "nimbrel.auth")
Q_LOGGING_CATEGORY(lcRealtime, "nimbrel.realtime")
Q_LOGGING_CATEGORY(lcNotifications, "nimbrel.notifications")
Q_LOGGING_CATEGORY(lcUi, "nimbrel.ui")
Q_LOGGING_CATEGORY(lcFiles, "nimbrel.files")

} // namespace nimbrel
