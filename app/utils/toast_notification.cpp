/*
 * Keeps the list of toasts as a Qt model and drives each one through entrance, waiting and exit.
 * show() inserts a row and starts its timer and its animation; the timer or a caller reaches
 * close(), which runs the same animation backwards, and its finished signal leads to _remove().
 * The animation stores a single number per toast, progress, from which data() derives offset,
 * scale and opacity. Colours are likewise computed on request from the type and the shared dark
 * flag. Callbacks carry ids and look up the row each time, because rows shift as toasts come and
 * go.
 */
#include "toast_notification.h"

#include "providers/theme_provider.h"
#include "root_owned.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QPointF>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>

#include <algorithm>

namespace nimbrel {

namespace {

// Builds an easing curve from two control points; it runs from (0, 0), where QEasingCurve starts
// by itself, to the fixed end (1, 1).
QEasingCurve cubicBezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

// Starts fast and settles slowly: the slide and the growth.
const QEasingCurve& fastOutSlowIn()
{
    static const QEasingCurve curve = cubicBezier(0.4, 0.0, 0.2, 1.0);
    return curve;
}

// Starts slowly and speeds up: the fade-in.
const QEasingCurve& easeIn()
{
    static const QEasingCurve curve = cubicBezier(0.42, 0.0, 1.0, 1.0);
    return curve;
}

// Takes the colour by value, so the caller's palette entry keeps its own alpha.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The roles that data() computes from progress. A new role derived from progress must be added
// here, or views will not redraw it while the toast moves.
const QList<int>& motionRoles()
{
    static const QList<int> roles {ToastNotification::ProgressRole, ToastNotification::OffsetRole,
        ToastNotification::ScaleRole, ToastNotification::OpacityRole};
    return roles;
}

} // namespace

ToastNotification::Palette ToastNotification::palette(ToastType type, bool dark)
{
    // fromRgb ignores the alpha byte, so these six-digit values come out opaque.
    const auto rgb = [](QRgb value) { return QColor::fromRgb(value); };
    switch (type) {
    case ToastType::Success:
        return dark ? Palette {rgb(0x14532D), rgb(0xBBF7D0), rgb(0x22C55E)}
                    : Palette {rgb(0xBBF7D0), rgb(0x14532D), rgb(0x16A34A)};
    case ToastType::Error:
        return dark ? Palette {rgb(0x7F1D1D), rgb(0xFECDD3), rgb(0xEF4444)}
                    : Palette {rgb(0xFECDD3), rgb(0x7F1D1D), rgb(0xDC2626)};
    case ToastType::Warning:
        return dark ? Palette {rgb(0x78350F), rgb(0xFEF3C7), rgb(0xF05E1B)}
                    : Palette {rgb(0xFEF3C7), rgb(0x78350F), rgb(0xD97706)};
    // Info leaves the switch and shares the return below, which also gives the function a result
    // for a value outside the enum.
    case ToastType::Info:
        break;
    }
    return dark ? Palette {rgb(0x18181B), rgb(0xFFFFFF), rgb(0xFFFFFF)}
                : Palette {rgb(0xFFFFFF), rgb(0x000000), rgb(0x000000)};
}

namespace {

struct TypeNames {
    QLatin1String name;
    QLatin1String symbol; // a Material Icons name
};

// Single source for both the type name and the symbol, so the two cannot drift apart; Info is the
// fallback, as in palette().
TypeNames namesOf(ToastNotification::ToastType type)
{
    switch (type) {
    case ToastNotification::ToastType::Success:
        return {QLatin1String("success"), QLatin1String("check_circle")};
    case ToastNotification::ToastType::Error:
        return {QLatin1String("error"), QLatin1String("error")};
    case ToastNotification::ToastType::Warning:
        return {QLatin1String("warning"), QLatin1String("warning")};
    case ToastNotification::ToastType::Info:
        break;
    }
    return {QLatin1String("info"), QLatin1String("info")};
}

} // namespace

QString ToastNotification::symbol(ToastType type)
{
    return namesOf(type).symbol;
}

QString ToastNotification::typeName(ToastType type)
{
    return namesOf(type).name;
}

// Goes from kStartOffset at t = 0 to 0 at t = 1: a curve value of 0.5 gives -1.2 * 0.5 = -0.6 card
// heights. The clamp keeps t outside [0, 1] at the nearer end.
double ToastNotification::offsetAt(double t)
{
    return kStartOffset * (1.0 - fastOutSlowIn().valueForProgress(std::clamp(t, 0.0, 1.0)));
}

// Grows from 0.85 to 1: a curve value of 0.5 gives 0.85 + 0.15 * 0.5 = 0.925.
double ToastNotification::scaleAt(double t)
{
    return kStartScale + (1.0 - kStartScale) * fastOutSlowIn().valueForProgress(std::clamp(t, 0.0, 1.0));
}

// Stretches the first 0.7 of the entrance over the whole curve: t = 0.35 reads the curve at 0.5,
// and from t = 0.7 on the toast is opaque. Played backwards, the toast therefore stays opaque for
// the first 0.3 of the exit.
double ToastNotification::opacityAt(double t)
{
    return easeIn().valueForProgress(std::clamp(t / kFadeEnd, 0.0, 1.0));
}

ToastNotification::ToastNotification(QObject* parent)
    : QAbstractListModel(parent)
{
}

// The timers and animations are children of this object, so QObject's destructor deletes them
// after m_toasts is already destroyed; their lambdas must not run by then.
ToastNotification::~ToastNotification()
{
    for (const Toast& toast : m_toasts) {
        // No more callbacks into a model that is going away.
        toast.expiry->disconnect(this);
        toast.motion->disconnect(this);
    }
}

ToastNotification* ToastNotification::create(QQmlEngine* engine, QJSEngine*)
{
    return MyApp::exposeToQml(engine, forRoot(MyApp::of(engine)));
}

ToastNotification* ToastNotification::forRoot(MyApp* app)
{
    // Looked up before rootOwned, since afterwards the child exists and a first call could not be
    // told from a later one. Later calls thus leave the theme connection alone instead of adding
    // another.
    const bool fresh = !app->findChild<ToastNotification*>(QString(), Qt::FindDirectChildrenOnly);
    auto* toasts = rootOwned<ToastNotification>(app);
    if (fresh)
        toasts->followTheme(app->themeProvider());
    return toasts;
}

// Replaces the provider followed so far; null just stops following and keeps the current
// brightness.
void ToastNotification::followTheme(ThemeProvider* provider)
{
    if (m_theme)
        m_theme->disconnect(this);
    m_theme = provider;
    if (!provider)
        return;
    // The signal reports only later changes, so the present mode is read here once.
    setDark(provider->isDark());
    connect(provider, &ThemeProvider::themeModeChanged, this, [this] {
        if (m_theme)
            setDark(m_theme->isDark());
    });
}

void ToastNotification::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    // index(count() - 1) is valid only with at least one row. Only the colour roles depend on the
    // theme, so text and motion are not reported.
    if (!m_toasts.empty())
        Q_EMIT dataChanged(
            index(0), index(count() - 1), {BackgroundRole, TextColorRole, AccentRole, BorderColorRole, CloseColorRole});
    Q_EMIT darkChanged();
}

