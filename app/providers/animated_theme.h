#pragma once

#include "theme_data.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace nimbrel {

class ThemeProvider;

// The theme screens bind to (`Theme.current` in QML). It follows the
// ThemeProvider and blends from the old theme to the new one over 200 ms on
// a linear curve whenever the mode changes. Pages with a fixed look whatever
// the mode (the sign-in pages are always dark) bind to `Theme.dark` or
// `Theme.light` instead.
class AnimatedTheme : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(nimbrel::ThemeData current READ current NOTIFY currentChanged)
    Q_PROPERTY(nimbrel::ThemeData dark READ dark CONSTANT)
    Q_PROPERTY(nimbrel::ThemeData light READ light CONSTANT)
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)

public:
    static constexpr int kDurationMs = 200;

    explicit AnimatedTheme(ThemeProvider* provider, QObject* parent = nullptr);
    static AnimatedTheme* create(QQmlEngine* engine, QJSEngine*);

    ThemeData current() const { return m_current; }
    static ThemeData dark() { return ThemeData::dark(); }
    static ThemeData light() { return ThemeData::light(); }
    bool animating() const { return m_animation.state() == QAbstractAnimation::Running; }

    // A theme colour at the given opacity (0 to 1), for shadows and tints.
    Q_INVOKABLE static QColor withAlpha(const QColor& colour, double alpha);

Q_SIGNALS:
    void currentChanged();
    void animatingChanged();

private:
    void onModeChanged();

    QPointer<ThemeProvider> m_provider;
    ThemeData m_current;
    ThemeData m_from;
    ThemeData m_to;
    QVariantAnimation m_animation;
};

} // namespace nimbrel
