/*
 * Passes share requests by signal to one presenter, which setPresenter() must connect before
 * shareText() can succeed.
 */
#include "client_share_sheet.h"

#include "host_logging.h"

#include <QtCore/QDebug>

namespace nimbrel::host {

bool ClientShareSheet::shareText(const QString& subject, const QString& text)
{
    if (!m_context || !m_presenter) {
        qCDebug(lcPlatform).noquote() << "[ClientShareSheet] No share sheet to show the request";
        return false;
    }
    Q_EMIT shareRequested(subject, text);
    return true;
}

void ClientShareSheet::setPresenter(QObject* context, Presenter presenter)
{
    // Without this, replacing a presenter would leave both connected, and one request would be
    // shown twice.
    disconnect(m_presenter);
    m_presenter = {};
    m_context = context;
    if (!context || !presenter)
        return;
    m_presenter = connect(this, &ClientShareSheet::shareRequested, context, std::move(presenter));
}

} // namespace nimbrel::host