int ToastNotification::show(const QString& message, ToastType type, int durationMs)
{
    Toast toast;
    toast.id = m_nextId++;
    toast.message = message;
    toast.type = type;
    toast.durationMs = std::max(0, durationMs);

    // The lambdas capture the id, not the row: the next show() pushes this toast from row 0 to row
    // 1.
    const int id = toast.id;
    toast.expiry = new QTimer(this);
    toast.expiry->setSingleShot(true);
    toast.expiry->setTimerType(Qt::PreciseTimer);
    toast.expiry->setInterval(toast.durationMs);
    connect(toast.expiry, &QTimer::timeout, this, [this, id] { close(id); });

    toast.motion = new QVariantAnimation(this);
    toast.motion->setStartValue(0.0);
    toast.motion->setEndValue(1.0);
    toast.motion->setDuration(kMotionMs);
    connect(toast.motion, &QVariantAnimation::valueChanged, this,
        [this, id](const QVariant& value) { _onMotion(id, value.toDouble()); });
    connect(toast.motion, &QAbstractAnimation::finished, this, [this, id] { _onMotionFinished(id); });

    // The list is newest first, so a new toast goes in at row 0. The copy in m_toasts shares the
    // timer and animation pointers with the local one.
    beginInsertRows(QModelIndex(), 0, 0);
    m_toasts.insert(m_toasts.begin(), toast);
    endInsertRows();
    Q_EMIT countChanged();

    // Started only after the insertion, because start() can emit valueChanged at once and
    // _onMotion drops updates for an id it cannot find. Both clocks start together, so the
    // duration includes the entrance: with 6000 ms, about 5600 remain once the toast is in place.
    toast.motion->start();
    toast.expiry->start();
    return id;
}

void ToastNotification::close(int id)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    Toast& toast = m_toasts[static_cast<std::size_t>(row)];
    // A second close, by the user or by the timer, must not restart an exit that is under way.
    if (toast.closing)
        return;
    toast.closing = true;
    toast.expiry->stop();
    _changed(row, {ClosingRole});
    // Backwards from wherever the entrance is now; from the end when it is over.
    QVariantAnimation* motion = toast.motion;
    // A running animation turns round where it is: closed 100 ms into the entrance, it takes about
    // 100 ms back. A stopped one needs start(), which begins at the end when the direction is
    // backward.
    motion->setDirection(QAbstractAnimation::Backward);
    if (motion->state() != QAbstractAnimation::Running)
        motion->start();
}

