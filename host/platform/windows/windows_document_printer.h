#pragma once

#include "platform/document_printer.h"

#include <QtCore/QPointer>
#include <QtGui/QWindow>

namespace nimbrel::host {

// Printing on Windows: the system's print dialog (PrintDlgEx, owned by the
// program's window) chooses the printer and the copies, and the job goes
// through Qt's print support to the spooler. The client's print sheet is not
// used here.
class WindowsDocumentPrinter final : public platform::DocumentPrinter {
public:
    explicit WindowsDocumentPrinter(QWindow* window)
        : m_window(window)
    {
    }

    QString implementationName() const override { return QStringLiteral("Windows print dialog"); }
    // Shows the dialog and prints on the printer chosen there; cancelling it
    // is no failure.
    QString printDocument(const Document& document) override;
    bool needsPresenter() const override { return false; }
    void setPresenter(QObject*, Presenter) override { }
    QList<Printer> printers() const override;
    QString print(const Document& document, const QString& printer, int copies) override;

private:
    QPointer<QWindow> m_window;
};

} // namespace nimbrel::host
