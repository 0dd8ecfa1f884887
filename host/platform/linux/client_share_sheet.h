#pragma once

#include "platform/share_target.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace nimbrel::host {

// Sharing on a Linux desktop, which has no system share UI: every request is
// announced with `shareRequested`, and the client's presenter (its share
// sheet, drawn in the client's QML layer) offers the destinations.
class ClientShareSheet final : public QObject, public platform::ShareTarget {
    Q_OBJECT

public:
    ClientShareSheet() = default;

    QString implementationName() const override { return QStringLiteral("client share sheet"); }
    // False when no presenter is named (nobody would show the request).
    bool shareText(const QString& subject, const QString& text) override;
    bool needsPresenter() const override { return true; }
    void setPresenter(QObject* context, Presenter presenter) override;

Q_SIGNALS:
    void shareRequested(const QString& subject, const QString& text);

private:
    QMetaObject::Connection m_presenter;
    QPointer<QObject> m_context;
};

} // namespace nimbrel::host
