#include "badge_page.h"

#include "providers/theme_data.h"
#include "qr_code.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>
#include <QtSvg/QSvgRenderer>

namespace nimbrel {

namespace {

// The printed page is black on white; the cut marks are a light grey that
// a trimmed edge does not show.
const QColor kBadgeInk = QColor(0x00, 0x00, 0x00);
const QColor kBadgePaper = QColor(0xFF, 0xFF, 0xFF);
const QColor kCutMarkGrey = QColor(0xBD, 0xBD, 0xBD);
const QColor kBadgeQuietInk = QColor(0x52, 0x52, 0x5B); // labels

// Inner margin of a side, in points.
constexpr double kBadgeSidePadding = 16;
constexpr double kBadgeBarHeight = 8;

// The painter draws in points, so a font's pixel size is its size in points.
// `spacing` widens the letters by that fraction of their size (the spaced
// capitals of the labels); an absolute spacing would be taken in the
// device's units, not the painter's.
QFont badgePageFont(int points, QFont::Weight weight, double spacing = 0)
{
    QFont font(ThemeData::textFamily());
    font.setPixelSize(points);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    if (spacing > 0)
        font.setLetterSpacing(QFont::PercentageSpacing, 100 + spacing * 100);
    return font;
}

QFont badgePageFixedFont(int points)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(points);
    font.setWeight(QFont::Bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Draws `text` from the top of `box`, wrapped at word boundaries to at most
// `maxLines` lines, the last one elided when the text goes on. Returns the
// height it took.
double drawBadgeLines(QPainter& painter, const QRectF& box, const QFont& font, const QString& text, int maxLines,
    Qt::Alignment align = Qt::AlignLeft)
{
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        if (lines.size() == maxLines - 1)
            lines << metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, box.width());
        else
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    painter.setFont(font);
    const double lineHeight = metrics.lineSpacing();
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QRectF(box.x(), box.y() + static_cast<double>(i) * lineHeight, box.width(), lineHeight),
            static_cast<int>(align | Qt::AlignVCenter), lines[i]);
    return static_cast<double>(lines.size()) * lineHeight;
}

// A small spaced capital label ("VISITOR"), in the labels' grey.
double drawBadgeLabel(QPainter& painter, const QRectF& box, const QString& text, Qt::Alignment align = Qt::AlignLeft)
{
    painter.setPen(kBadgeQuietInk);
    const double height = drawBadgeLines(painter, box, badgePageFont(7, QFont::Bold, 0.15), text, 1, align);
    painter.setPen(kBadgeInk);
    return height;
}

// The logo in its proportions, as high as the box allows, at the box's left
// or in its middle.
void drawBadgeLogo(QPainter& painter, const QString& file, const QRectF& box, bool centred)
{
    QSvgRenderer logo(file);
    if (!logo.isValid())
        return;
    const QSizeF size = QSizeF(logo.defaultSize()).scaled(box.size(), Qt::KeepAspectRatio);
    const double x = centred ? box.x() + (box.width() - size.width()) / 2 : box.x();
    logo.render(&painter, QRectF(QPointF(x, box.y()), size));
}

void drawBadgeQr(QPainter& painter, const QString& text, const QRectF& box)
{
    const QrMatrix matrix = qr::moduleMatrix(text);
    if (matrix.isEmpty())
        return;
    const double module = box.width() / matrix.size();
    // One path filled once: the rectangles of neighbouring rows leave no
    // seam between them at any zoom.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const QList<QRect> runs = matrix.darkRuns();
    for (const QRect& run : runs)
        path.addRect(QRectF(box.x() + run.x() * module, box.y() + run.y() * module, run.width() * module, module));
    painter.fillPath(path, kBadgeInk);
}

void drawBadgeDivider(QPainter& painter, double y, double width)
{
    painter.fillRect(QRectF(kBadgeSidePadding, y, BadgePage::kSideWidth - 2 * kBadgeSidePadding, width), kBadgeInk);
}

// A framed box of the front's lower row: label, value and a small line below.
void drawBadgeBox(
    QPainter& painter, const QRectF& box, const QString& label, const QString& value, const QString& caption)
{
    painter.save();
    painter.setPen(QPen(kBadgeInk, 0.75));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.375, 0.375, -0.375, -0.375), 4, 4);
    painter.restore();
    const QRectF inner = box.adjusted(6, 8, -6, -6);
    double y = inner.y();
    y += drawBadgeLabel(painter, QRectF(inner.x(), y, inner.width(), 10), label, Qt::AlignHCenter) + 3;
    y += drawBadgeLines(painter, QRectF(inner.x(), y, inner.width(), 16), badgePageFont(13, QFont::Bold), value, 1,
             Qt::AlignHCenter)
        + 1;
    drawBadgeLines(painter, QRectF(inner.x(), y, inner.width(), 12), badgePageFont(8, QFont::Normal), caption, 1,
        Qt::AlignHCenter);
}

