/*
 * Defines the categories that the host's log messages are filtered by.
 */
#include "host_logging.h"

namespace nimbrel::host {

Q_LOGGING_CATEGORY(lcHost, "nimbrel.host")
Q_LOGGING_CATEGORY(lcPlatform, "nimbrel.platform")

} // namespace nimbrel::host
