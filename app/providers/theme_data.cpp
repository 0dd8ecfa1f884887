#include "theme_data.h"

#include <algorithm>

namespace nimbrel {

namespace {

QFont makeFont(const QString& family, int pixelSize, int weight)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QColor blend(const QColor& a, const QColor& b, double t)
{
    const auto mix = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    const QColor ra = a.toRgb();
    const QColor rb = b.toRgb();
    return QColor::fromRgbF(mix(ra.redF(), rb.redF()), mix(ra.greenF(), rb.greenF()), mix(ra.blueF(), rb.blueF()),
        mix(ra.alphaF(), rb.alphaF()));
}

double blend(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace

QString ThemeData::textFamily()
{
    return QStringLiteral("Inter");
}

QString ThemeData::displayFamily()
{
    return QStringLiteral("Comfortaa");
}

ThemeData ThemeData::withTypography(ThemeData t)
{
    // Sizes follow the common type scale; weights are the product's own.
    const QString text = textFamily();
    const QString display = displayFamily();
    t.textFontFamily = text;
    t.displayFontFamily = display;
    t.displayLarge = makeFont(display, 57, 500);
    t.displayMedium = makeFont(display, 45, 500);
    t.displaySmall = makeFont(display, 36, 500);
    t.headlineLarge = makeFont(display, 32, 500);
    t.headlineMedium = makeFont(display, 28, 500);
    t.headlineSmall = makeFont(display, 24, 500);
    t.titleLarge = makeFont(text, 22, 700);
    t.titleMedium = makeFont(text, 16, 500);
    t.titleSmall = makeFont(text, 14, 500);
    t.bodyLarge = makeFont(text, 16, 400);
    t.bodyMedium = makeFont(text, 14, 400);
    t.bodySmall = makeFont(text, 12, 300);
    t.labelLarge = makeFont(text, 14, 500);
    t.labelMedium = makeFont(text, 12, 400);
    t.labelSmall = makeFont(text, 11, 400);
    t.appBarTitle = makeFont(display, 20, 500);
    return t;
}

ThemeData ThemeData::light()
{
    ThemeData t;
    t.isDark = false;
    t.pageBackground = QColor(0xF9, 0xFA, 0xFB);
    t.primary = Qt::black;
    t.onPrimary = Qt::white;
    t.secondary = Qt::black;
    t.onSecondary = Qt::black;
    t.error = QColor(0xB0, 0x00, 0x20);
    t.onError = Qt::white;
    t.surface = Qt::white;
    t.onSurface = Qt::black;
    t.background = Qt::white;
    t.onBackground = Qt::black;
    t.cardColor = Qt::white;
    t.cardElevation = 0;
    t.appBarBackground = Qt::white;
    t.appBarForeground = Qt::black;
    t.appBarElevation = 0;
    t.inputFill = QColor(0xF9, 0xFA, 0xFB);
    t.inputBorder = QColor(0xE5, 0xE7, 0xEB);
    t.inputFocusedBorder = t.primary; // the toolkit's default: the primary colour
    t.inputBorderWidth = 1;
    t.inputRadius = 8;
    t.buttonBackground = Qt::black;
    t.buttonForeground = Qt::white;
    t.buttonElevation = 0;
    t.buttonRadius = 8;
    return withTypography(t);
}

ThemeData ThemeData::dark()
{
    ThemeData t;
    t.isDark = true;
    t.pageBackground = Qt::black;
    t.primary = Qt::white;
    t.onPrimary = Qt::black;
    t.secondary = Qt::white;
    t.onSecondary = Qt::black;
    t.error = QColor(0xCF, 0x66, 0x79);
    t.onError = Qt::black;
    t.surface = QColor(0x18, 0x18, 0x1B);
    t.onSurface = Qt::white;
    t.background = QColor(0x12, 0x12, 0x12);
    t.onBackground = Qt::white;
    t.cardColor = QColor(0x18, 0x18, 0x1B);
    t.cardElevation = 0;
    t.appBarBackground = Qt::black;
    t.appBarForeground = Qt::white;
    t.appBarElevation = 0;
    t.inputFill = QColor(0x09, 0x09, 0x0B);
    t.inputBorder = QColor(0x27, 0x27, 0x2A);
    t.inputFocusedBorder = Qt::white;
    t.inputBorderWidth = 1;
    t.inputRadius = 8;
    t.buttonBackground = Qt::white;
    t.buttonForeground = Qt::black;
    t.buttonElevation = 0;
    t.buttonRadius = 8;
    return withTypography(t);
}

ThemeData ThemeData::lerp(const ThemeData& a, const ThemeData& b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    if (t <= 0.0)
        return a;
    if (t >= 1.0)
        return b;
    ThemeData r = t < 0.5 ? a : b; // brightness, families and fonts switch half way
    r.pageBackground = blend(a.pageBackground, b.pageBackground, t);
    r.primary = blend(a.primary, b.primary, t);
    r.onPrimary = blend(a.onPrimary, b.onPrimary, t);
    r.secondary = blend(a.secondary, b.secondary, t);
    r.onSecondary = blend(a.onSecondary, b.onSecondary, t);
    r.error = blend(a.error, b.error, t);
    r.onError = blend(a.onError, b.onError, t);
    r.surface = blend(a.surface, b.surface, t);
    r.onSurface = blend(a.onSurface, b.onSurface, t);
    r.background = blend(a.background, b.background, t);
    r.onBackground = blend(a.onBackground, b.onBackground, t);
    r.cardColor = blend(a.cardColor, b.cardColor, t);
    r.cardElevation = blend(a.cardElevation, b.cardElevation, t);
    r.appBarBackground = blend(a.appBarBackground, b.appBarBackground, t);
    r.appBarForeground = blend(a.appBarForeground, b.appBarForeground, t);
    r.appBarElevation = blend(a.appBarElevation, b.appBarElevation, t);
    r.inputFill = blend(a.inputFill, b.inputFill, t);
    r.inputBorder = blend(a.inputBorder, b.inputBorder, t);
    r.inputFocusedBorder = blend(a.inputFocusedBorder, b.inputFocusedBorder, t);
    r.inputBorderWidth = blend(a.inputBorderWidth, b.inputBorderWidth, t);
    r.inputRadius = blend(a.inputRadius, b.inputRadius, t);
    r.buttonBackground = blend(a.buttonBackground, b.buttonBackground, t);
    r.buttonForeground = blend(a.buttonForeground, b.buttonForeground, t);
    r.buttonElevation = blend(a.buttonElevation, b.buttonElevation, t);
    r.buttonRadius = blend(a.buttonRadius, b.buttonRadius, t);
    return r;
}

} // namespace nimbrel