void drawBadgeSideFrame(QPainter& painter)
{
    painter.fillRect(QRectF(0, 0, BadgePage::kSideWidth, BadgePage::kSideHeight), kBadgePaper);
    // The solid bar along the bottom edge.
    painter.fillRect(
        QRectF(0, BadgePage::kSideHeight - kBadgeBarHeight, BadgePage::kSideWidth, kBadgeBarHeight), kBadgeInk);
}

} // namespace

QPageLayout BadgePage::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

QRectF BadgePage::backRect()
{
    // The sides are centred within the margins; together they are taller
    // than the space between the top and bottom margins, so they reach into
    // both margins by the same amount.
    const QRectF area(kMargin, kMargin, kPageWidth - 2 * kMargin, kPageHeight - 2 * kMargin);
    const QPointF centre = area.center();
    return QRectF(centre.x() - kSideWidth / 2, centre.y() - kSideHeight, kSideWidth, kSideHeight);
}

QRectF BadgePage::frontRect()
{
    return backRect().translated(0, kSideHeight);
}

QList<QRectF> BadgePage::cutMarks(const QRectF& side)
{
    constexpr double kLong = 10;
    constexpr double kThin = 1;
    const double left = side.left() - kThin;
    const double top = side.top() - kThin;
    const double right = side.right() + kThin;
    const double bottom = side.bottom() + kThin;
    return {
        QRectF(left, top, kLong, kThin), // top left
        QRectF(left, top, kThin, kLong),
        QRectF(right - kLong, top, kLong, kThin), // top right
        QRectF(right - kThin, top, kThin, kLong),
        QRectF(left, bottom - kThin, kLong, kThin), // bottom left
        QRectF(left, bottom - kLong, kThin, kLong),
        QRectF(right - kLong, bottom - kThin, kLong, kThin), // bottom right
        QRectF(right - kThin, bottom - kLong, kThin, kLong),
    };
}

