#include "cups_document_printer.h"

#include "host_logging.h"
#include "platform/common/qt_document_printing.h"

#include <QtCore/QDebug>
#include <QtCore/QMetaObject>

namespace nimbrel::host {

QString CupsDocumentPrinter::printDocument(const Document& document)
{
    if (!m_context || !m_presenter) {
        qCDebug(lcPlatform).noquote() << "[CupsDocumentPrinter] No print sheet to show the request";
        return QStringLiteral("Printing is not available on this system.");
    }
    // On the context's thread: directly when that is this one.
    QMetaObject::invokeMethod(m_context.data(), [presenter = m_presenter, document] { presenter(document); });
    return {};
}

void CupsDocumentPrinter::setPresenter(QObject* context, Presenter presenter)
{
    m_context = context;
    m_presenter = context ? std::move(presenter) : Presenter();
}

QList<platform::DocumentPrinter::Printer> CupsDocumentPrinter::printers() const
{
    return qtPrinters();
}

QString CupsDocumentPrinter::print(const Document& document, const QString& printer, int copies)
{
    return printWithQt(document, printer, copies);
}

} // namespace nimbrel::host
