#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtQml/qqmlregistration.h>

namespace nimbrel {

// The rules of a draggable bottom sheet, in fractions of the height it may
// take (its parent's): where a drag puts it, whether letting go dismisses it
// or where it settles, and when its content scrolls instead of the sheet.
// BottomSheet.qml holds one and only animates what it answers.
class SheetGeometry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double minFraction READ minFraction WRITE setMinFraction NOTIFY rangeChanged)
    Q_PROPERTY(double maxFraction READ maxFraction WRITE setMaxFraction NOTIFY rangeChanged)
    Q_PROPERTY(double dismissSlack READ dismissSlack CONSTANT)

public:
    // Let go this far (in fractions) below the lowest size, the sheet goes away.
    static constexpr double kDismissSlack = 0.08;
    // Within this of the largest size the sheet counts as fully open.
    static constexpr double kFullyOpenTolerance = 0.002;

    explicit SheetGeometry(QObject* parent = nullptr);

    double minFraction() const { return m_min; }
    double maxFraction() const { return m_max; }
    double dismissSlack() const { return kDismissSlack; }
    void setMinFraction(double value);
    void setMaxFraction(double value);

    // A size the sheet may rest at: within [min, max].
    Q_INVOKABLE double clamp(double fraction) const;
    // A programmatic size (opening, resizing): within [min, max] as well.
    Q_INVOKABLE double target(double fraction) const { return clamp(fraction); }
    // The size while dragging: the start size moved by `deltaY` pixels
    // (positive = down) of a parent `height` pixels high. It may go below the
    // range (towards dismissing), never above it nor below 0.
    Q_INVOKABLE double dragTo(double startFraction, double deltaY, double height) const;
    // Letting go at `fraction`: does the sheet go away?
    Q_INVOKABLE bool shouldDismiss(double fraction) const;
    // Letting go at `fraction` without dismissing: where it settles.
    Q_INVOKABLE double settle(double fraction) const { return clamp(fraction); }
    // The content scrolls (instead of the sheet moving) only when the sheet is fully open.
    Q_INVOKABLE bool contentScrolls(double fraction) const;
    // A wheel or touchpad turn over the content of a sheet that is not fully
    // open: moves `flickable` (a Flickable or ListView) by the turn, within its
    // extent. The touchpad's pixels count as they are; a wheel notch (120) is
    // the platform's lines of 20 pixels. True when the content moved.
    Q_INVOKABLE bool scrollContent(QObject* flickable, QPointF pixelDelta, QPointF angleDelta) const;
    // The same rule on plain numbers: the new contentY.
    static double scrolledY(double contentY, double minY, double maxY, QPointF pixelDelta, QPointF angleDelta);

Q_SIGNALS:
    void rangeChanged();

private:
    double m_min = 0.5;
    double m_max = 0.9;
};

} // namespace nimbrel