void BadgePage::paint(QPainter& painter, const Content& content)
{
    painter.save();
    // From here on one unit is one point.
    const QPaintDevice* device = painter.device();
    painter.scale(device->logicalDpiX() / 72.0, device->logicalDpiY() / 72.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(kBadgeInk);

    painter.save();
    const QRectF back = backRect();
    painter.translate(back.center());
    painter.rotate(180);
    painter.translate(-kSideWidth / 2, -kSideHeight / 2);
    paintBack(painter, content);
    painter.restore();

    painter.save();
    painter.translate(frontRect().topLeft());
    paintFront(painter, content);
    painter.restore();

    // The sides meet at the fold: the marks go on last, over both.
    for (const QRectF& side : {back, frontRect()}) {
        const QList<QRectF> marks = cutMarks(side);
        for (const QRectF& mark : marks)
            painter.fillRect(mark, kCutMarkGrey);
    }
    painter.restore();
}

void BadgePage::paintFront(QPainter& painter, const Content& content)
{
    const BadgeTicket& ticket = content.ticket;
    const BadgeVisit& visit = ticket.visit();
    drawBadgeSideFrame(painter);
    const double left = kBadgeSidePadding;
    const double width = kSideWidth - 2 * kBadgeSidePadding;

    // Top row: logo, "ACCESS TICKET" and the venue on the left, the QR code at the right.
    const QRectF qr(kSideWidth - kBadgeSidePadding - kQrSide, kBadgeSidePadding, kQrSide, kQrSide);
    const double textWidth = qr.left() - left - 12;
    drawBadgeLogo(painter, content.logoFile, QRectF(left, kBadgeSidePadding + 4, textWidth, 16), false);
    double y = kBadgeSidePadding + 34;
    y += drawBadgeLines(painter, QRectF(left, y, textWidth, 12), badgePageFont(9, QFont::Bold, 0.15),
        QStringLiteral("ACCESS TICKET"), 1);
    y += 2;
    drawBadgeLines(painter, QRectF(left, y, textWidth, 12), badgePageFont(8, QFont::Normal),
        BadgeTicket::printedVenueLine(content.venueCity), 2);
    drawBadgeQr(painter, ticket.ticketData(), qr);

    y = qr.bottom() + 12;
    drawBadgeDivider(painter, y, 0.75);

    // The visitor.
    y += 12;
    y += drawBadgeLabel(painter, QRectF(left, y, width, 10), QStringLiteral("VISITOR")) + 2;
    y += drawBadgeLines(painter, QRectF(left, y, width, 40), badgePageFont(15, QFont::Bold), visit.name, 2) + 10;

    // Position and company side by side.
    const double column = (width - 12) / 2;
    drawBadgeLabel(painter, QRectF(left, y, column, 10), QStringLiteral("POSITION"));
    drawBadgeLabel(painter, QRectF(left + column + 12, y, column, 10), QStringLiteral("COMPANY"));
    y += 12;
    const QFont valueFont = badgePageFont(9, QFont::Medium);
    drawBadgeLines(painter, QRectF(left, y, column, 40), valueFont, ticket.positionText(), 3);
    drawBadgeLines(painter, QRectF(left + column + 12, y, column, 40), valueFont, visit.company, 3);

    // The lower part stands on the bottom edge: the boxes, then the ticket line.
    const double footerY = kSideHeight - kBadgeBarHeight - 12 - 12;
    const double boxesY = footerY - 12 - 62;
    drawBadgeDivider(painter, boxesY - 12, 0.5);
    const double box = (width - 2 * 8) / 3;
    drawBadgeBox(painter, QRectF(left, boxesY, box, 62), QStringLiteral("DATE"), ticket.dateText(), ticket.yearText());
    drawBadgeBox(painter, QRectF(left + box + 8, boxesY, box, 62), QStringLiteral("TIME"), visit.startTime,
        QStringLiteral("to ") + ticket.endTime());
    drawBadgeBox(painter, QRectF(left + 2 * (box + 8), boxesY, box, 62), QStringLiteral("DURATION"),
        ticket.durationValue(), ticket.durationCaption());

    drawBadgeLines(painter, QRectF(left, footerY, width / 2, 12), badgePageFixedFont(9), ticket.ticketNumber(), 1);
    drawBadgeLabel(painter, QRectF(left + width / 2, footerY + 1, width / 2, 10), QStringLiteral("AUTHORIZED ACCESS"),
        Qt::AlignRight);
}

void BadgePage::paintBack(QPainter& painter, const Content& content)
{
    drawBadgeSideFrame(painter);
    const double left = kBadgeSidePadding;
    const double width = kSideWidth - 2 * kBadgeSidePadding;

    drawBadgeLogo(painter, content.logoFile, QRectF(left, 40, width, 22), true);
    drawBadgeLines(painter, QRectF(left, 72, width, 14), badgePageFont(10, QFont::Medium),
        BadgeTicket::printedVenueLine(content.venueCity), 2, Qt::AlignHCenter);

    // The framed instructions.
    const QRectF frame(left + 8, 118, width - 16, 196);
    painter.save();
    painter.setPen(QPen(kBadgeInk, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.restore();
    double y = frame.y() + 18;
    drawBadgeLines(painter, QRectF(frame.x() + 16, y, frame.width() - 32, 12), badgePageFont(9, QFont::Bold, 0.15),
        QStringLiteral("VISITOR INSTRUCTIONS"), 1, Qt::AlignHCenter);
    y += 30;
    const QStringList lines = BadgeTicket::instructions();
    const QFont numberFont = badgePageFont(8, QFont::Bold);
    const QFont lineFont = badgePageFont(9, QFont::Normal);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRectF disc(frame.x() + 16, y, 16, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBadgeInk);
        painter.drawEllipse(disc);
        painter.setPen(kBadgePaper);
        painter.setFont(numberFont);
        painter.drawText(disc, Qt::AlignCenter, QString::number(i + 1));
        painter.setPen(kBadgeInk);
        painter.setBrush(Qt::NoBrush);
        const QRectF text(disc.right() + 10, y, frame.right() - 16 - disc.right() - 10, 16);
        drawBadgeLines(painter, text, lineFont, lines[i], 2);
        y += 34;
    }
}

} // namespace nimbrel
