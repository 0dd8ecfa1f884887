#pragma once

#include "facility.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QPageLayout>

#include <functional>

class QPainter;

namespace nimbrel::platform {

// Prints documents the client paints itself. Where the system has a print
// dialog, `printDocument` shows it and prints; where it has none (a Linux
// desktop, and a client without widgets), the client draws the choice of
// printer itself: it names a presenter, each request is announced to it,
// and it prints with `print` on the printer the user chose.
class DocumentPrinter : public PlatformFacility {
public:
    static constexpr Facility kFacility = Facility::Printing;

    // One printer of the system.
    struct Printer {
        QString name; // the system's name of the queue, for `print`
        QString description; // what people call it ("Office laser"); the name when the system has none
        bool isDefault = false;
    };

    // A document: its pages painted on request. The painter's device is the
    // page, its origin the page's corner (the whole sheet is the page).
    struct Document {
        QString title; // the print job's name
        QPageLayout layout;
        int pageCount = 1;
        std::function<void(QPainter& painter, int page)> paintPage;
    };

    // Called with each request the client must show.
    using Presenter = std::function<void(const Document& document)>;

    // Lets the user print `document`. Empty when the request went on (the
    // dialog was shown, or the presenter took it), else why it could not.
    virtual QString printDocument(const Document& document) = 0;

    // Whether the client draws the choice of printer itself.
    virtual bool needsPresenter() const = 0;
    // Names the client's presenter; it is called on `context`'s thread and no
    // longer once `context` is gone. A later presenter replaces an earlier one.
    // Facilities with a system print dialog ignore it.
    virtual void setPresenter(QObject* context, Presenter presenter) = 0;

    // The printers the system knows, the default one marked.
    virtual QList<Printer> printers() const = 0;
    // Prints `copies` copies of `document` on the printer named `printer`.
    // Empty when the job went to the printer's queue, else why it did not.
    virtual QString print(const Document& document, const QString& printer, int copies) = 0;
};

} // namespace nimbrel::platform
