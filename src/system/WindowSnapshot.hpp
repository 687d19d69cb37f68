#pragma once
// One window as a scan of its application sees it.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ax/AXElement.hpp"
#include "platform/geometry/Geometry.hpp"

namespace sliverine {

struct WindowSnapshot {
    std::uint32_t id = 0;
    platform::AXElement element;
    bool isTileable = false;
    /// "AXFullScreen" reads true.
    bool isFullScreen = false;
    std::optional<platform::Rect> frame;
    std::optional<std::string> title;
    /// The window shows a sign of being a real document or application window now.
    bool showsIndependence = false;
    /// The window carries none of those signs yet and should be looked at again shortly.
    bool awaitsMetadata = false;
    /// Role "AXWindow", subrole "AXStandardWindow" and not secondary.
    bool isOrdinaryWindow = false;

    friend bool operator==(const WindowSnapshot&, const WindowSnapshot&) = default;
};

}  // namespace sliverine
