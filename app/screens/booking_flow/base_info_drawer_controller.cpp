/*
 * Holds the base information form's values, checks them against the shared booking rules and turns
 * them into one JSON map. The fields are written straight through their properties; pressing
 * "Next" runs the validation, which either stores error texts and shows a toast or builds the map
 * that the submit signal carries. Audience choices stay as display labels throughout and become
 * wire names only while the map is built. The samples write the same members, so a filled form
 * goes through the same validation.
 */
#include "base_info_drawer_controller.h"

#include "booking_choices.h"

#include "models/booking.h"
#include "my_app.h"
#include "utils/toast_notification.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRandomGenerator>

namespace nimbrel {

namespace {

using L1 = QLatin1StringView;

// Plain pointers to literals. The audience lists rely on the table having static lifetime, which
// keeps their backing arrays alive as long as the table.
struct Sample {
    const char* name;
    const char* employeeId;
    const char* vertical;
    const char* organization;
    const char* type;
    const char* description;
    const char* objective;
    std::initializer_list<const char*> audience;
};

// Audience entries must match the offered labels exactly, or they would be sent as "OTHER". Keep
// the texts to Latin-1 characters in ASCII form: they are read byte by byte as Latin-1, so a UTF-8
// accent would turn into two wrong characters.
const Sample kSamples[] = {
    {"Amira Haddad", "204518", "BFSI", "Northwind Mutual", "EXISTING_CUSTOMER",
        "Regional insurer serving two million households.", "Explore claims automation with generative AI.",
        {"C-Level", "Technology Leaders"}},
    {"Lukas Brenner", "318274", "MANUFACTURING", "Kessler Antriebstechnik", "PROSPECT",
        "Family-owned maker of industrial drives.", "See predictive maintenance and digital twins in action.",
        {"Technical Team", "Business Leaders", "C-Level"}},
    {"Sofia Marques", "451903", "RETAIL_CPG", "Lumen Grocers", "EXISTING_CUSTOMER",
        "Supermarket chain with 340 stores.", "Personalised offers and store analytics.",
        {"Business Leaders", "Innovation Team"}},
    {"Daniel Okafor", "527316", "PUBLIC_SERVICES", "City of Harbourvale", "GOVERNMENTAL_INSTITUTION",
        "Municipal administration of a port city.", "Citizen services that work on every device.",
        {"C-Level", "Technical Team"}},
    {"Mei Lin Chua", "639042", "HI_TECH", "Quanta Sensorworks", "PARTNER", "Sensor and edge-device manufacturer.",
        "Co-develop an edge AI showcase for the venue.", {"Technology Leaders", "Technical Team", "Innovation Team"}},
    {"Oliver Grant", "745821", "TRAVEL_HOSPITALITY", "Bluewater Resorts", "PROSPECT", "Group of twelve coastal hotels.",
        "Guest journeys from booking to check-out.", {"C-Level", "Business Leaders"}},
    {"Priya Raman", "860137", "LIFE_SCIENCES_HEALTHCARE", "Helix Clinics", "OTHER", "Network of outpatient clinics.",
        "Secure data sharing between care sites.", {"Technology Leaders", "Business Leaders"}},
    {"Jonas Virtanen", "973650", "CMT", "Aurora Media House", "EXISTING_CUSTOMER",
        "Broadcaster and streaming platform.", "Content recommendation and live-event production.",
        {"Innovation Team", "Technical Team"}},
};

} // namespace

BaseInfoDrawerController::BaseInfoDrawerController(QObject* parent)
    : PageController(parent)
{
}

void BaseInfoDrawerController::setAudience(const QStringList& labels)
{
    // The comparison includes the order, so the same labels ticked in another order still count as
    // a change.
    if (m_audience == labels)
        return;
    m_audience = labels;
    Q_EMIT changed();
}

void BaseInfoDrawerController::removeAudience(const QString& label)
{
    // Takes out duplicates of the label too; a label that is not chosen raises no signal.
    if (m_audience.removeAll(label) > 0)
        Q_EMIT changed();
}

QVariantList BaseInfoDrawerController::verticalOptions()
{
    // The value is the wire name, which validate() later copies into the map unconverted.
    QVariantList options;
    for (ZelvanVertical v : allValues<ZelvanVertical>())
        options.append(
            QVariantMap {{QStringLiteral("value"), wireName(v)}, {QStringLiteral("label"), zelvanVerticalLabel(v)}});
    return options;
}

QVariantList BaseInfoDrawerController::organizationTypeOptions()
{
    // The order comes from the model's own selection order rather than from the enum's listing.
    QVariantList options;
    for (OrganizationType t : organizationTypeSelectionOrder())
        options.append(
            QVariantMap {{QStringLiteral("value"), wireName(t)}, {QStringLiteral("label"), organizationTypeLabel(t)}});
    return options;
}

QStringList BaseInfoDrawerController::audienceLabels()
{
    // These texts double as keys: audienceWireName() compares against them literally, so a label
    // reworded here alone would be sent as "OTHER".
    return {QStringLiteral("C-Level"), QStringLiteral("Technology Leaders"), QStringLiteral("Business Leaders"),
        QStringLiteral("Innovation Team"), QStringLiteral("Technical Team")};
}

QVariantList BaseInfoDrawerController::audienceOptions()
{
    QVariantList options;
    for (const QString& label : audienceLabels())
        options.append(QVariantMap {{QStringLiteral("value"), label}, {QStringLiteral("label"), label}});
    return options;
}

// Five labels fold into three wire names, so the way back to a label is not unique. An unknown
// label is kept as "OTHER" rather than dropped.
QString BaseInfoDrawerController::audienceWireName(const QString& label)
{
    if (label == QLatin1String("C-Level"))
        return QStringLiteral("EXECUTIVES");
    if (label == QLatin1String("Technology Leaders") || label == QLatin1String("Technical Team"))
        return QStringLiteral("TECHNICAL_TEAM");
    if (label == QLatin1String("Business Leaders") || label == QLatin1String("Innovation Team"))
        return QStringLiteral("MIDDLE_MANAGEMENT");
    return QStringLiteral("OTHER");
}

// The error map is replaced as a whole, so a corrected field loses its message on the next call.
// The changed signal goes out only when the errors differ, while the toast is repeated on each
// failing call. An empty audience is no error and gives an empty array.
std::optional<QJsonObject> BaseInfoDrawerController::validate()
{
    const QVariantMap errors = booking_rules::baseInformationErrors(
        {m_name, m_employeeId, m_vertical, m_organizationName, m_organizationType, m_organizationTypeOther});
    const bool other = m_organizationType == QLatin1String("OTHER");
    if (m_errors != errors) {
        m_errors = errors;
        Q_EMIT changed();
    }
    if (!errors.isEmpty()) {
        if (app())
            ToastNotification::forRoot(app())->show(
                QStringLiteral("Please fill in all required fields"), ToastNotification::ToastType::Error);
        return std::nullopt;
    }

    QJsonObject map;
    map.insert(L1("requesterName"), m_name.trimmed());
    map.insert(L1("employeeId"), m_employeeId.trimmed());
    map.insert(L1("vertical"), m_vertical);
    map.insert(L1("organizationName"), m_organizationName.trimmed());
    map.insert(L1("organizationType"), m_organizationType);
    // Sent for "OTHER" alone, so text left over from an earlier choice of type does not reach the
    // map.
    if (other)
        map.insert(L1("organizationTypeOther"), m_organizationTypeOther.trimmed());
    // Blank optional texts leave their key out instead of sending an empty string.
    if (!m_description.trimmed().isEmpty())
        map.insert(L1("organizationDescription"), m_description.trimmed());
    if (!m_objective.trimmed().isEmpty())
        map.insert(L1("objectiveInterest"), m_objective.trimmed());
    // Different labels can share a wire name, so repeats are skipped and the first position wins:
    // "Technology Leaders", "C-Level", "Technical Team" gives TECHNICAL_TEAM, EXECUTIVES.
    QStringList wire;
    for (const QString& label : m_audience) {
        const QString name = audienceWireName(label);
        if (!wire.contains(name))
            wire.append(name);
    }
    map.insert(L1("targetAudience"), QJsonArray::fromStringList(wire));
    return map;
}

bool BaseInfoDrawerController::submit()
{
    const auto map = validate();
    if (!map)
        return false;
    Q_EMIT submitted(*map);
    return true;
}

int BaseInfoDrawerController::sampleCount()
{
    return int(std::size(kSamples));
}

// An index outside the table, including the default -1, means a random pick; bounded() excludes
// its upper limit, so the result is a valid index.
void BaseInfoDrawerController::quickFill(int index)
{
    if (index < 0 || index >= sampleCount())
        index = int(QRandomGenerator::global()->bounded(sampleCount()));
    const Sample& s = kSamples[index];
    m_name = QLatin1String(s.name);
    m_employeeId = QLatin1String(s.employeeId);
    m_vertical = QLatin1String(s.vertical);
    m_organizationName = QLatin1String(s.organization);
    m_organizationType = QLatin1String(s.type);
    // The rules demand this text for "OTHER", so without it such a sample would fail validation.
    // For the other types it is emptied, which removes what was typed before.
    m_organizationTypeOther
        = m_organizationType == QLatin1String("OTHER") ? QStringLiteral("Healthcare network") : QString();
    m_description = QLatin1String(s.description);
    m_objective = QLatin1String(s.objective);
    m_audience.clear();
    for (const char* label : s.audience)
        m_audience.append(QLatin1String(label));
    // The old messages described the values just overwritten. Nothing is validated here; that
    // waits for "Next".
    m_errors.clear();
    Q_EMIT changed();
    if (app())
        ToastNotification::forRoot(app())->show(
            QStringLiteral("✅ ") + m_organizationName, ToastNotification::ToastType::Success, 1000);
}

} // namespace nimbrel
