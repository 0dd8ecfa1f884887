/*
 * Holds the editable attendee forms as a flat list model in which each card is one row. Two lists
 * run in parallel, the form data and the per-card state (open flag and errors), so every insert,
 * removal and reset changes both between the same begin and end calls. Edits arrive by field name
 * through setField, while views read through data and the role names. Errors first appear when
 * validate runs over all the rows; after that, edits refresh them for a form that is already
 * marked.
 */
#include "attendee_form_model.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace nimbrel {

namespace {

// Maps an exact, case-sensitive field name to the member it edits, or nullptr for an unknown name.
// The pointer goes into the given form, so it must be used before the list holding that form
// changes.
QString* fieldOf(AttendeeFormData& form, QStringView name)
{
    if (name == u"name")
        return &form.name;
    if (name == u"email")
        return &form.email;
    if (name == u"role")
        return &form.role;
    if (name == u"position")
        return &form.position;
    if (name == u"understandingOfZelvan")
        return &form.understandingOfZelvan;
    if (name == u"focusAreas")
        return &form.focusAreas;
    if (name == u"yearsWorkingWithZelvan")
        return &form.yearsWorkingWithZelvan;
    if (name == u"educationalQualification")
        return &form.educationalQualification;
    if (name == u"careerBackground")
        return &form.careerBackground;
    if (name == u"linkedinProfile")
        return &form.linkedinProfile;
    if (name == u"zelvanSupporter")
        return &form.zelvanSupporter;
    return nullptr;
}

} // namespace

int AttendeeFormModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so a valid parent gets 0 rows.
    return parent.isValid() ? 0 : int(m_forms.size());
}

QVariant AttendeeFormModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_forms.size())
        return {};
    const AttendeeFormData& f = m_forms[index.row()];
    switch (role) {
    case NameRole:
        return f.name;
    case EmailRole:
        return f.email;
    case RoleRole:
        return f.role;
    case PositionRole:
        return f.position;
    case UnderstandingRole:
        return f.understandingOfZelvan;
    case FocusAreasRole:
        return f.focusAreas;
    case YearsRole:
        return f.yearsWorkingWithZelvan;
    case EducationRole:
        return f.educationalQualification;
    case CareerRole:
        return f.careerBackground;
    case LinkedinRole:
        return f.linkedinProfile;
    case SupporterRole:
        return f.zelvanSupporter;
    case TitleRole:
        // An unnamed attendee is titled by position, counted from 1: row 2 shows "Attendee 3".
        // This makes the title depend on the row as well as on the data.
        return f.name.isEmpty() ? QStringLiteral("Attendee %1").arg(index.row() + 1) : f.name;
    case ExpandedRole:
        return m_rows[index.row()].expanded;
    case ErrorsRole:
        return m_rows[index.row()].errors;
    }
    return {};
}

QHash<int, QByteArray> AttendeeFormModel::roleNames() const
{
    // The role field is read as "attendeeRole" but written through setField as "role"; the other
    // form fields use the same name both ways.
    return {{NameRole, "name"}, {EmailRole, "email"}, {RoleRole, "attendeeRole"}, {PositionRole, "position"},
        {UnderstandingRole, "understandingOfZelvan"}, {FocusAreasRole, "focusAreas"},
        {YearsRole, "yearsWorkingWithZelvan"}, {EducationRole, "educationalQualification"},
        {CareerRole, "careerBackground"}, {LinkedinRole, "linkedinProfile"}, {SupporterRole, "zelvanSupporter"},
        {TitleRole, "title"}, {ExpandedRole, "expanded"}, {ErrorsRole, "errors"}};
}

void AttendeeFormModel::reset(const QList<AttendeeFormData>& forms)
{
    beginResetModel();
    // Forms past kMaxAttendees are dropped, which keeps the limit that add enforces.
    m_forms = forms.mid(0, kMaxAttendees);
    // Fresh rows, one per kept form, so open flags and errors of the previous content do not carry
    // over.
    m_rows = QList<Row>(m_forms.size());
    if (!m_rows.isEmpty())
        m_rows.last().expanded = true; // the last card starts open
    endResetModel();
    Q_EMIT countChanged();
}

