#pragma once
// A rectangle of a view in which the window reports the pointer's entry, exit and movement to
// the view.

#include <cstdint>
#include <memory>

#include "platform/geometry/Geometry.hpp"

namespace platform {

class View;

class TrackingArea {
public:
    enum Option : std::uint32_t {
        mouseEnteredAndExited = 1u << 0,
        mouseMoved = 1u << 1,
        cursorUpdate = 1u << 2,
        /// Reports whether or not the application is active.
        activeAlways = 1u << 3,
        /// Reports only while the window is key.
        activeInKeyWindow = 1u << 4,
        /// Follows the view's visible rectangle instead of `rect`.
        inVisibleRect = 1u << 5,
    };

    TrackingArea(Rect rect, std::uint32_t options, std::weak_ptr<View> owner)
        : rect_(rect), options_(options), owner_(std::move(owner)) {}

    /// In the owning view's coordinates (ignored with `inVisibleRect`).
    const Rect& rect() const { return rect_; }
    std::uint32_t options() const { return options_; }
    bool has(Option o) const { return (options_ & o) != 0; }
    std::shared_ptr<View> owner() const { return owner_.lock(); }

private:
    Rect rect_;
    std::uint32_t options_;
    std::weak_ptr<View> owner_;
};

using TrackingAreaRef = std::shared_ptr<TrackingArea>;

}  // namespace platform
