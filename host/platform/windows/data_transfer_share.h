#pragma once

#include "platform/share_target.h"

namespace nimbrel::host {

// Sharing through the Windows share UI (DataTransferManager, shown for the
// program's window with IDataTransferManagerInterop::ShowShareUIForWindow).
//
// STUB: not written yet. Every request is refused, so callers tell the user
// that sharing is not available; the client's own share sheet is not used on
// Windows. The real path fills a DataPackage (title = subject, text) in the
// DataRequested handler of the window's DataTransferManager.
class DataTransferShare final : public platform::ShareTarget {
public:
    QString implementationName() const override { return QStringLiteral("Windows share UI (not available yet)"); }
    bool shareText(const QString& subject, const QString& text) override;
    bool needsPresenter() const override { return false; }
    void setPresenter(QObject*, Presenter) override { }
};

} // namespace nimbrel::host
