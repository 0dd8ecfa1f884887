#include "data_transfer_share.h"

#include "host_logging.h"

#include <QtCore/QDebug>

#ifndef Q_OS_WIN
#error "The Windows share UI is built on Windows only"
#endif

namespace nimbrel::host {

// STUB: see the header. Nothing is shown and the request is refused.
bool DataTransferShare::shareText(const QString& subject, const QString& text)
{
    Q_UNUSED(subject)
    Q_UNUSED(text)
    qCDebug(lcPlatform).noquote() << "[DataTransferShare] The Windows share UI is not available yet";
    return false;
}

} // namespace nimbrel::host
