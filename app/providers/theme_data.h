#pragma once

#include <QtCore/QList>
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
    Q_PROPERTY(QColor primaryPressed MEMBER primaryPressed)
    Q_PROPERTY(QColor foreground MEMBER foreground)
    Q_PROPERTY(QColor mutedForeground MEMBER mutedForeground)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary)
    Q_PROPERTY(QColor textTertiary MEMBER textTertiary)
    Q_PROPERTY(QColor textSubtle MEMBER textSubtle)
    Q_PROPERTY(QColor textFaint MEMBER textFaint)
    Q_PROPERTY(QColor bodyText MEMBER bodyText)
    Q_PROPERTY(QColor disabledForeground MEMBER disabledForeground)
    Q_PROPERTY(QColor border MEMBER border)
    Q_PROPERTY(QColor borderStrong MEMBER borderStrong)
    Q_PROPERTY(QColor controlBorder MEMBER controlBorder)
    Q_PROPERTY(QColor divider MEMBER divider)
    Q_PROPERTY(QColor separator MEMBER separator)
    Q_PROPERTY(QColor muted MEMBER muted)
    Q_PROPERTY(QColor hover MEMBER hover)
    Q_PROPERTY(QColor hoverSubtle MEMBER hoverSubtle)
    Q_PROPERTY(QColor selection MEMBER selection)
    Q_PROPERTY(QColor accent MEMBER accent)
    Q_PROPERTY(QColor onAccent MEMBER onAccent)
    Q_PROPERTY(QColor buttonPressed MEMBER buttonPressed)
    Q_PROPERTY(QColor buttonDisabled MEMBER buttonDisabled)
    Q_PROPERTY(QColor sheetHandle MEMBER sheetHandle)
    Q_PROPERTY(QColor scrim MEMBER scrim)
    Q_PROPERTY(QColor shadow MEMBER shadow)
    Q_PROPERTY(QColor danger MEMBER danger)
    Q_PROPERTY(QColor onDanger MEMBER onDanger)
    Q_PROPERTY(QColor dangerStrong MEMBER dangerStrong)
    Q_PROPERTY(QColor dangerSurface MEMBER dangerSurface)
    Q_PROPERTY(QColor dangerBorder MEMBER dangerBorder)
    Q_PROPERTY(QColor success MEMBER success)
    Q_PROPERTY(QColor onSuccess MEMBER onSuccess)
    Q_PROPERTY(QColor warning MEMBER warning)
    Q_PROPERTY(QColor info MEMBER info)
    Q_PROPERTY(QColor brand MEMBER brand)
    Q_PROPERTY(QColor dayDimmed MEMBER dayDimmed)
    Q_PROPERTY(QColor slotAccent MEMBER slotAccent)
    Q_PROPERTY(QColor infoSurface MEMBER infoSurface)
    Q_PROPERTY(QColor infoTitle MEMBER infoTitle)
    Q_PROPERTY(QColor infoText MEMBER infoText)
    Q_PROPERTY(QColor infoBorder MEMBER infoBorder)
    Q_PROPERTY(QColor avatarFill MEMBER avatarFill)
    Q_PROPERTY(QColor onAvatarFill MEMBER onAvatarFill)
    Q_PROPERTY(QColor avatarGradientStart MEMBER avatarGradientStart)
    Q_PROPERTY(QColor avatarGradientEnd MEMBER avatarGradientEnd)
    Q_PROPERTY(QColor onAvatarGradient MEMBER onAvatarGradient)
    Q_PROPERTY(QColor splashBackground MEMBER splashBackground)
    Q_PROPERTY(QColor landingBackground MEMBER landingBackground)
    Q_PROPERTY(QColor onLanding MEMBER onLanding)
    Q_PROPERTY(QColor onPhoto MEMBER onPhoto)
    Q_PROPERTY(QColor badgeGradientStart MEMBER badgeGradientStart)
    Q_PROPERTY(QColor badgeGradientEnd MEMBER badgeGradientEnd)
    Q_PROPERTY(QColor qrModule MEMBER qrModule)
    Q_PROPERTY(QColor qrTile MEMBER qrTile)
    Q_PROPERTY(QColor visitTour MEMBER visitTour)
    Q_PROPERTY(QColor visitFullday MEMBER visitFullday)
    Q_PROPERTY(QColor visitExchange MEMBER visitExchange)
    Q_PROPERTY(QColor todayPill MEMBER todayPill)
    Q_PROPERTY(QColor dayPill MEMBER dayPill)
    Q_PROPERTY(QColor onDayPill MEMBER onDayPill)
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

    // Every colour member, for code that treats them alike (blending, tests).
    static const QList<QColor ThemeData::*>& colourMembers();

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
    // Semantic colours of the screens; each says where it is used.
    QColor primaryPressed; // A button in the primary colour while pressed.
    QColor foreground; // Text and symbols on cards and sheets.
    QColor mutedForeground; // Quieter text: hints, placeholders, secondary symbols.
    QColor textSecondary; // Secondary text of the layout and plain pages.
    QColor textTertiary; // Text further back than the secondary one (pending items, small print).
    QColor textSubtle; // Explanations under titles and fields, quiet actions.
    QColor textFaint; // Times and notes that only accompany other text.
    QColor bodyText; // Longer running text inside cards.
    QColor disabledForeground; // Text of a control that takes no input.
    QColor border; // Lines around boxes, sections and badges.
    QColor borderStrong; // The line of an opened section or a control with the keyboard.
    QColor controlBorder; // The line around a secondary button.
    QColor divider; // Lines between the layout's parts, around cards and list items.
    QColor separator; // The line under a sheet's header.
    QColor muted; // Box fill inside a sheet or card; the hover of small buttons there.
    QColor hover; // The hover of the layout's buttons and menu items.
    QColor hoverSubtle; // The hover of a secondary button.
    QColor selection; // Selected text in a field.
    QColor accent; // Fill of the main action of a sheet and of chosen chips.
    QColor onAccent; // Text and symbols on the accent colour.
    QColor buttonPressed; // A button in the button colours while pressed.
    QColor buttonDisabled; // A button in the button colours while it takes no input.
    QColor sheetHandle; // The grab handle at the top of a sheet.
    QColor scrim; // The barrier dimming what lies under a sheet or an overlay.
    QColor shadow; // Shadows, drawn at low opacity.
    QColor danger; // Errors, destructive actions, unread badges.
    QColor onDanger; // Text on the danger colours.
    QColor dangerStrong; // Fill of a button that confirms a destructive action.
    QColor dangerSurface; // The hover fill of a destructive row.
    QColor dangerBorder; // The line around a destructive row.
    QColor success; // Met requirements and other good news.
    QColor onSuccess; // Text and symbols on the success colour (an approving button).
    QColor warning; // Running short: a room with few free hours, a half-used day, a pending request.
    QColor info; // Marks of new, unread things.
    QColor brand; // The venue's orange: today, the current month, half-taken days.
    QColor dayDimmed; // Calendar days that cannot be booked or are full.
    QColor slotAccent; // A free period in the period picker, and its selection.
    QColor infoSurface; // Fill of an information box.
    QColor infoTitle; // Symbol and title of an information box.
    QColor infoText; // Text of an information box.
    QColor infoBorder; // The line around an unread item.
    QColor avatarFill; // An avatar without a picture.
    QColor onAvatarFill; // The initial on avatarFill.
    QColor avatarGradientStart; // The large avatar without a picture: top of its gradient.
    QColor avatarGradientEnd; // The large avatar without a picture: bottom of its gradient.
    QColor onAvatarGradient; // The initial on the avatar gradient.
    QColor splashBackground; // The start-up page, the same in both themes.
    QColor landingBackground; // The public landing page, dark in both themes.
    QColor onLanding; // Text on the landing page.
    QColor onPhoto; // Text and marks over a photograph's dark gradient and on the status badges there.
    QColor badgeGradientStart; // A visitor's access badge: the top left of its diagonal gradient.
    QColor badgeGradientEnd; // A visitor's access badge: the bottom right of its gradient.
    QColor qrModule; // The dark modules of a QR code on screen (light ones in the dark theme).
    QColor qrTile; // The tile under a QR code.
    QColor visitTour; // A Quorin Tour: its chip's text, and its fill at low opacity.
    QColor visitFullday; // A full-day Quorin visit: its chip.
    QColor visitExchange; // An Innovation Exchange: its chip.
    QColor todayPill; // The agenda: today's weekday pill.
    QColor dayPill; // The agenda: the weekday pill of any other day.
    QColor onDayPill; // The weekday on either pill.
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
    static ThemeData withSharedColours(ThemeData t);
};

} // namespace nimbrel
