/*
 * Supplies the weekday arithmetic and required-field checks for a booking, and the two pickers
 * that offer engagement and visit cards. The engagement picker combines its card table with the
 * day count to decide which cards are greyed out. Its date setters repeat that check on the
 * current selection, and choosing a card makes it first, so a greyed-out card does not stay
 * selected. The visit picker has no such condition and just remembers the choice.
 */
#include "booking_choices.h"

#include "models/booking.h"

#include <QtCore/QVariantMap>

namespace nimbrel {

namespace {

bool weekday(QDate day)
{
    // Qt numbers the days from Monday as 1 to Sunday as 7, so everything below Saturday is a
    // weekday. Public holidays are not considered.
    return day.dayOfWeek() < Qt::Saturday;
}

struct Card {
    const char* value;
    const char* title;
    const char* description;
    const char* icon;
    bool needsPreparation;
};

// The row order is the order on screen, and the last column alone decides whether a card depends
// on preparation time.
const Card kEngagements[] = {
    {"QUORIN_VISIT", "Quorin Visit", "Quick tour or full-day experience", "tour", false},
    {"INNOVATION_EXCHANGE", "Innovation Exchange", "Multi-day innovation session with 5 weeks preparation", "lightbulb",
        true},
    {"HACKATHON", "Hackathon", "Multi-day collaborative hackathon event", "code", true},
};

} // namespace

namespace booking_rules {

// Both ends are left out: from a Friday to the following Wednesday only Monday and Tuesday count,
// giving 2. A day that is today or earlier gives 0.
int businessDaysBetween(QDate today, QDate day)
{
    int count = 0;
    for (QDate d = today.addDays(1); d < day; d = d.addDays(1))
        count += weekday(d) ? 1 : 0;
    return count;
}

// Counting starts the day after today and stops on the day that completes the count, so the result
// is a weekday whenever the count is positive. A count of zero or less returns today unchanged.
QDate earliestAllowedDate(QDate today, int preparationDays)
{
    QDate day = today;
    for (int counted = 0; counted < preparationDays;) {
        day = day.addDays(1);
        if (weekday(day))
            ++counted;
    }
    return day;
}

QVariantMap baseInformationErrors(const BaseInformation& fields)
{
    QVariantMap errors;
    // Text made only of spaces counts as missing. The field name becomes the key under which the
    // form looks up its message.
    const auto require = [&](const QString& value, const char* field, const char* message) {
        if (value.trimmed().isEmpty())
            errors.insert(QLatin1String(field), QLatin1String(message));
    };
    require(fields.name, "name", "Name is required");
    require(fields.employeeId, "employeeId", "Employee ID is required");
    require(fields.vertical, "vertical", "Please select a vertical");
    require(fields.organizationName, "organizationName", "Organization name is required");
    require(fields.organizationType, "organizationType", "Please select organization type");
    // The free text matters only for this type; for the others it may stay empty.
    if (fields.organizationType == QLatin1String("OTHER"))
        require(fields.organizationTypeOther, "organizationTypeOther", "Please specify organization type");
    return errors;
}

} // namespace booking_rules

EngagementTypeDrawerController::EngagementTypeDrawerController(QObject* parent)
    : QObject(parent)
{
}

void EngagementTypeDrawerController::setSelectedDate(QDate date)
{
    if (m_selectedDate == date)
        return;
    m_selectedDate = date;
    // A new day can leave too little time for the card already picked, so the choice is dropped
    // before the one signal that announces both changes.
    if (isDisabled(m_selected))
        m_selected.clear();
    Q_EMIT changed();
}

void EngagementTypeDrawerController::setToday(QDate today)
{
    if (m_today == today)
        return;
    m_today = today;
    if (isDisabled(m_selected))
        m_selected.clear();
    Q_EMIT changed();
}

// Without a valid day nothing is disabled, and neither is an unknown or empty value. With 3 days
// needed and today a Monday, Thursday leaves 2 weekdays between and is refused, while Friday
// leaves 3 and is accepted.
bool EngagementTypeDrawerController::isDisabled(const QString& value) const
{
    if (!m_selectedDate.isValid())
        return false;
    for (const Card& card : kEngagements) {
        if (value == QLatin1String(card.value))
            return card.needsPreparation
                && booking_rules::businessDaysBetween(m_today, m_selectedDate) < kPreparationDays;
    }
    return false;
}

QString EngagementTypeDrawerController::preparationHint() const
{
    return QStringLiteral("Requires %1 prep days. Next available: %2")
        .arg(kPreparationDays)
        .arg(booking_rules::earliestAllowedDate(m_today, kPreparationDays).toString(QStringLiteral("dd/MM/yyyy")));
}

QVariantList EngagementTypeDrawerController::cards() const
{
    // Built anew on each read, because the disabled state and the hint depend on both dates.
    QVariantList cards;
    for (const Card& card : kEngagements) {
        const QString value = QLatin1String(card.value);
        const bool disabled = isDisabled(value);
        cards.append(
            QVariantMap {{QStringLiteral("value"), value}, {QStringLiteral("title"), QLatin1String(card.title)},
                {QStringLiteral("description"), QLatin1String(card.description)},
                {QStringLiteral("icon"), QLatin1String(card.icon)}, {QStringLiteral("disabled"), disabled},
                {QStringLiteral("hint"), disabled ? preparationHint() : QString()}});
    }
    return cards;
}

// A refusal leaves the earlier selection in place. Picking the selected card again succeeds
// without a signal.
QString EngagementTypeDrawerController::choose(const QString& value)
{
    if (isDisabled(value))
        return preparationHint();
    if (m_selected != value) {
        m_selected = value;
        Q_EMIT changed();
    }
    return {};
}

QVariantList VisitTypeDrawerController::cards() const
{
    // Only the icons are set here; the titles, durations and descriptions come from the visit
    // type's own helpers.
    const std::pair<VisitType, const char*> visits[]
        = {{VisitType::QUORIN_TOUR, "schedule"}, {VisitType::QUORIN_VISIT_FULLDAY, "event_available"}};
    QVariantList cards;
    for (const auto& [type, icon] : visits) {
        cards.append(QVariantMap {{QStringLiteral("value"), wireName(type)},
            {QStringLiteral("title"), visitTypeLabel(type)}, {QStringLiteral("duration"), visitTypeDurationText(type)},
            {QStringLiteral("description"), visitTypeDescription(type)},
            {QStringLiteral("icon"), QLatin1String(icon)}});
    }
    return cards;
}

void VisitTypeDrawerController::choose(const QString& value)
{
    if (m_selected == value)
        return;
    m_selected = value;
    Q_EMIT changed();
}

} // namespace nimbrel
