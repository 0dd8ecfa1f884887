#pragma once

// Printing a client's document with Qt's print support, on every desktop
// system: the system's printers, and a job painted onto a QPrinter.

#include "platform/document_printer.h"

namespace nimbrel::host {

// The printers Qt's print support finds (CUPS on Linux, the spooler on
// Windows), the default one marked.
QList<platform::DocumentPrinter::Printer> qtPrinters();

// Paints `document` onto the printer named `printer` in its own format and
// sends the job: `copies` copies, the pages at the document's layout over
// the whole sheet. Empty when the job went to the queue, else why not.
QString printWithQt(const platform::DocumentPrinter::Document& document, const QString& printer, int copies);

} // namespace nimbrel::host
