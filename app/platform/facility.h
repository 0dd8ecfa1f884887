#pragma once

#include <QtCore/QString>

#include <array>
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
};

} // namespace nimbrel::platform
