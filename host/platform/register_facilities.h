#pragma once

#include "platform/platform_registry.h"

class QWindow;

namespace nimbrel::host {

// Registers the native facilities in their fixed order. Facilities that this
// build cannot provide yet are reserved: their slot exists, empty.
void registerFacilities(platform::PlatformRegistry& registry, QWindow* window);

} // namespace nimbrel::host
