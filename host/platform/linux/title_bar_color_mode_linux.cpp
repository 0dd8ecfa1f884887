// Linux: the freedesktop settings portal publishes the desktop's colour-scheme
// preference ("org.freedesktop.appearance" / "color-scheme": 0 none, 1 dark,
// 2 light). On X11 the title bar follows the window's _GTK_THEME_VARIANT,
// which window managers of the GNOME family honour.

#include "platform/title_bar_color_mode.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <xcb/xcb.h>

namespace nimbrel::host {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

// Peels until a plain value is left, so a uint inside one variant or inside two both come out as
// the uint.
QVariant unwrap(QVariant value)
{
    // Read() wraps the value in one more variant than ReadOne().
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// Does nothing when Qt is not running on X11, where there is no such interface or connection.
void setX11ThemeVariant(QWindow* window, bool dark)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    const QByteArray name = QByteArrayLiteral("_GTK_THEME_VARIANT");
    const QByteArray utf8 = QByteArrayLiteral("UTF8_STRING");
    // Both requests are sent before either reply is awaited, which saves a round trip. The 0 asks
    // the server to create the atom if it does not exist yet.
    auto nameCookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData());
    auto typeCookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(utf8.size()), utf8.constData());
    xcb_intern_atom_reply_t* nameReply = xcb_intern_atom_reply(c, nameCookie, nullptr);
    xcb_intern_atom_reply_t* typeReply = xcb_intern_atom_reply(c, typeCookie, nullptr);
    if (nameReply && typeReply) {
        const QByteArray value = dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
        // Format 8 means single bytes, so the length is the text's byte count: 4 for "dark", 5 for
        // "light".
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), nameReply->atom,
            typeReply->atom, 8, static_cast<uint32_t>(value.size()), value.constData());
        // xcb queues requests; without the flush the property could stay unsent until something
        // else writes to the connection.
        xcb_flush(c);
    }
    // xcb leaves its replies to the caller to free, and free() accepts the null of a failed
    // request.
    free(nameReply);
    free(typeReply);
}

// Follows the desktop's colour scheme for one window. attach() subscribes to changes and asks for
// the current value; the signal and the reply both end in apply(), which sets the mode on the
// window. The answers arrive later through the event loop, so attach() returns before the first
// one is applied.
class PortalTitleBarColorMode final : public QObject, public TitleBarColorMode {
    Q_OBJECT

public:
    void attach(QWindow* window) override
    {
        m_window = window;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return; // no desktop session: nothing is published, nothing changes
        // Subscribing comes before reading, so a change made between the two is not missed. The
        // slot is matched by its text at run time: a change to its name or parameters must be
        // repeated here, as the compiler will not notice.
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
            SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        read(QStringLiteral("ReadOne"));
    }

public Q_SLOTS:
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value)
    {
        // The portal sends this signal for other settings too, so both the namespace and the key
        // must match.
        if (ns == kAppearanceNamespace && key == kColorSchemeKey)
            apply(unwrap(value.variant()));
    }

public:
private:
    // Makes at most two calls: a failed or empty "ReadOne" leads to "Read", and if that fails too
    // the window stays as it is.
    void read(const QString& method)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, method);
        call << kAppearanceNamespace << kColorSchemeKey;
        // The watcher is a child of this object, so destroying the object drops a pending answer
        // instead of calling back into it.
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 3000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                apply(unwrap(reply.arguments().constFirst()));
            } else if (method == QLatin1String("ReadOne")) {
                read(QStringLiteral("Read")); // an older portal
            }
        });
    }

    void apply(const QVariant& scheme)
    {
        bool ok = false;
        // Each value other than 1 and 2 is ignored, as is one that does not convert to a number. 1
        // gives dark, 2 gives light.
        const uint value = scheme.toUInt(&ok);
        if (!ok || !m_window || (value != 1 && value != 2))
            return; // no preference published: keep the system default
        const bool dark = value == 1;
        // Set on every platform; the X11 property below is added only when Qt runs on xcb.
        m_window->setProperty(kTitleBarModeProperty, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            setX11ThemeVariant(m_window, dark);
    }

    // Becomes null when the window is destroyed, which apply() checks because a reply or signal
    // may come after that.
    QPointer<QWindow> m_window;
};

} // namespace

std::unique_ptr<TitleBarColorMode> TitleBarColorMode::create()
{
    return std::make_unique<PortalTitleBarColorMode>();
}

} // namespace nimbrel::host

#include "title_bar_color_mode_linux.moc"
