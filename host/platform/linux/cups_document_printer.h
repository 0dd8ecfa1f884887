#pragma once

#include "platform/document_printer.h"

#include <QtCore/QPointer>

namespace nimbrel::host {

// Printing on a Linux desktop. The client has no widgets, so there is no
// print dialog to show: each request is announced to the client's presenter
// (its print sheet lists the printers, the copies, "Print" and "Cancel"),
// and the chosen job goes through Qt's CUPS support to the queue.
class CupsDocumentPrinter final : public platform::DocumentPrinter {
public:
    CupsDocumentPrinter() = default;

    QString implementationName() const override { return QStringLiteral("CUPS with the client's print sheet"); }
    // Refused while no presenter is named (nobody would show the request).
    QString printDocument(const Document& document) override;
    bool needsPresenter() const override { return true; }
    void setPresenter(QObject* context, Presenter presenter) override;
    QList<Printer> printers() const override;
    QString print(const Document& document, const QString& printer, int copies) override;

private:
    QPointer<QObject> m_context;
    Presenter m_presenter;
};

} // namespace nimbrel::host
