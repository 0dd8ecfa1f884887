// The profile sheet's Calendar feed section (ProfileDrawerController): the
// account's private calendar feed, its address and its end.

#include "profile_drawer_controller.h"

#include "my_app.h"
#include "services/api_service.h"
#include "utils/us_english.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace nimbrel {

QString ProfileDrawerController::feedStatusFor(bool active, const std::optional<QDateTime>& createdAt)
{
    if (!active)
        return QStringLiteral("No calendar feed yet.");
    // A feed may be on without a usable creation time; the text then leaves the date out. With one
    // it reads, for example, "(link made Mar 5, 2024)".
    if (!createdAt || !createdAt->isValid())
        return QStringLiteral("Your calendar feed is on.");
    return QStringLiteral("Your calendar feed is on (link made %1).")
        .arg(usEnglish().toString(createdAt->date(), QStringLiteral("MMM d, yyyy")));
}

QString ProfileDrawerController::feedStatusText() const
{
    // The order decides what is seen. "Checking" appears only while nothing is known yet, an error
    // hides any earlier state, and with neither a load, an error nor a known state the text is
    // empty.
    if (m_feedLoading && !m_feedKnown)
        return QStringLiteral("Checking your calendar feed...");
    if (!m_feedError.isEmpty())
        return QStringLiteral("Could not check your calendar feed: ") + m_feedError;
    if (!m_feedKnown)
        return {};
    return feedStatusFor(m_feedActive, m_feedCreatedAt);
}

QString ProfileDrawerController::feedCreateText() const
{
    return m_feedActive ? QStringLiteral("Renew link") : QStringLiteral("Create link");
}

void ProfileDrawerController::resetFeed()
{
    // Raising the number makes the reply of a load still under way count as outdated, so it cannot
    // fill in the state cleared here.
    ++m_feedLoads;
    m_feedLoading = m_feedKnown = m_feedActive = m_feedBusy = false;
    m_feedCreatedAt.reset();
    m_feedError.clear();
    m_feedUrl.clear();
    Q_EMIT feedChanged();
}

void ProfileDrawerController::setCalendarExpanded(bool expanded, bool resize)
{
    if (expanded != m_calendarExpanded) {
        m_calendarExpanded = expanded;
        Q_EMIT sectionsChanged();
    }
    // Asked for even when the expanded state did not change, so a caller can use this to have the
    // sheet sized again.
    if (resize)
        Q_EMIT resizeRequested(targetFraction());
}

void ProfileDrawerController::toggleCalendar()
{
    setCalendarExpanded(!m_calendarExpanded, true);
    // The feed is fetched on first expansion, not when the sheet opens. After a failed load it is
    // still unknown and no longer loading, so closing and expanding the section tries again.
    if (m_calendarExpanded && !m_feedKnown && !m_feedLoading)
        _loadCalendarFeed();
}

QCoro::Task<> ProfileDrawerController::_loadCalendarFeed()
{
    if (!app())
        co_return;
    QPointer<ProfileDrawerController> self(this);
    const int generation = m_generation;
    // Each load takes its own number, and create, turn off and reset raise it too. If this load is
    // number 3 and a new link is requested meanwhile, the counter is 4 when the reply arrives and
    // the reply is dropped.
    const int load = ++m_feedLoads;
    m_feedLoading = true;
    m_feedError.clear();
    Q_EMIT feedChanged();
    try {
        auto request = app()->apiService()->getCalendarFeed();
        const ApiService::CalendarFeedState state = co_await std::move(request);
        // Checked after the wait and before any member is touched: the controller may be gone, the
        // sheet may no longer be showing the same session, or a newer request may have taken over.
        if (!self || !self->stillShown(generation) || self->m_feedLoads != load)
            co_return;
        self->m_feedKnown = true;
        self->m_feedActive = state.active;
        self->m_feedCreatedAt = state.createdAt;
    } catch (const std::exception& e) {
        if (!self || !self->stillShown(generation) || self->m_feedLoads != load)
            co_return;
        self->m_feedError = failureText(e);
    }
    // Reached after success and after failure alike, but not by an outdated load, which must leave
    // the flag to whoever replaced it.
    self->m_feedLoading = false;
    Q_EMIT self->feedChanged();
}

