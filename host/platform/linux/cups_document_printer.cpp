/*
 * Announces a print request to the client's presenter by signal, and paints the chosen job through
 * the shared Qt printing functions. setPresenter() has to come before printDocument(), whose empty
 * answer means only that the request was announced; print() reports on the job itself.
 */
#include "cups_document_printer.h"

#include "host_logging.h"
#include "platform/common/qt_document_printing.h"

#include <QtCore/QDebug>

namespace nimbrel::host {

QString CupsDocumentPrinter::printDocument(const Document& document)
{
    if (!m_context || !m_presenter) {
        qCDebug(lcPlatform).noquote() << "[CupsDocumentPrinter] No print sheet to show the request";
        return QStringLiteral("Printing is not available on this system.");
    }
    Q_EMIT printRequested(document);
    return {};
}

void CupsDocumentPrinter::setPresenter(QObject* context, Presenter presenter)
{
    // The old connection goes first, or one request would reach two presenters.
    disconnect(m_presenter);
    m_presenter = {};
    m_context = context;
    if (!context || !presenter)
        return;
    m_presenter = connect(this, &CupsDocumentPrinter::printRequested, context, std::move(presenter));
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
