#pragma once

// The printed badge: one A4 page with the back side (turned, so the sheet
// folds into a two-sided badge) above the front, black on white, with cut
// marks at every corner. One routine paints it for a PDF and for a printer.

#include "badge_ticket.h"

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QPageLayout>

class QPainter;

namespace nimbrel {

class BadgePage {
public:
    // Sizes in points.
    static constexpr double kPageWidth = 595.28; // A4
    static constexpr double kPageHeight = 841.89;
    static constexpr double kMargin = 56.69; // 2 cm
    static constexpr double kSideWidth = 280;
    static constexpr double kSideHeight = 400;
    static constexpr double kQrSide = 80;

    // What a page shows.
    struct Content {
        BadgeTicket ticket;
        QString venueCity;
        QString logoFile; // the black logo (SVG)
    };

    // A4 portrait without margins: the page keeps its own margins.
    static QPageLayout pageLayout();
    // Where each side stands on the page: centred within the margins, the
    // back above the front.
    static QRectF backRect();
    static QRectF frontRect();
    // The cut marks of a side: at each corner two strokes, 10 × 1 and
    // 1 × 10 points, that meet one point outside the corner.
    static QList<QRectF> cutMarks(const QRectF& side);

    // Paints the page. The painter's device is one A4 page whose origin is
    // the page's corner (a QPdfWriter or a QPrinter printing the full page).
    static void paint(QPainter& painter, const Content& content);

private:
    static void paintFront(QPainter& painter, const Content& content);
    static void paintBack(QPainter& painter, const Content& content);
};

} // namespace nimbrel
