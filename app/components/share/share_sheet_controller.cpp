/*
 * Shows share requests on systems whose sharing facility needs a presenter. The callback
 * registered on attachment leads to present(), which stores the texts and opens the sheet. email()
 * and copy() act only while it is open and finish through _close(), except when no program took
 * the e-mail. Closing leaves the texts in place until the next request replaces them.
 */
#include "share_sheet_controller.h"

#include "my_app.h"
#include "platform/platform_registry.h"
#include "platform/share_target.h"
#include "platform/url_opener.h"
#include "utils/logging.h"
#include "utils/toast_notification.h"

#include <QtCore/QDebug>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace nimbrel {

namespace share {

QUrl mailtoUrl(const QString& subject, const QString& body)
{
    QString crlf = body;
    // Existing CRLF pairs are reduced to LF first; otherwise "a\r\nb" would end up as "a\r\r\nb".
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray address
        = "mailto:?subject=" + QUrl::toPercentEncoding(subject) + "&body=" + QUrl::toPercentEncoding(crlf);
    // The parts are already percent-encoded, so the address is parsed as encoded bytes. An "&" in
    // the subject stays "%26" and does not start a new field.
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

} // namespace share

namespace {

// Messages of the share sheet stay as long as the screens' own.
constexpr int kShareMessageMs = 4000;

} // namespace

ShareSheetController::ShareSheetController(QObject* parent)
    : PageController(parent)
{
}

void ShareSheetController::rootAttached()
{
    const platform::PlatformRegistry* registry = app()->registry();
    auto* target = registry ? registry->get<platform::ShareTarget>() : nullptr;
    if (!target || !target->needsPresenter())
        return;
    target->setPresenter(this, [this](const QString& subject, const QString& text) { present(subject, text); });
}

void ShareSheetController::present(const QString& subject, const QString& text)
{
    // A request that arrives while the sheet is open replaces the one shown.
    m_subject = subject;
    m_text = text;
    m_open = true;
    Q_EMIT changed();
}

void ShareSheetController::email()
{
    if (!m_open)
        return;
    const platform::PlatformRegistry* registry = app() ? app()->registry() : nullptr;
    auto* opener = registry ? registry->get<platform::UrlOpener>() : nullptr;
    // On failure the sheet stays open, so the text can still be copied instead.
    if (!opener || !opener->open(share::mailtoUrl(m_subject, m_text))) {
        qCDebug(lcUi).noquote() << "[ShareSheet] No e-mail program took the message";
        if (app())
            ToastNotification::forRoot(app())->show(
                QStringLiteral("No e-mail application could be opened."), ToastType::Error, kShareMessageMs);
        return;
    }
    _close();
}

void ShareSheetController::copy()
{
    if (!m_open)
        return;
    // Only the text is copied; the subject is left out.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_text);
    if (app())
        ToastNotification::forRoot(app())->show(
            QStringLiteral("Copied to clipboard"), ToastType::Success, kShareMessageMs);
    _close();
}

void ShareSheetController::dismiss()
{
    _close();
}

void ShareSheetController::_close()
{
    // A dismiss() that follows a finished email() or copy() ends here, without a second signal.
    if (!m_open)
        return;
    m_open = false;
    Q_EMIT changed();
}

} // namespace nimbrel
