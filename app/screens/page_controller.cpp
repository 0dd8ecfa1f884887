/*
 * Ties a page controller to its root, taken from setRoot or else from the QML engine at
 * completion, with both ways ending in rootAttached, and turns failures into text and toasts.
 */
#include "page_controller.h"

#include "my_app.h"
#include "services/api_exceptions.h"
#include "utils/toast_notification.h"

#include <QtQml/QQmlEngine>

namespace nimbrel {

PageController::PageController(QObject* parent)
    : QObject(parent)
{
}

MyApp* PageController::app() const
{
    return m_app;
}

PageController::Alive PageController::alive()
{
    return Alive(this, m_app.data());
}

void PageController::setRoot(MyApp* app)
{
    // Setting the same root again does not run rootAttached a second time, and null does not
    // detach the present root.
    if (m_app == app || !app)
        return;
    m_app = app;
    rootAttached();
}

void PageController::componentComplete()
{
    if (m_app)
        return;
    if (QQmlEngine* engine = qmlEngine(this))
        setRoot(MyApp::of(engine));
}

QString PageController::failureText(const std::exception& e)
{
    if (const auto* client = dynamic_cast<const ClientException*>(&e))
        return client->text();
    return QString::fromUtf8(e.what());
}

QString PageController::failureText(const std::exception_ptr& failure)
{
    // An exception_ptr can only be read by throwing it again; whatever does not derive from
    // std::exception gets the fixed text.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void PageController::showError(const QString& text) const
{
    if (m_app)
        ToastNotification::forRoot(m_app)->show(text, ToastType::Error);
}

void PageController::showSuccess(const QString& text) const
{
    if (m_app)
        ToastNotification::forRoot(m_app)->show(text, ToastType::Success);
}

} // namespace nimbrel
