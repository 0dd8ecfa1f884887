/*
 * Builds the light and dark themes as plain values and computes the steps between them. light()
 * and dark() each fill in the members that belong to one theme, then pass the value through
 * withSharedColours() and withTypography(), which add what both have in common. The primary colour
 * has to be set before the shared step, because one shared colour is derived from it. lerp() mixes
 * two finished themes and walks the table from colourMembers() to reach the colours, so that table
 * and the class have to stay in step.
 */
#include "theme_data.h"

#include <algorithm>

namespace nimbrel {

namespace {

// The size is in pixels, not points, so it doesn't vary with the screen's DPI setting. The weight
// comes in as a plain number such as 500 and is cast because setWeight takes the enum.
QFont makeFont(const QString& family, int pixelSize, int weight)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// Mixes each channel on its own, alpha included, so a translucent colour fades in opacity too.
// Both ends are brought to RGB first. From black to white at t = 0.25, each of red, green and blue
// becomes 0 + (1 - 0) * 0.25 = 0.25, while alpha stays 1.
QColor blend(const QColor& a, const QColor& b, double t)
{
    const auto mix = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    const QColor ra = a.toRgb();
    const QColor rb = b.toRgb();
    return QColor::fromRgbF(mix(ra.redF(), rb.redF()), mix(ra.greenF(), rb.greenF()), mix(ra.blueF(), rb.blueF()),
        mix(ra.alphaF(), rb.alphaF()));
}

// Doesn't limit t: a value outside 0 to 1 would overshoot either end. lerp() clamps before it
// calls this.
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

// Works on its own copy and writes only the families and fonts, so it doesn't matter whether it
// runs before or after withSharedColours().
ThemeData ThemeData::withTypography(ThemeData t)
{
    // Sizes follow the common type scale; weights are the product's own.
    const QString text = textFamily();
    // The display family serves the display and headline styles and the app bar title; the title,
    // body and label styles use the text family.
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

// Needs t.primary to be set already, since primaryPressed is computed from it here. darker(115)
// divides the HSV brightness by 1.15: white (255) drops to about 222, and black stays black
// because its brightness is 0. A later change to primary wouldn't carry over to primaryPressed.
ThemeData ThemeData::withSharedColours(ThemeData t)
{
    // The same in both themes.
    t.mutedForeground = QColor(0x71, 0x71, 0x7A);
    t.textFaint = QColor(0x9C, 0xA3, 0xAF);
    // Scrim and shadow are stored fully opaque, so any translucency has to be applied where they
    // are drawn.
    t.scrim = QColor(0x00, 0x00, 0x00);
    t.shadow = QColor(0x00, 0x00, 0x00);
    t.danger = QColor(0xEF, 0x44, 0x44);
    t.onDanger = QColor(0xFF, 0xFF, 0xFF);
    t.dangerStrong = QColor(0xDC, 0x26, 0x26);
    t.success = QColor(0x22, 0xC5, 0x5E);
    t.onSuccess = QColor(0xFF, 0xFF, 0xFF);
    t.warning = QColor(0xF9, 0x73, 0x16);
    t.info = QColor(0x3B, 0x82, 0xF6);
    t.brand = QColor(0xF0, 0x5E, 0x1B);
    t.avatarGradientStart = QColor(0x18, 0x18, 0x1B);
    t.avatarGradientEnd = QColor(0x71, 0x71, 0x7A);
    t.onAvatarGradient = QColor(0xFF, 0xFF, 0xFF);
    t.splashBackground = QColor(0xFF, 0xFF, 0xFF);
    t.landingBackground = QColor(0x0A, 0x0A, 0x0A);
    t.onLanding = QColor(0xFF, 0xFF, 0xFF);
    t.onPhoto = QColor(0xFF, 0xFF, 0xFF);
    // Some blues here and in info are equal but kept as separate members, so one use can be
    // recoloured without touching the others.
    t.visitTour = QColor(0x3B, 0x82, 0xF6);
    t.visitFullday = QColor(0x8B, 0x5C, 0xF6);
    t.visitExchange = QColor(0x06, 0xB6, 0xD4);
    t.todayPill = QColor(0x3B, 0x82, 0xF6);
    t.onDayPill = QColor(0xFF, 0xFF, 0xFF);
    // Follows the theme's own primary colour.
    t.primaryPressed = t.primary.darker(115);
    return t;
}

// Sets only what differs by theme or isn't covered by the two helpers. A colour that neither this
// nor a helper assigns would stay an invalid QColor, so a new member needs a value here and in
// dark(), or one in withSharedColours().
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
    t.dayDimmed = QColor(0xD1, 0xD5, 0xDB);
    t.slotAccent = QColor(0x05, 0x96, 0x69);
    t.inputFill = QColor(0xF9, 0xFA, 0xFB);
    t.inputBorder = QColor(0xE5, 0xE7, 0xEB);
    // Copies the value at this moment, so it has to come after the assignment of primary above.
    t.inputFocusedBorder = t.primary; // the toolkit's default: the primary colour
    t.inputBorderWidth = 1;
    t.inputRadius = 8;
    t.buttonBackground = Qt::black;
    t.buttonForeground = Qt::white;
    t.buttonElevation = 0;
    t.buttonRadius = 8;
    t.foreground = QColor(0x18, 0x18, 0x1B);
    t.textSecondary = QColor(0x6B, 0x72, 0x80);
    t.textTertiary = QColor(0x9C, 0xA3, 0xAF);
    t.textSubtle = QColor(0x6B, 0x72, 0x80);
    t.bodyText = QColor(0x37, 0x41, 0x51);
    t.disabledForeground = QColor(0xA1, 0xA1, 0xAA);
    t.border = QColor(0xE4, 0xE4, 0xE7);
    t.borderStrong = QColor(0xA1, 0xA1, 0xAA);
    t.controlBorder = QColor(0xD1, 0xD5, 0xDB);
    t.divider = QColor(0xE5, 0xE7, 0xEB);
    t.separator = QColor(0xE4, 0xE4, 0xE7);
    t.muted = QColor(0xF4, 0xF4, 0xF5);
    t.hover = QColor(0xF3, 0xF4, 0xF6);
    t.hoverSubtle = QColor(0xF9, 0xFA, 0xFB);
    t.selection = QColor(0xE4, 0xE4, 0xE7);
    t.accent = QColor(0x18, 0x18, 0x1B);
    t.onAccent = QColor(0xFF, 0xFF, 0xFF);
    t.buttonPressed = QColor(0x27, 0x27, 0x2A);
    t.buttonDisabled = QColor(0xA1, 0xA1, 0xAA);
    t.sheetHandle = QColor(0xD4, 0xD4, 0xD8);
    t.dangerSurface = QColor(0xFE, 0xF2, 0xF2);
    t.dangerBorder = QColor(0xFE, 0xCA, 0xCA);
    t.infoSurface = QColor(0xEF, 0xF6, 0xFF);
    t.infoTitle = QColor(0x1D, 0x4E, 0xD8);
    t.infoText = QColor(0x1E, 0x3A, 0x8A);
    t.infoBorder = QColor(0xBF, 0xDB, 0xFE);
    t.avatarFill = QColor(0xE5, 0xE7, 0xEB);
    t.onAvatarFill = QColor(0x11, 0x18, 0x27);
    t.badgeGradientStart = QColor(0xFF, 0xFF, 0xFF);
    t.badgeGradientEnd = QColor(0xF4, 0xF4, 0xF5);
    t.qrModule = QColor(0x00, 0x00, 0x00);
    t.qrTile = QColor(0xFF, 0xFF, 0xFF);
    t.dayPill = QColor(0x9C, 0xA3, 0xAF);
    // The inner call runs first and reads primary, which is why both helpers come last.
    return withTypography(withSharedColours(t));
}

// Assigns the same set of members as light(), so the two can be compared and blended member by
// member.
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
    // Surfaces and cards are a little lighter than the black page, which sets them apart although
    // their elevation is 0.
    t.surface = QColor(0x18, 0x18, 0x1B);
    t.onSurface = Qt::white;
    t.background = QColor(0x12, 0x12, 0x12);
    t.onBackground = Qt::white;
    t.cardColor = QColor(0x18, 0x18, 0x1B);
    t.cardElevation = 0;
    t.appBarBackground = Qt::black;
    t.appBarForeground = Qt::white;
    t.appBarElevation = 0;
    t.dayDimmed = QColor(0x66, 0x66, 0x66);
    t.slotAccent = QColor(0x10, 0xB9, 0x81);
    t.inputFill = QColor(0x09, 0x09, 0x0B);
    t.inputBorder = QColor(0x27, 0x27, 0x2A);
    t.inputFocusedBorder = Qt::white;
    t.inputBorderWidth = 1;
    t.inputRadius = 8;
    t.buttonBackground = Qt::white;
    t.buttonForeground = Qt::black;
    t.buttonElevation = 0;
    t.buttonRadius = 8;
    t.foreground = QColor(0xFA, 0xFA, 0xFA);
    // The two greys of light() change places here: text further back has to be closer to the
    // background, so it is lighter on white and darker on black.
    t.textSecondary = QColor(0x9C, 0xA3, 0xAF);
    t.textTertiary = QColor(0x6B, 0x72, 0x80);
    t.textSubtle = QColor(0xA1, 0xA1, 0xAA);
    t.bodyText = QColor(0xD4, 0xD4, 0xD8);
    t.disabledForeground = QColor(0x52, 0x52, 0x5B);
    t.border = QColor(0x3F, 0x3F, 0x46);
    t.borderStrong = QColor(0x71, 0x71, 0x7A);
    t.controlBorder = QColor(0x3F, 0x3F, 0x46);
    t.divider = QColor(0x27, 0x27, 0x2A);
    t.separator = QColor(0x27, 0x27, 0x2A);
    t.muted = QColor(0x27, 0x27, 0x2A);
    t.hover = QColor(0x18, 0x18, 0x1B);
    t.hoverSubtle = QColor(0x18, 0x18, 0x1B);
    t.selection = QColor(0x3F, 0x3F, 0x46);
    t.accent = QColor(0xFA, 0xFA, 0xFA);
    t.onAccent = QColor(0x18, 0x18, 0x1B);
    t.buttonPressed = QColor(0xE4, 0xE4, 0xE7);
    t.buttonDisabled = QColor(0x52, 0x52, 0x5B);
    t.sheetHandle = QColor(0x52, 0x52, 0x5B);
    t.dangerSurface = QColor(0x2A, 0x15, 0x15);
    t.dangerBorder = QColor(0x7F, 0x1D, 0x1D);
    t.infoSurface = QColor(0x17, 0x25, 0x54);
    t.infoTitle = QColor(0x93, 0xC5, 0xFD);
    // Text and border swap their light() values: pale blue text with a deep blue line, instead of
    // the reverse.
    t.infoText = QColor(0xBF, 0xDB, 0xFE);
    t.infoBorder = QColor(0x1E, 0x3A, 0x8A);
    t.avatarFill = QColor(0x3F, 0x3F, 0x46);
    t.onAvatarFill = QColor(0xFF, 0xFF, 0xFF);
    t.badgeGradientStart = QColor(0x27, 0x27, 0x2A);
    t.badgeGradientEnd = QColor(0x0A, 0x0A, 0x0A);
    // Modules and tile are inverted together to keep full contrast between them.
    t.qrModule = QColor(0xFF, 0xFF, 0xFF);
    t.qrTile = QColor(0x00, 0x00, 0x00);
    t.dayPill = QColor(0x52, 0x52, 0x5B);
    return withTypography(withSharedColours(t));
}

// Lists pointers to members, so a caller can apply one to any theme, as in theme.*member. A colour
// missing from the list still compiles, but lerp() would make it jump half way instead of fading.
const QList<QColor ThemeData::*>& ThemeData::colourMembers()
{
    // Built once, on the first call, and shared by later callers through the returned reference.
    static const QList<QColor ThemeData::*> members {
        &ThemeData::pageBackground,
        &ThemeData::primary,
        &ThemeData::onPrimary,
        &ThemeData::secondary,
        &ThemeData::onSecondary,
        &ThemeData::error,
        &ThemeData::onError,
        &ThemeData::surface,
        &ThemeData::onSurface,
        &ThemeData::background,
        &ThemeData::onBackground,
        &ThemeData::cardColor,
        &ThemeData::appBarBackground,
        &ThemeData::appBarForeground,
        &ThemeData::inputFill,
        &ThemeData::inputBorder,
        &ThemeData::inputFocusedBorder,
        &ThemeData::buttonBackground,
        &ThemeData::buttonForeground,
        &ThemeData::primaryPressed,
        &ThemeData::foreground,
        &ThemeData::mutedForeground,
        &ThemeData::textSecondary,
        &ThemeData::textTertiary,
        &ThemeData::textSubtle,
        &ThemeData::textFaint,
        &ThemeData::bodyText,
        &ThemeData::disabledForeground,
        &ThemeData::border,
        &ThemeData::borderStrong,
        &ThemeData::controlBorder,
        &ThemeData::divider,
        &ThemeData::separator,
        &ThemeData::muted,
        &ThemeData::hover,
        &ThemeData::hoverSubtle,
        &ThemeData::selection,
        &ThemeData::accent,
        &ThemeData::onAccent,
        &ThemeData::buttonPressed,
        &ThemeData::buttonDisabled,
        &ThemeData::sheetHandle,
        &ThemeData::scrim,
        &ThemeData::shadow,
        &ThemeData::danger,
        &ThemeData::onDanger,
        &ThemeData::dangerStrong,
        &ThemeData::dangerSurface,
        &ThemeData::dangerBorder,
        &ThemeData::success,
        &ThemeData::onSuccess,
        &ThemeData::warning,
        &ThemeData::info,
        &ThemeData::brand,
        &ThemeData::dayDimmed,
        &ThemeData::slotAccent,
        &ThemeData::infoSurface,
        &ThemeData::infoTitle,
        &ThemeData::infoText,
        &ThemeData::infoBorder,
        &ThemeData::avatarFill,
        &ThemeData::onAvatarFill,
        &ThemeData::avatarGradientStart,
        &ThemeData::avatarGradientEnd,
        &ThemeData::onAvatarGradient,
        &ThemeData::splashBackground,
        &ThemeData::landingBackground,
        &ThemeData::onLanding,
        &ThemeData::onPhoto,
        &ThemeData::badgeGradientStart,
        &ThemeData::badgeGradientEnd,
        &ThemeData::qrModule,
        &ThemeData::qrTile,
        &ThemeData::visitTour,
        &ThemeData::visitFullday,
        &ThemeData::visitExchange,
        &ThemeData::todayPill,
        &ThemeData::dayPill,
        &ThemeData::onDayPill,
    };
    return members;
}

// Both inputs are left untouched; the result is a new theme.
ThemeData ThemeData::lerp(const ThemeData& a, const ThemeData& b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // The ends return exact copies, so a finished animation compares equal to its target theme,
    // with no rounding left from the mixing.
    if (t <= 0.0)
        return a;
    if (t >= 1.0)
        return b;
    // At exactly 0.5 the second theme is taken. This copy also decides any member that isn't
    // overwritten below.
    ThemeData r = t < 0.5 ? a : b; // brightness, families and fonts switch half way
    // From light() to dark() at t = 0.25, the red of pageBackground goes from 249 towards 0 and
    // lands near 187. primaryPressed is mixed like the others, not derived again from the mixed
    // primary.
    for (QColor ThemeData::*colour : colourMembers())
        r.*colour = blend(a.*colour, b.*colour, t);
    // Numbers aren't in the colour table, so each is blended by name and a new one needs its own
    // line. Between light() and dark() they stay constant, as both use equal values: a radius is 8
    // + (8 - 8) * t = 8.
    r.cardElevation = blend(a.cardElevation, b.cardElevation, t);
    r.appBarElevation = blend(a.appBarElevation, b.appBarElevation, t);
    r.inputBorderWidth = blend(a.inputBorderWidth, b.inputBorderWidth, t);
    r.inputRadius = blend(a.inputRadius, b.inputRadius, t);
    r.buttonElevation = blend(a.buttonElevation, b.buttonElevation, t);
    r.buttonRadius = blend(a.buttonRadius, b.buttonRadius, t);
    return r;
}

} // namespace nimbrel
