/*
 * Lists the system's printers and paints a client's document onto one of them. The job is first
 * set up on a QPrinter, then the document's paintPage callback draws page after page through one
 * shared painter, and ending that painter hands the job over. A problem that stops the job comes
 * back as a sentence, while an empty string means it was sent.
 */
#include "qt_document_printing.h"

#include "host_logging.h"

#include <QtCore/QDebug>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

namespace nimbrel::host {

QList<platform::DocumentPrinter::Printer> qtPrinters()
{
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    QList<platform::DocumentPrinter::Printer> printers;
    const QList<QPrinterInfo> available = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo& info : available) {
        const QString description = info.description().trimmed();
        // A description that is missing or only blanks is replaced by the printer's name.
        printers.append({info.printerName(), description.isEmpty() ? info.printerName() : description,
            info.printerName() == defaultName});
    }
    return printers;
}

QString printWithQt(const platform::DocumentPrinter::Document& document, const QString& printer, int copies)
{
    // Stops before a printer is looked up: a missing callback or a page count of 0 leaves nothing
    // to draw.
    if (!document.paintPage || document.pageCount < 1)
        return QStringLiteral("There is nothing to print.");
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    if (printer.isEmpty() || info.isNull())
        return QStringLiteral("The printer \"%1\" is not available.").arg(printer);

    QPrinter job(info, QPrinter::HighResolution);
    job.setOutputFormat(QPrinter::NativeFormat);
    job.setPrinterName(printer);
    job.setDocName(document.title);
    job.setCreator(QStringLiteral("Zelvan Nimbrel Scheduler"));
    // The document keeps its own margins: the origin is the sheet's corner.
    job.setFullPage(true);
    // A refused layout is only logged and the job goes on.
    if (!job.setPageLayout(document.layout))
        qCDebug(lcPlatform).noquote() << "[Printing] The printer" << printer << "does not take the page layout";
    // A count of 0 or -2 becomes 1.
    job.setCopyCount(std::max(1, copies));
    if (!job.isValid())
        return QStringLiteral("The printer \"%1\" is not available.").arg(printer);

    QPainter painter;
    if (!painter.begin(&job))
        return QStringLiteral("The printer \"%1\" could not start the job.").arg(printer);
    for (int page = 0; page < document.pageCount; ++page) {
        // begin() has already opened the first sheet, so three pages need two calls of newPage().
        if (page > 0 && !job.newPage()) {
            painter.end();
            return QStringLiteral("The printer \"%1\" could not start a new page.").arg(printer);
        }
        // A transform or pen set while painting page 0 must not carry over to page 1.
        painter.save();
        document.paintPage(painter, page);
        painter.restore();
    }
    // Ending the painter sends the job to the queue.
    if (!painter.end())
        return QStringLiteral("The job could not be sent to \"%1\".").arg(printer);
    qCDebug(lcPlatform).noquote() << "[Printing]" << document.title << "sent to" << printer << "×" << copies;
    return {};
}

} // namespace nimbrel::host
