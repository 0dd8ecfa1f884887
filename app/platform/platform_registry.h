#pragma once

#include "facility.h"

#include <QtCore/QDebug>
#include <QtCore/QLoggingCategory>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace nimbrel::platform {

// The one registry through which the host hands its native facilities to the
// client. The host fills it in facility order before the client starts; the
// client only reads it.
//
// Each slot is either an implementation of the facility's interface or a
// reservation: the slot exists (so the order is fixed and visible) but no
// implementation is available on this machine, and lookups return nullptr.
class PlatformRegistry {
public:
    struct Slot {
        Facility facility;
        std::unique_ptr<PlatformFacility> implementation; // null for a reservation
    };

    // Registers an implementation. `Impl` must derive from exactly one
    // facility interface, which names its slot through `kFacility`.
    // Returns false (and keeps the first) when the slot is already taken.
    template <class Impl> bool add(std::unique_ptr<Impl> impl)
    {
        static_assert(std::is_base_of_v<PlatformFacility, Impl>);
        return insert(Impl::kFacility, std::unique_ptr<PlatformFacility>(impl.release()));
    }

    // Registers the slot without an implementation.
    bool reserve(Facility facility) { return insert(facility, nullptr); }

    // The implementation of `Interface`, or nullptr when the slot is missing
    // or only reserved.
    template <class Interface> Interface* get() const
    {
        static_assert(std::is_base_of_v<PlatformFacility, Interface>);
        for (const auto& slot : m_slots) {
            if (slot.facility == Interface::kFacility)
                return static_cast<Interface*>(slot.implementation.get());
        }
        return nullptr;
    }

    bool contains(Facility facility) const
    {
        for (const auto& slot : m_slots)
            if (slot.facility == facility)
                return true;
        return false;
    }

    const std::vector<Slot>& entries() const { return m_slots; }

    std::vector<Facility> registrationOrder() const
    {
        std::vector<Facility> order;
        order.reserve(m_slots.size());
        for (const auto& slot : m_slots)
            order.push_back(slot.facility);
        return order;
    }

private:
    // Header-only like the rest of the registry: the host uses it without the client library.
    static const QLoggingCategory& registryLog()
    {
        static const QLoggingCategory category("nimbrel.platform");
        return category;
    }

    bool insert(Facility facility, std::unique_ptr<PlatformFacility> impl)
    {
        if (contains(facility)) {
            qCWarning(registryLog()).noquote()
                << "[PlatformRegistry] Facility registered twice, keeping the first:" << facilityName(facility);
            return false;
        }
        m_slots.push_back(Slot {facility, std::move(impl)});
        return true;
    }

    std::vector<Slot> m_slots;
};

} // namespace nimbrel::platform
