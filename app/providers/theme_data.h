#pragma once

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQml/qqmlregistration.h>

namespace nimbrel {

// One theme: the colours, shapes and text styles every screen draws with.
// Only the values below carry meaning; everything else is the toolkit's default.
class ThemeData {
    Q_GADGET
    QML_VALUE_TYPE(themeData)

    Q_PROPERTY(bool isDark MEMBER isDark)
    Q_PROPERTY(QColor pageBackground MEMBER pageBackground)
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary)
    Q_PROPERTY(QColor secondary MEMBER secondary)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary)
    Q_PROPERTY(QColor error MEMBER error)
    Q_PROPERTY(QColor onError MEMBER onError)
    Q_PROPERTY(QColor surface MEMBER surface)
    Q_PROPERTY(QColor onSurface MEMBER onSurface)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor onBackground MEMBER onBackground)
    Q_PROPERTY(QColor cardColor MEMBER cardColor)
    Q_PROPERTY(double cardElevation MEMBER cardElevation)
    Q_PROPERTY(QColor appBarBackground MEMBER appBarBackground)
    Q_PROPERTY(QColor appBarForeground MEMBER appBarForeground)
    Q_PROPERTY(double appBarElevation MEMBER appBarElevation)
    Q_PROPERTY(QColor inputFill MEMBER inputFill)
    Q_PROPERTY(QColor inputBorder MEMBER inputBorder)
    Q_PROPERTY(QColor inputFocusedBorder MEMBER inputFocusedBorder)
    Q_PROPERTY(double inputBorderWidth MEMBER inputBorderWidth)
    Q_PROPERTY(double inputRadius MEMBER inputRadius)
    Q_PROPERTY(QColor buttonBackground MEMBER buttonBackground)
    Q_PROPERTY(QColor buttonForeground MEMBER buttonForeground)
    Q_PROPERTY(double buttonElevation MEMBER buttonElevation)
    Q_PROPERTY(double buttonRadius MEMBER buttonRadius)
    Q_PROPERTY(QString textFontFamily MEMBER textFontFamily)
    Q_PROPERTY(QString displayFontFamily MEMBER displayFontFamily)
    Q_PROPERTY(QFont displayLarge MEMBER displayLarge)
    Q_PROPERTY(QFont displayMedium MEMBER displayMedium)
    Q_PROPERTY(QFont displaySmall MEMBER displaySmall)
    Q_PROPERTY(QFont headlineLarge MEMBER headlineLarge)
    Q_PROPERTY(QFont headlineMedium MEMBER headlineMedium)
    Q_PROPERTY(QFont headlineSmall MEMBER headlineSmall)
    Q_PROPERTY(QFont titleLarge MEMBER titleLarge)
    Q_PROPERTY(QFont titleMedium MEMBER titleMedium)
    Q_PROPERTY(QFont titleSmall MEMBER titleSmall)
    Q_PROPERTY(QFont bodyLarge MEMBER bodyLarge)
    Q_PROPERTY(QFont bodyMedium MEMBER bodyMedium)
    Q_PROPERTY(QFont bodySmall MEMBER bodySmall)
    Q_PROPERTY(QFont labelLarge MEMBER labelLarge)
    Q_PROPERTY(QFont labelMedium MEMBER labelMedium)
    Q_PROPERTY(QFont labelSmall MEMBER labelSmall)
    Q_PROPERTY(QFont appBarTitle MEMBER appBarTitle)

public:
    // Font families shipped with the client (see assets/fonts).
    static QString textFamily();
    static QString displayFamily();

    static ThemeData light();
    static ThemeData dark();

    // A blend between two themes for the theme-change animation; `t` in [0, 1].
    // Colours and numbers blend; the brightness and the fonts switch half way.
    static ThemeData lerp(const ThemeData& a, const ThemeData& b, double t);

    bool operator==(const ThemeData&) const = default;

    bool isDark = false;
    QColor pageBackground;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor background;
    QColor onBackground;
    QColor cardColor;
    double cardElevation = 0;
    QColor appBarBackground;
    QColor appBarForeground;
    double appBarElevation = 0;
    QColor inputFill;
    QColor inputBorder;
    QColor inputFocusedBorder;
    double inputBorderWidth = 1;
    double inputRadius = 8;
    QColor buttonBackground;
    QColor buttonForeground;
    double buttonElevation = 0;
    double buttonRadius = 8;
    QString textFontFamily;
    QString displayFontFamily;
    QFont displayLarge;
    QFont displayMedium;
    QFont displaySmall;
    QFont headlineLarge;
    QFont headlineMedium;
    QFont headlineSmall;
    QFont titleLarge;
    QFont titleMedium;
    QFont titleSmall;
    QFont bodyLarge;
    QFont bodyMedium;
    QFont bodySmall;
    QFont labelLarge;
    QFont labelMedium;
    QFont labelSmall;
    QFont appBarTitle;

private:
    static ThemeData withTypography(ThemeData t);
};

} // namespace nimbrel
