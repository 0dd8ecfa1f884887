/*
 * Lets the user choose a printer and copies in the system print dialog and hands the document to
 * Qt's printing helpers. printDocument is the interactive path: it shows the dialog, has choiceOf
 * read the answer, frees the memory the dialog returned and only then prints. print and printers
 * go to the Qt helpers directly, without a dialog.
 */
#include "windows_document_printer.h"

#include "host_logging.h"
#include "platform/common/qt_document_printing.h"

#include <QtCore/QDebug>

#ifndef Q_OS_WIN
#error "The Windows print dialog is built on Windows only"
#endif

#include <windows.h>

#include <commdlg.h>

namespace nimbrel::host {

namespace {

// What the dialog's answer names: the printer and the copies.
struct DialogChoice {
    QString printer;
    int copies = 1;
};

// Must run before the two handles are freed. Both blocks are global memory that has to be locked
// while it is read, and a missing block leaves the default: an empty printer name or one copy.
DialogChoice choiceOf(const PRINTDLGEXW& dialog)
{
    DialogChoice choice;
    if (dialog.hDevNames) {
        if (auto* names = static_cast<DEVNAMES*>(GlobalLock(dialog.hDevNames))) {
            // wDeviceOffset counts characters from the start of the block, not bytes, so the cast
            // to wchar_t comes before the addition.
            choice.printer = QString::fromWCharArray(reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset);
            GlobalUnlock(dialog.hDevNames);
        }
    }
    if (dialog.hDevMode) {
        if (auto* mode = static_cast<DEVMODEW*>(GlobalLock(dialog.hDevMode))) {
            // dmCopies means something only when DM_COPIES is set; a count of 0 or less is raised
            // to 1.
            if (mode->dmFields & DM_COPIES)
                choice.copies = std::max<int>(1, mode->dmCopies);
            GlobalUnlock(dialog.hDevMode);
        }
    }
    return choice;
}

} // namespace

QString WindowsDocumentPrinter::printDocument(const Document& document)
{
    PRINTDLGEXW dialog {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = m_window ? reinterpret_cast<HWND>(m_window->winId()) : nullptr;
    // The copies come back in the device mode; there is no page range to choose.
    dialog.Flags = PD_NOPAGENUMS | PD_NOSELECTION | PD_NOCURRENTPAGE | PD_USEDEVMODECOPIESANDCOLLATE;
    dialog.nCopies = 1;
    dialog.nStartPage = START_PAGE_GENERAL;

    const HRESULT shown = PrintDlgExW(&dialog);
    if (FAILED(shown)) {
        qCDebug(lcPlatform).noquote() << "[WindowsDocumentPrinter] PrintDlgEx failed:" << Qt::hex << shown;
        return QStringLiteral("The print dialog could not be shown.");
    }
    // Cancelling is not a failed HRESULT, so the result action has to be checked as well.
    const DialogChoice choice = dialog.dwResultAction == PD_RESULT_PRINT ? choiceOf(dialog) : DialogChoice {};
    // The caller owns both blocks whatever button was pressed, so they are freed before the cancel
    // return below.
    if (dialog.hDevMode)
        GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames)
        GlobalFree(dialog.hDevNames);
    if (dialog.dwResultAction != PD_RESULT_PRINT)
        return {}; // cancelled, or only applied
    return printWithQt(document, choice.printer, choice.copies);
}

QList<platform::DocumentPrinter::Printer> WindowsDocumentPrinter::printers() const
{
    return qtPrinters();
}

QString WindowsDocumentPrinter::print(const Document& document, const QString& printer, int copies)
{
    return printWithQt(document, printer, copies);
}

} // namespace nimbrel::host
