#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QQmlEngine;
class QJSEngine;
class QTimer;
class QVariantAnimation;

namespace nimbrel {

class MyApp;
class ThemeProvider;

// The toasts on screen, newest first (row 0), each with its own timers and
// its own entrance/exit motion. The toast layer of the window draws them.
//
// C++:  ToastNotification::forRoot(app)->show(QStringLiteral("Saved"), ToastType::Success);
// QML:  ToastNotification.show("Saved", ToastNotification.Success)
//
// A toast enters over 400 ms, stays for its duration (6 s unless given),
// then leaves by playing its entrance backwards and is removed. `close`
// starts the leaving at once. Each toast is independent of the others.
class ToastNotification : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(int motionMs READ motionMs CONSTANT)

public:
    enum class ToastType { Success, Error, Info, Warning };
    Q_ENUM(ToastType)

    enum Role {
        IdRole = Qt::UserRole + 1,
        MessageRole,
        TypeRole,
        SymbolRole,
        BackgroundRole,
        TextColorRole,
        AccentRole,
        BorderColorRole,
        CloseColorRole,
        ClosingRole,
        ProgressRole,
        OffsetRole,
        ScaleRole,
        OpacityRole,
    };

    static constexpr int kDefaultDurationMs = 6000;
    static constexpr int kMotionMs = 400;
    // Where the entrance starts: this many card heights above the place.
    static constexpr double kStartOffset = -1.2;
    static constexpr double kStartScale = 0.85;
    // The fade-in ends at this fraction of the entrance.
    static constexpr double kFadeEnd = 0.7;

    struct Palette {
        QColor background;
        QColor text;
        QColor accent;
    };
    // The colours of a type in the light or dark theme.
    static Palette palette(ToastType type, bool dark);
    // The Material Icons name of the type's symbol.
    static QString symbol(ToastType type);
    static QString typeName(ToastType type);

    // Motion at entrance progress t in [0, 1] (1 = in place): the vertical
    // offset in card heights, the scale and the opacity.
    static double offsetAt(double t);
    static double scaleAt(double t);
    static double opacityAt(double t);

    // No default: QML must build the singleton through create(), which hands out the root's.
    explicit ToastNotification(QObject* parent);
    ~ToastNotification() override;

    static ToastNotification* create(QQmlEngine* engine, QJSEngine*);
    // The root's toasts, following the root's theme; created on first use.
    static ToastNotification* forRoot(MyApp* app);

    // Shows a toast and returns its id at once. A negative duration counts as 0.
    Q_INVOKABLE int show(const QString& message, nimbrel::ToastNotification::ToastType type = ToastType::Info,
        int durationMs = kDefaultDurationMs);
    // Plays the entrance of that toast backwards, then removes it.
    Q_INVOKABLE void close(int id);
    // Starts the leaving of every toast.
    Q_INVOKABLE void closeAll();

    int count() const { return static_cast<int>(m_toasts.size()); }
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    int motionMs() const { return kMotionMs; }
    // Follows the theme's brightness from now on.
    void followTheme(ThemeProvider* provider);

    // Index of a toast by id, -1 when it is gone.
    int rowOf(int id) const;
    int idAt(int row) const;
    QString messageAt(int row) const;
    ToastType typeAt(int row) const;
    int durationAt(int row) const;
    bool closingAt(int row) const;
    double progressAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void darkChanged();
    // A toast has finished leaving and is gone.
    void removed(int id);

private:
    struct Toast {
        int id = 0;
        QString message;
        ToastType type = ToastType::Info;
        int durationMs = kDefaultDurationMs;
        bool closing = false;
        double progress = 0;
        QTimer* expiry = nullptr;
        QVariantAnimation* motion = nullptr;
    };

    void _onMotion(int id, double progress);
    void _onMotionFinished(int id);
    void _remove(int id);
    void _changed(int row, const QList<int>& roles);

    std::vector<Toast> m_toasts; // newest first
    int m_nextId = 1;
    bool m_dark = false;
    QPointer<ThemeProvider> m_theme;
};

using ToastType = ToastNotification::ToastType;

} // namespace nimbrel
