#pragma once

#include "facility.h"

#include <QtCore/QUrl>

namespace nimbrel::platform {

// Hands an address to the system so that it opens in the outside browser or
// the file's default application.
class UrlOpener : public PlatformFacility {
public:
    static constexpr Facility kFacility = Facility::UrlOpening;

    // Whether the system has something that can open this kind of address.
    virtual bool canOpen(const QUrl& url) const = 0;
    // Opens the address; false when the system refused or nothing could open it.
    virtual bool open(const QUrl& url) = 0;
};

} // namespace nimbrel::platform
