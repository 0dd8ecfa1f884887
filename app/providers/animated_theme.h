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
// a linear curve whenever the mode changes.
class AnimatedTheme : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(nimbrel::ThemeData current READ current NOTIFY currentChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)

public:
    static constexpr int kDurationMs = 200;

    explicit AnimatedTheme(ThemeProvider* provider, QObject* parent = nullptr);
    static AnimatedTheme* create(QQmlEngine* engine, QJSEngine*);

    ThemeData current() const { return m_current; }
    bool animating() const { return m_animation.state() == QAbstractAnimation::Running; }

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