// Returns false and changes nothing once kMaxAttendees forms exist. Otherwise the new form goes to
// the end with its card open and no errors marked, even though its name and email are still
// missing.
bool AttendeeFormModel::add()
{
    if (m_forms.size() >= kMaxAttendees)
        return false;
    const int row = int(m_forms.size());
    beginInsertRows({}, row, row);
    m_forms.append(AttendeeFormData {});
    m_rows.append(Row {true, {}});
    endInsertRows();
    Q_EMIT countChanged();
    return true;
}

void AttendeeFormModel::remove(int row)
{
    if (row < 0 || row >= m_forms.size())
        return;
    beginRemoveRows({}, row, row);
    m_forms.removeAt(row);
    m_rows.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
    // The titles of unnamed attendees after it follow their new positions.
    if (row < m_forms.size())
        Q_EMIT dataChanged(index(row), index(int(m_forms.size()) - 1), {TitleRole});
}

// Ignores a row out of range, an unknown field name and an unchanged value, so writing back the
// same text sends no signal.
void AttendeeFormModel::setField(int row, const QString& field, const QString& value)
{
    if (row < 0 || row >= m_forms.size())
        return;
    QString* target = fieldOf(m_forms[row], field);
    if (!target || *target == value)
        return;
    *target = value;
    // Empty errors mean the form is not marked, and it stays that way while typing. Once the last
    // error of a marked form is corrected, a later bad value is not marked again until validate
    // runs.
    QVariantMap& errors = m_rows[row].errors;
    if (!errors.isEmpty()) // a marked form follows each change
        errors = errorsOf(m_forms[row]);
    // No role list means all roles changed: one edit can affect the field itself, the title and
    // the errors.
    Q_EMIT dataChanged(index(row), index(row));
}

void AttendeeFormModel::setExpanded(int row, bool expanded)
{
    if (row < 0 || row >= m_forms.size() || m_rows[row].expanded == expanded)
        return;
    m_rows[row].expanded = expanded;
    Q_EMIT dataChanged(index(row), index(row), {ExpandedRole});
}

bool AttendeeFormModel::isValidEmail(const QString& text)
{
    // The pattern is anchored at both ends, so blanks around the address fail. The part after the
    // last dot must have 2 to 4 characters, and a dot after the @ is required.
    static const QRegularExpression pattern(QStringLiteral(R"(^[\w\-.]+@([\w-]+\.)+[\w-]{2,4}$)"));
    return pattern.match(text).hasMatch();
}

bool AttendeeFormModel::isValidLinkedIn(const QString& text)
{
    if (text.isEmpty())
        return true;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.path().startsWith(QLatin1Char('/'));
}

// The keys are the field names that setField takes, and a field without an error has no key, so an
// empty map means the form holds. Email gets one message at most, since the pattern is tried only
// on text that is not blank.
QVariantMap AttendeeFormModel::errorsOf(const AttendeeFormData& form)
{
    QVariantMap errors;
    if (form.name.trimmed().isEmpty())
        errors.insert(QStringLiteral("name"), QStringLiteral("Name is required"));
    if (form.email.trimmed().isEmpty())
        errors.insert(QStringLiteral("email"), QStringLiteral("Email is required"));
    else if (!isValidEmail(form.email))
        errors.insert(QStringLiteral("email"), QStringLiteral("Enter a valid email"));
    if (!isValidLinkedIn(form.linkedinProfile))
        errors.insert(QStringLiteral("linkedinProfile"), QStringLiteral("Enter a valid URL"));
    return errors;
}

bool AttendeeFormModel::validate()
{
    bool valid = true;
    // The loop does not stop at the first bad form, so all of them are marked in one pass.
    for (int row = 0; row < m_forms.size(); ++row) {
        QVariantMap errors = errorsOf(m_forms[row]);
        valid = valid && errors.isEmpty();
        if (!errors.isEmpty())
            m_rows[row].expanded = true; // an error is never hidden in a closed card
        // A form with errors is announced even if they are the same as before, because its card
        // may just have been opened again. A form whose errors have gone is announced too, so that
        // its marks disappear.
        if (errors != m_rows[row].errors || !errors.isEmpty()) {
            m_rows[row].errors = std::move(errors);
            Q_EMIT dataChanged(index(row), index(row), {ErrorsRole, ExpandedRole});
        }
    }
    return valid;
}

} // namespace nimbrel
