#pragma once

#include "models/booking.h"

#include <QtCore/QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace nimbrel {

// The attendees being edited, one form each, with their errors and whether
// their card is open. Fields are set by name, as the cards edit them.
class AttendeeFormModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the booking form")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    static constexpr int kMaxAttendees = 10;

    enum Role {
        NameRole = Qt::UserRole + 1,
        EmailRole,
        RoleRole,
        PositionRole,
        UnderstandingRole,
        FocusAreasRole,
        YearsRole,
        EducationRole,
        CareerRole,
        LinkedinRole,
        SupporterRole,
        TitleRole,
        ExpandedRole,
        ErrorsRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<AttendeeFormData>& forms() const { return m_forms; }
    void reset(const QList<AttendeeFormData>& forms);
    // Appends an empty form (supporter "NEUTRAL"), its card the only one open.
    Q_INVOKABLE bool add();
    Q_INVOKABLE void remove(int row);
    // Sets one field by its JSON name ("name", "email", "linkedinProfile", …).
    Q_INVOKABLE void setField(int row, const QString& field, const QString& value);
    Q_INVOKABLE void setExpanded(int row, bool expanded);
    // Marks every form's errors; true when all hold.
    bool validate();

    static bool isValidEmail(const QString& text);
    static bool isValidLinkedIn(const QString& text);
    // Field name -> error text for one form.
    static QVariantMap errorsOf(const AttendeeFormData& form);

Q_SIGNALS:
    void countChanged();

private:
    struct Row {
        bool expanded = false;
        QVariantMap errors;
    };
    QList<AttendeeFormData> m_forms;
    QList<Row> m_rows;
};

} // namespace nimbrel
