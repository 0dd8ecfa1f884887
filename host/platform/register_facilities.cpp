/*
 * Fills the registry with the host's facilities and logs the result. The build target picks the
 * implementation wherever Windows and Linux differ; the shared ones are added for both. A facility
 * that is reserved gets an entry without an implementation. Objects are handed over as unique_ptr,
 * so the registry owns them from then on.
 */
#include "register_facilities.h"

#include "host_logging.h"
#include "platform/common/keychain_secure_store.h"
#include "platform/common/qt_facilities.h"
#ifdef Q_OS_WIN
#include "platform/windows/data_transfer_share.h"
#include "platform/windows/hello_local_authentication.h"
#include "platform/windows/toast_notifications.h"
#include "platform/windows/windows_document_printer.h"
#else
#include "platform/linux/client_share_sheet.h"
#include "platform/linux/cups_document_printer.h"
#include "platform/linux/fprintd_local_authentication.h"
#include "platform/linux/freedesktop_notifications.h"
#include "platform/linux/linux_permissions.h"
#endif

#include <QtCore/QDebug>

namespace nimbrel::host {

using platform::Facility;

void registerFacilities(platform::PlatformRegistry& registry, QWindow* window)
{
    registry.reserve(Facility::AudioPlayback);
    registry.reserve(Facility::EmojiPicker);
    registry.reserve(Facility::FileSelection);
    registry.reserve(Facility::MessagingCore);
    registry.add(std::make_unique<KeychainSecureStore>());
#ifdef Q_OS_WIN
    // A facility with a platform split needs a line in both branches, or it is absent from one
    // build. Some Windows classes take the window where their Linux counterparts need none.
    registry.add(std::make_unique<HelloLocalAuthentication>(window));
#else
    registry.add(std::make_unique<FprintdLocalAuthentication>());
#endif
#ifdef Q_OS_WIN
    registry.add(std::make_unique<ToastNotifications>());
    registry.add(std::make_unique<WindowsPermissions>());
#else
    // Construction alone does not make it usable: show() returns false until initialize() has
    // succeeded.
    registry.add(std::make_unique<FreedesktopNotifications>());
    // The defaults apply here, so the session bus is used and the sandbox check runs once, at this
    // moment.
    registry.add(std::make_unique<LinuxPermissions>());
#endif
#ifdef Q_OS_WIN
    registry.add(std::make_unique<WindowsDocumentPrinter>(window));
#else
    registry.add(std::make_unique<CupsDocumentPrinter>());
#endif
    registry.reserve(Facility::AudioRecording);
    registry.reserve(Facility::AnimationRuntime);
    registry.add(std::make_unique<QtScreenInfo>(window));
#ifdef Q_OS_WIN
    registry.add(std::make_unique<DataTransferShare>());
#else
    registry.add(std::make_unique<ClientShareSheet>());
#endif
    registry.reserve(Facility::PdfViewing);
    registry.add(std::make_unique<DesktopUrlOpener>());
    registry.add(std::make_unique<QtWindowManager>(window));

    QStringList summary;
    // Reserved entries hold a null implementation, so the pointer is tested before its name is
    // asked for. The permissions entry on Linux, for example, ends in " (Linux desktop)", a
    // reserved one in " (reserved)".
    for (const auto& slot : registry.entries())
        summary << platform::facilityName(slot.facility)
                + (slot.implementation
                        ? QStringLiteral(" (") + slot.implementation->implementationName() + QLatin1Char(')')
                        : QStringLiteral(" (reserved)"));
    qCDebug(lcPlatform).noquote() << "[Host] Facilities:" << summary.join(QStringLiteral(", "));
}

} // namespace nimbrel::host
