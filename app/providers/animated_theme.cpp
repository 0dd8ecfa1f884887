/*
 * Blends the theme on screen from its present colours to the ones the ThemeProvider reports after
 * a mode change. An animated value from 0 to 1 mixes m_from and m_to into m_current, and
 * currentChanged announces the result.
 */
#include "animated_theme.h"

#include "my_app.h"
#include "theme_provider.h"

#include <algorithm>

namespace nimbrel {

AnimatedTheme::AnimatedTheme(ThemeProvider* provider, QObject* parent)
    : QObject(parent)
    , m_provider(provider)
    , m_current(provider->currentTheme())
{
    m_animation.setDuration(kDurationMs);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    // Connected after the values are set, so setup cannot overwrite m_current with a blend of ends
    // not yet chosen.
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_current = ThemeData::lerp(m_from, m_to, v.toDouble());
        Q_EMIT currentChanged();
    });
    connect(&m_animation, &QVariantAnimation::stateChanged, this, &AnimatedTheme::animatingChanged);
    connect(provider, &ThemeProvider::themeModeChanged, this, &AnimatedTheme::onModeChanged);
}

AnimatedTheme* AnimatedTheme::create(QQmlEngine* engine, QJSEngine*)
{
    return MyApp::exposeToQml(engine, MyApp::of(engine)->animatedTheme());
}

QColor AnimatedTheme::withAlpha(const QColor& colour, double alpha)
{
    QColor c = colour.toRgb();
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

void AnimatedTheme::onModeChanged()
{
    if (!m_provider)
        return;
    const ThemeData target = m_provider->currentTheme();
    // A repeated signal for the same target lets the running blend finish instead of restarting
    // its 200 ms.
    if (target == m_to && animating())
        return;
    // Start from wherever the blend is now, so a quick double toggle reverses smoothly.
    m_from = m_current;
    m_to = target;
    m_animation.stop();
    if (m_from == m_to)
        return;
    m_animation.start();
}

} // namespace nimbrel
