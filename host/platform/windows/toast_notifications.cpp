/*
 * Shows desktop alerts as Windows toasts and reports which device permissions the program has.
 * Alerts need a successful initialization first, which ties the process to an application id and,
 * if asked, makes sure of a Start-menu shortcut with the same id. Showing an alert builds its XML,
 * with each button carrying its action key; a click arrives on a system thread, and the key is
 * queued to the thread of the notification object before the client's handler runs. The permission
 * queries use the same id but do not depend on that initialization.
 */
#include "toast_notifications.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMetaObject>
#include <QtCore/QStandardPaths>

#include <windows.h>
// windows.h comes first: the headers below need its definitions.

#include <propkey.h>
#include <propvarutil.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <winrt/Windows.Data.Xml.Dom.h>
#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.UI.Notifications.h>

namespace nimbrel::host {

namespace {

using Microsoft::WRL::ComPtr;
namespace notifications = winrt::Windows::UI::Notifications;

// The process, the shortcut and the toast notifiers must all use this same id, since Windows links
// a toast to its program through it.
const wchar_t kAppId[] = L"Zelvan.NimbrelScheduler";
// The activation arguments of an action's button: this prefix and the key.
const QString kActionArgument = QStringLiteral("action=");

// Covers the angle brackets, the ampersand and the double quote, which is what the element texts
// and the double-quoted attributes in show() need.
QString escapeXml(const QString& text)
{
    return text.toHtmlEscaped();
}

// The Start-menu shortcut that carries the application user model id.
bool ensureShortcut(const QString& applicationName)
{
    const QString programs = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    const QString link = QDir(programs).filePath(applicationName + QStringLiteral(".lnk"));
    // A shortcut of that name counts as present whatever it contains; its target and its id are
    // not compared.
    if (QFile::exists(link))
        return true;
    ComPtr<IShellLinkW> shell;
    // COM must already be initialized on this thread.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&shell))))
        return false;
    const std::wstring exe = QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdWString();
    shell->SetPath(exe.c_str());
    ComPtr<IPropertyStore> store;
    if (FAILED(shell.As(&store)))
        return false;
    // The id is a property of the link object, so it is set and committed before the link is saved
    // to disk.
    PROPVARIANT id;
    if (FAILED(InitPropVariantFromString(kAppId, &id)))
        return false;
    const bool set = SUCCEEDED(store->SetValue(PKEY_AppUserModel_ID, id)) && SUCCEEDED(store->Commit());
    // Runs on both outcomes, because the PROPVARIANT owns a copy of the string.
    PropVariantClear(&id);
    if (!set)
        return false;
    ComPtr<IPersistFile> file;
    if (FAILED(shell.As(&file)))
        return false;
    return SUCCEEDED(file->Save(QDir::toNativeSeparators(link).toStdWString().c_str(), TRUE));
}

// Only the exact text "Deny" refuses. A missing value, one of another type or one too long for the
// buffer makes the read fail, and that counts as granted.
platform::Permissions::Status consentStore(const wchar_t* capability)
{
    std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\";
    key += capability;
    wchar_t value[32] = {};
    // The size is given in bytes, not characters: 64 for these 32 wide characters.
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"Value", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return platform::Permissions::Status::Granted; // no setting: the system default allows desktop programs
    if (std::wstring(value) == L"Deny")
        return platform::Permissions::Status::Denied;
    return platform::Permissions::Status::Granted;
}

} // namespace

QCoro::Task<bool> ToastNotifications::initialize(QString applicationName, ShortcutPolicy policy)
{
    if (m_ready)
        co_return true;
    SetCurrentProcessExplicitAppUserModelID(kAppId);
    // A failure here leaves m_ready false, so show() refuses alerts and a later initialize() tries
    // again. Under another policy the shortcut is not looked at.
    if (policy == ShortcutPolicy::RequireCreate && !ensureShortcut(applicationName))
        co_return false;
    m_appId = QString::fromWCharArray(kAppId);
    m_ready = true;
    co_return true;
}

void ToastNotifications::setActionHandler(QObject* context, ActionHandler handler)
{
    m_context = context;
    // A null context removes the handler, whatever function was passed with it.
    m_handler = context ? std::move(handler) : ActionHandler();
}

void ToastNotifications::deliver(const QString& alertId, const QString& actionKey)
{
    // The context is a guarded pointer, so a click that arrives after the context was destroyed is
    // dropped.
    if (m_context && m_handler)
        m_handler(alertId, actionKey);
}

QCoro::Task<bool> ToastNotifications::show(Alert alert)
{
    if (!m_ready)
        co_return false;
    try {
        // Each action is a button whose activation arguments name its key.
        QString buttons;
        // A key "snooze" becomes arguments="action=snooze". The values are filled in together in
        // one pass, so a label that contains "%2" stays as it is.
        for (const Action& action : std::as_const(alert.actions))
            buttons += QStringLiteral("<action content=\"%1\" arguments=\"%2%3\" activationType=\"foreground\"/>")
                           .arg(escapeXml(action.label), kActionArgument, escapeXml(action.key));
        if (!buttons.isEmpty())
            buttons = QStringLiteral("<actions>") + buttons + QStringLiteral("</actions>");
        const QString xml
            = QStringLiteral("<toast><visual><binding template=\"ToastGeneric\"><text>%1</text><text>%2</text>"
                             "</binding></visual>%3%4</toast>")
                  .arg(escapeXml(alert.title), escapeXml(alert.body), buttons,
                      alert.silent ? QStringLiteral("<audio silent=\"true\"/>") : QString());
        // LoadXml throws on text that is not well-formed, which the catch below turns into false.
        winrt::Windows::Data::Xml::Dom::XmlDocument doc;
        doc.LoadXml(winrt::hstring(xml.toStdWString()));
        notifications::ToastNotification toast(doc);
        // The tag takes at most the first 64 characters of the id. Alerts with equal tags replace
        // each other, so ids that differ only after that point share one toast. The handler below
        // captures the full id.
        toast.Tag(winrt::hstring(alert.id.left(64).toStdWString()));
        if (!alert.actions.isEmpty()) {
            // A button of a running program's toast activates it in-process, on
            // a thread of the system's: the key goes over to the facility's thread.
            const Alive self = alive();
            const QString alertId = alert.id;
            toast.Activated([this, self, alertId](const notifications::ToastNotification&,
                                const winrt::Windows::Foundation::IInspectable& args) {
                if (!self)
                    return;
                // The arguments come as a plain WinRT object; another type gives null here and the
                // click is ignored.
                const auto activated = args.try_as<notifications::ToastActivatedEventArgs>();
                if (!activated)
                    return;
                const QString arguments = QString::fromStdWString(std::wstring(activated.Arguments()));
                if (!arguments.startsWith(kActionArgument))
                    return; // the body was clicked: no action
                // Cuts off the 7 characters of "action=", so "action=snooze" hands "snooze" to the
                // client.
                const QString key = arguments.mid(kActionArgument.size());
                QMetaObject::invokeMethod(
                    this, [this, alertId, key] { deliver(alertId, key); }, Qt::QueuedConnection);
            });
        }
        notifications::ToastNotificationManager::CreateToastNotifier(winrt::hstring(m_appId.toStdWString()))
            .Show(toast);
        co_return true;
    } catch (const winrt::hresult_error&) {
        co_return false;
    }
}

QCoro::Task<platform::Permissions::Status> WindowsPermissions::status(Permission permission)
{
    switch (permission) {
    case Permission::Notification:
        // Creating the notifier or reading its setting can throw; without an answer the permission
        // counts as denied.
        try {
            const auto setting
                = notifications::ToastNotificationManager::CreateToastNotifier(winrt::hstring(kAppId)).Setting();
            switch (setting) {
            case notifications::NotificationSetting::Enabled:
                co_return Status::Granted;
            case notifications::NotificationSetting::DisabledByGroupPolicy:
            // Blocks that the user cannot lift are reported as restricted. The default case below
            // takes the remaining settings, where notifications are switched off for the program
            // or the user.
            case notifications::NotificationSetting::DisabledByManifest:
                co_return Status::Restricted;
            default:
                co_return Status::Denied;
            }
        } catch (const winrt::hresult_error&) {
            co_return Status::Denied;
        }
    case Permission::Microphone:
        co_return consentStore(L"microphone");
    case Permission::Camera:
        co_return consentStore(L"webcam");
    case Permission::Storage:
        co_return Status::Granted;
    }
    // Reached only for a value outside the cases above.
    co_return Status::Denied;
}

QCoro::Task<platform::Permissions::Status> WindowsPermissions::request(Permission permission)
{
    auto now = status(permission);
    co_return co_await std::move(now);
}

} // namespace nimbrel::host
