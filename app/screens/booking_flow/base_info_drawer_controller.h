#pragma once

#include "screens/page_controller.h"

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace nimbrel {

// The wizard's base information step: who asks for the visit and for which
// organisation. Validates on "Next" and hands on one key-value map.
class BaseInfoDrawerController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString employeeId MEMBER m_employeeId NOTIFY changed)
    Q_PROPERTY(QString vertical MEMBER m_vertical NOTIFY changed)
    Q_PROPERTY(QString organizationName MEMBER m_organizationName NOTIFY changed)
    Q_PROPERTY(QString organizationType MEMBER m_organizationType NOTIFY changed)
    Q_PROPERTY(QString organizationTypeOther MEMBER m_organizationTypeOther NOTIFY changed)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY changed)
    Q_PROPERTY(QString objective MEMBER m_objective NOTIFY changed)
    // The chosen audience labels, in the order they were ticked.
    Q_PROPERTY(QStringList audience READ audience WRITE setAudience NOTIFY changed)
    // Field name -> error text, filled on "Next".
    Q_PROPERTY(QVariantMap errors READ errors NOTIFY changed)
    Q_PROPERTY(QVariantList verticalOptions READ verticalOptions CONSTANT)
    Q_PROPERTY(QVariantList organizationTypeOptions READ organizationTypeOptions CONSTANT)
    // {value, label} for each audience label offered (the value is the label).
    Q_PROPERTY(QVariantList audienceOptions READ audienceOptions CONSTANT)

public:
    explicit BaseInfoDrawerController(QObject* parent = nullptr);

    QStringList audience() const { return m_audience; }
    void setAudience(const QStringList& labels);
    QVariantMap errors() const { return m_errors; }
    static QVariantList verticalOptions();
    static QVariantList organizationTypeOptions();
    static QStringList audienceLabels();
    static QVariantList audienceOptions();
    // The wire name an audience label stands for ("Innovation Team" -> "MIDDLE_MANAGEMENT").
    static QString audienceWireName(const QString& label);

    Q_INVOKABLE void removeAudience(const QString& label);
    // Validates: the map when every field holds, else nothing (the errors and
    // the toast say what is missing).
    std::optional<QJsonObject> validate();
    // "Next": emits submitted with the map when the form holds.
    Q_INVOKABLE bool submit();
    // Fills every field from one of the built-in samples, picked at random
    // (or the one at `index`).
    Q_INVOKABLE void quickFill(int index = -1);
    static int sampleCount();

Q_SIGNALS:
    void changed();
    void submitted(const QJsonObject& baseInformation);

private:
    QString m_name;
    QString m_employeeId;
    QString m_vertical;
    QString m_organizationName;
    QString m_organizationType;
    QString m_organizationTypeOther;
    QString m_description;
    QString m_objective;
    QStringList m_audience;
    QVariantMap m_errors;
};

} // namespace nimbrel
