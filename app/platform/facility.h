#pragma once

#include <QtCore/QString>

#include <array>
#include <memory>
#include <string_view>

namespace nimbrel::platform {

// The native facilities the host registers at start, in registration order.
// The order matters: it mirrors the order in which the host program brings
// its plugins up, and the registry keeps it.
enum class Facility : int {
    AudioPlayback,
    EmojiPicker,
    FileSelection,
    MessagingCore,
    SecureCredentialStore,
    LocalAuthentication,
    DesktopNotifications,
    Permissions,
    Printing,
    AudioRecording,
    AnimationRuntime,
    ScreenInformation,
    Sharing,
    PdfViewing,
    UrlOpening,
    WindowManagement,
};

inline constexpr int kFacilityCount = static_cast<int>(Facility::WindowManagement) + 1;

inline constexpr std::array<std::string_view, kFacilityCount> kFacilityNames {
    "audio playback",
    "emoji picker",
    "file selection",
    "messaging-service core",
    "secure credential store",
    "local authentication",
    "desktop notifications",
    "permissions",
    "printing",
    "audio recording",
    "animation runtime",
    "screen information",
    "sharing",
    "PDF viewing",
    "opening URLs",
    "window management",
};

inline QString facilityName(Facility f)
{
    const auto name = kFacilityNames.at(static_cast<std::size_t>(f));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Base of every facility interface. Interfaces are header-only abstract
// classes so that the host can implement them without linking the client
// library, which it loads at run time.
class PlatformFacility {
public:
    PlatformFacility() = default;
    PlatformFacility(const PlatformFacility&) = delete;
    PlatformFacility& operator=(const PlatformFacility&) = delete;
    virtual ~PlatformFacility() = default;

    // A short name of the implementation, for diagnostics ("xdg-open", "QtKeychain/libsecret").
    virtual QString implementationName() const = 0;

    // Whether the facility still exists. A coroutine may resume after the
    // facility is gone (its caller went away and the system answered later):
    // a coroutine that touches a facility after a `co_await` (its own, or a
    // caller that asks the facility again) takes this token before the first
    // one and checks it after each.
    class Alive {
    public:
        explicit operator bool() const { return !m_token.expired(); }

    private:
        friend class PlatformFacility;
        explicit Alive(std::weak_ptr<const int> token)
            : m_token(std::move(token))
        {
        }
        std::weak_ptr<const int> m_token;
    };

    Alive alive() const { return Alive(m_alive); }

private:
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};

} // namespace nimbrel::platform
