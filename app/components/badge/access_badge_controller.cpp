/*
 * Keeps one visit's fields and works out the badge's link, texts and printed page from them on
 * demand. The setters go through one helper that emits a single shared signal on a real change,
 * and QML then reads the derived properties again. No derived text is stored: a new ticket is
 * built from the current visit and settings whenever one is needed. Copying, sharing and printing
 * use that same ticket and report their failures through showError.
 */
#include "access_badge_controller.h"

#include "my_app.h"
#include "platform/platform_registry.h"
#include "platform/share_target.h"
#include "utils/app_assets.h"

#include <QtGui/QClipboard>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>

namespace nimbrel {

namespace {

// Text made only of spaces counts as no value. Other text is kept with its outer spaces, since the
// trimming serves the test alone.
std::optional<QString> badgeOptional(const QString& value)
{
    if (value.trimmed().isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

AccessBadgeController::AccessBadgeController(QObject* parent)
    : PageController(parent)
{
}

// Bindings read before the root was there got an empty link base and city; the signal makes them
// read again.
void AccessBadgeController::rootAttached()
{
    // The link and the venue line come from the root's settings.
    Q_EMIT ticketChanged();
}

// An equal value returns without a signal, so QML does not re-evaluate for nothing. Changing the
// position from "" to "  " is such a case, as both are stored as no value.
template <class T> void AccessBadgeController::_set(T& member, const T& value)
{
    if (member == value)
        return;
    member = value;
    Q_EMIT ticketChanged();
}

void AccessBadgeController::setVisitorName(const QString& value)
{
    _set(m_visit.name, value);
}

void AccessBadgeController::setPosition(const QString& value)
{
    _set(m_visit.position, badgeOptional(value));
}

void AccessBadgeController::setPersonId(const QString& value)
{
    _set(m_visit.personId, badgeOptional(value));
}

void AccessBadgeController::setCompany(const QString& value)
{
    _set(m_visit.company, value);
}

// The stored type decides how the day is read. A QDateTime of 5 March 23:30 at offset +09:00 gives
// 5 March, whatever the machine's own zone.
QDate AccessBadgeController::dayOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        // The day as the moment was written (a record's own offset).
        return value.toDateTime().date();
    case QMetaType::QString:
        // Text that is not an ISO date gives an invalid date, the same result as an unsupported
        // type.
        return QDate::fromString(value.toString(), Qt::ISODate);
    default:
        return {};
    }
}

void AccessBadgeController::setVisitDate(const QVariant& value)
{
    _set(m_visit.date, dayOf(value));
}

void AccessBadgeController::setStartTime(const QString& value)
{
    _set(m_visit.startTime, value);
}

void AccessBadgeController::setDuration(const QString& value)
{
    _set(m_visit.duration, value);
}

void AccessBadgeController::setBookingId(const QString& value)
{
    _set(m_visit.bookingId, value);
}

BadgeTicket AccessBadgeController::ticket() const
{
    return BadgeTicket(m_visit, app() ? app()->config().webAppBaseUrl() : QString());
}

QString AccessBadgeController::fixedFontFamily()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QString AccessBadgeController::venueCity() const
{
    return app() ? app()->config().venueCity() : QString();
}

BadgePage::Content AccessBadgeController::pageContent() const
{
    // The logo path may be empty: the page is then painted without a logo, because the drawing
    // routine returns when the file does not load.
    return {ticket(), venueCity(),
        app() && app()->assets() ? app()->assets()->path(QStringLiteral("logos/quorin-scheduler-logo-b.svg"))
                                 : QString()};
}

platform::DocumentPrinter::Document AccessBadgeController::printDocument() const
{
    platform::DocumentPrinter::Document document;
    document.title = QStringLiteral("Access Ticket ") + ticketNumber();
    document.layout = BadgePage::pageLayout();
    document.pageCount = 1;
    // The callback keeps its own content and does not capture the controller, so painting does not
    // depend on this object still being there. The page index goes unused because there is a
    // single page.
    document.paintPage = [content = pageContent()](QPainter& painter, int) { BadgePage::paint(painter, content); };
    return document;
}

void AccessBadgeController::copyLink()
{
    // Kept in a variable because the text read back below must be compared with exactly what was
    // set.
    const QString link = ticket().copyText();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        showError(QStringLiteral("Error copying link: There is no clipboard."));
        return;
    }
    clipboard->setText(link);
    // Read back: a display without a clipboard service drops the text silently.
    if (clipboard->text() != link) {
        showError(QStringLiteral("Error copying link: The clipboard did not keep the link."));
        return;
    }
    showSuccess(QStringLiteral("Link copied to clipboard"));
}

void AccessBadgeController::share()
{
    if (!app())
        return;
    const platform::PlatformRegistry* registry = app()->registry();
    auto* target = registry ? registry->get<platform::ShareTarget>() : nullptr;
    const BadgeTicket current = ticket();
    // A missing facility and a refused call give the same message; the null test has to come
    // first. Success shows nothing from here.
    if (!target || !target->shareText(BadgeTicket::shareSubject(), current.shareText()))
        showError(QStringLiteral("Error sharing: Sharing is not available on this system."));
}

void AccessBadgeController::printBadge()
{
    if (!app())
        return;
    const platform::PlatformRegistry* registry = app()->registry();
    auto* printer = registry ? registry->get<platform::DocumentPrinter>() : nullptr;
    if (!printer) {
        showError(QStringLiteral("Error printing: Printing is not available on this system."));
        return;
    }
    // The result is the failure's text; an empty one means there is nothing to report, so no
    // message is shown.
    const QString failure = printer->printDocument(printDocument());
    if (!failure.isEmpty())
        showError(QStringLiteral("Error printing: ") + failure);
}

} // namespace nimbrel
