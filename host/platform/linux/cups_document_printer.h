#pragma once

#include "platform/document_printer.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace nimbrel::host {

// Printing on a Linux desktop. The client has no widgets, so there is no
// print dialog to show: each request is announced with `printRequested`,
// and the client's presenter (its print sheet: the printers, the copies,
// "Print" and "Cancel") chooses; the chosen job goes through Qt's CUPS
// support to the queue.
class CupsDocumentPrinter final : public QObject, public platform::DocumentPrinter {
    Q_OBJECT

public:
    CupsDocumentPrinter() = default;

    QString implementationName() const override { return QStringLiteral("CUPS with the client's print sheet"); }
    // Refused while no presenter is named (nobody would show the request).
    QString printDocument(const Document& document) override;
    bool needsPresenter() const override { return true; }
    void setPresenter(QObject* context, Presenter presenter) override;
    QList<Printer> printers() const override;
    QString print(const Document& document, const QString& printer, int copies) override;

Q_SIGNALS:
    void printRequested(const nimbrel::platform::DocumentPrinter::Document& document);

private:
    QMetaObject::Connection m_presenter;
    QPointer<QObject> m_context;
};

} // namespace nimbrel::host
