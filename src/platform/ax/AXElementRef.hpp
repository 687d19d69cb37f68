#pragma once
// The object behind an `AXElement` (internal to the platform layer).

#include <atomic>
#include <memory>
#include <string>

#include "platform/foundation/PropertyList.hpp"
#include "platform/sim/Desktop.hpp"

namespace platform::detail {

class AXElementRef final : public OpaqueObject {
public:
    AXElementRef(sim::ElementId id, std::uint64_t desktop) : id(id), desktop(desktop) {}

    const sim::ElementId id;
    /// The desktop that handed the element out.
    const std::uint64_t desktop;
    /// This element's own messaging timeout; 0 when it uses the default.
    mutable std::atomic<double> timeout{0};

    bool equals(const OpaqueObject& other) const override;
    std::size_t hash() const override;
    std::string typeName() const override { return "AXUIElement"; }
};

/// An element of the current desktop as a value.
Value elementValue(const sim::ElementId& id, std::uint64_t desktop);

}  // namespace platform::detail