void ToastNotification::closeAll()
{
    // Ids are copied first because close() emits signals whose receivers may change m_toasts; an
    // id gone meanwhile is ignored.
    std::vector<int> ids;
    for (const Toast& toast : m_toasts)
        ids.push_back(toast.id);
    for (int id : ids)
        close(id);
}

void ToastNotification::_onMotion(int id, double progress)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    m_toasts[static_cast<std::size_t>(row)].progress = progress;
    _changed(row, motionRoles());
}

// Runs at the end of the entrance as well as of the exit; only the closing flag tells them apart,
// so it must be set before the animation is reversed.
void ToastNotification::_onMotionFinished(int id)
{
    const int row = rowOf(id);
    if (row >= 0 && m_toasts[static_cast<std::size_t>(row)].closing)
        _remove(id);
}

void ToastNotification::_remove(int id)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    // A copy, since the timer and animation are still needed after the element is erased.
    const Toast toast = m_toasts[static_cast<std::size_t>(row)];
    beginRemoveRows(QModelIndex(), row, row);
    m_toasts.erase(m_toasts.begin() + row);
    endRemoveRows();
    toast.expiry->disconnect(this);
    toast.motion->disconnect(this);
    toast.expiry->deleteLater();
    toast.motion->deleteLater(); // it may be the sender of the signal that got us here
    // Both signals come after the row is gone, so in their handlers rowOf(id) gives -1 and count()
    // is the new number.
    Q_EMIT countChanged();
    Q_EMIT removed(id);
}

void ToastNotification::_changed(int row, const QList<int>& roles)
{
    Q_EMIT dataChanged(index(row), index(row), roles);
}

int ToastNotification::rowOf(int id) const
{
    for (std::size_t i = 0; i < m_toasts.size(); ++i)
        if (m_toasts[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// The row accessors answer a row out of range with a neutral value; -1 cannot be mistaken for a
// toast, as ids count up from 1.
int ToastNotification::idAt(int row) const
{
    return row >= 0 && row < count() ? m_toasts[static_cast<std::size_t>(row)].id : -1;
}

QString ToastNotification::messageAt(int row) const
{
    return row >= 0 && row < count() ? m_toasts[static_cast<std::size_t>(row)].message : QString();
}

ToastNotification::ToastType ToastNotification::typeAt(int row) const
{
    return row >= 0 && row < count() ? m_toasts[static_cast<std::size_t>(row)].type : ToastType::Info;
}

int ToastNotification::durationAt(int row) const
{
    return row >= 0 && row < count() ? m_toasts[static_cast<std::size_t>(row)].durationMs : 0;
}

bool ToastNotification::closingAt(int row) const
{
    return row >= 0 && row < count() && m_toasts[static_cast<std::size_t>(row)].closing;
}

double ToastNotification::progressAt(int row) const
{
    return row >= 0 && row < count() ? m_toasts[static_cast<std::size_t>(row)].progress : 0.0;
}

// A flat list: rows have no children, so a valid parent yields 0.
int ToastNotification::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ToastNotification::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Toast& toast = m_toasts[static_cast<std::size_t>(index.row())];
    const Palette colours = palette(toast.type, m_dark);
    switch (role) {
    case IdRole:
        return toast.id;
    case Qt::DisplayRole:
    case MessageRole:
        return toast.message;
    case TypeRole:
        return typeName(toast.type);
    case SymbolRole:
        return symbol(toast.type);
    case BackgroundRole:
        return colours.background;
    case TextColorRole:
        return colours.text;
    case AccentRole:
        return colours.accent;
    case BorderColorRole:
        return withAlpha(colours.accent, 0.3);
    case CloseColorRole:
        return withAlpha(colours.text, 0.7);
    case ClosingRole:
        return toast.closing;
    case ProgressRole:
        return toast.progress;
    case OffsetRole:
        return offsetAt(toast.progress);
    case ScaleRole:
        return scaleAt(toast.progress);
    case OpacityRole:
        return opacityAt(toast.progress);
    default:
        return {};
    }
}

// Replaces the base class's names, so delegates reach the values by these names only; they must
// match those used in QML.
QHash<int, QByteArray> ToastNotification::roleNames() const
{
    return {
        {IdRole, "toastId"},
        {MessageRole, "message"},
        {TypeRole, "toastType"},
        {SymbolRole, "symbol"},
        {BackgroundRole, "background"},
        {TextColorRole, "textColor"},
        {AccentRole, "accent"},
        {BorderColorRole, "borderColor"},
        {CloseColorRole, "closeColor"},
        {ClosingRole, "closing"},
        {ProgressRole, "progress"},
        {OffsetRole, "toastOffset"},
        {ScaleRole, "toastScale"},
        {OpacityRole, "toastOpacity"},
    };
}

} // namespace nimbrel