void ProfileDrawerController::createFeedLink()
{
    if (m_feedBusy)
        return;
    // A new address ends the one calendar programs use now: ask first.
    if (m_feedActive)
        Q_EMIT renewConfirmationRequested();
    else
        _createCalendarFeed();
}

QCoro::Task<> ProfileDrawerController::_createCalendarFeed()
{
    if (!app() || m_feedBusy)
        co_return;
    QPointer<ProfileDrawerController> self(this);
    const int generation = m_generation;
    // Kept now because success sets m_feedActive to true, after which a first link and a renewal
    // could not be told apart in the message.
    const bool renewing = m_feedActive;
    ++m_feedLoads; // a look under way says nothing of the new address
    m_feedBusy = true;
    Q_EMIT feedChanged();
    try {
        auto request = app()->apiService()->createCalendarFeed();
        const ApiService::CalendarFeedLink link = co_await std::move(request);
        if (!self || !self->stillShown(generation))
            co_return;
        self->m_feedBusy = false;
        // A load overtaken by this request returns without clearing its flag, so the flag is
        // cleared here.
        self->m_feedLoading = false;
        self->m_feedKnown = true;
        self->m_feedActive = true;
        // The reply's address is the only part used, so the date shown comes from this computer's
        // clock.
        self->m_feedCreatedAt = QDateTime::currentDateTimeUtc();
        self->m_feedError.clear();
        // _loadCalendarFeed stores no address, so this reply is what gives copyFeedLink something
        // to copy.
        self->m_feedUrl = link.url;
        Q_EMIT self->feedChanged();
        self->showSuccess(renewing ? QStringLiteral("Calendar link renewed. The old link no longer works.")
                                   : QStringLiteral("Calendar link created"));
    } catch (const std::exception& e) {
        if (!self || !self->stillShown(generation))
            co_return;
        // The known state and address stay as they were, so a failed renewal keeps showing the
        // existing link's details.
        self->m_feedBusy = false;
        Q_EMIT self->feedChanged();
        self->showError((renewing ? QStringLiteral("Could not renew the calendar link: ")
                                  : QStringLiteral("Could not create the calendar link: "))
            + failureText(e));
    }
}

void ProfileDrawerController::copyFeedLink()
{
    if (m_feedUrl.isEmpty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard)
        clipboard->setText(m_feedUrl);
    // Read back: a display without a clipboard service drops the text silently.
    if (!clipboard || clipboard->text() != m_feedUrl) {
        showError(QStringLiteral("Could not copy the link: the clipboard did not keep it."));
        return;
    }
    showSuccess(QStringLiteral("Link copied"));
}

QCoro::Task<> ProfileDrawerController::_turnOffCalendarFeed()
{
    if (!app() || m_feedBusy)
        co_return;
    QPointer<ProfileDrawerController> self(this);
    const int generation = m_generation;
    // A load still under way could report the feed as on after it has been turned off, so its
    // reply is made outdated first.
    ++m_feedLoads;
    m_feedBusy = true;
    Q_EMIT feedChanged();
    try {
        auto request = app()->apiService()->deleteCalendarFeed();
        co_await std::move(request);
        if (!self || !self->stillShown(generation))
            co_return;
        self->m_feedBusy = false;
        self->m_feedLoading = false;
        self->m_feedKnown = true;
        self->m_feedActive = false;
        self->m_feedCreatedAt.reset();
        self->m_feedError.clear();
        // With the address emptied, copyFeedLink returns without doing anything and the ended link
        // cannot be copied.
        self->m_feedUrl.clear();
        Q_EMIT self->feedChanged();
        self->showSuccess(QStringLiteral("Calendar feed turned off"));
    } catch (const std::exception& e) {
        if (!self || !self->stillShown(generation))
            co_return;
        // Only the busy flag changes on failure: the feed is still shown as it was, and the user
        // can try again.
        self->m_feedBusy = false;
        Q_EMIT self->feedChanged();
        self->showError(QStringLiteral("Could not turn off the calendar feed: ") + failureText(e));
    }
}

} // namespace nimbrel
