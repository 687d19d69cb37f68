/*
 * Passes pointer and modifier calls to the current world's input, looking the world up on each
 * call; without one, commands report failure and queries return a default.
 */
#include "platform/input/Pointer.hpp"

#include <cmath>

#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"

namespace platform {

PointerError warpPointer(Point point) {
    // Checked before the world, so NaN or infinity gives `pointerIllegalArgument` even when there
    // is none.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return pointerIllegalArgument;
    sim::World* world = sim::World::current();
    if (!world) return pointerFailure;
    world->input().warpCursor(point);
    return pointerSuccess;
}

PointerError associateMouseAndCursor(bool connected) {
    sim::World* world = sim::World::current();
    if (!world) return pointerFailure;
    world->input().associateCursor(connected);
    return pointerSuccess;
}

Point pointerLocation() {
    sim::World* world = sim::World::current();
    return world ? world->input().pointerLocation() : Point{};
}

Point mouseLocation() {
    sim::World* world = sim::World::current();
    if (!world) return {};
    const Point p = world->input().pointerLocation();
    // Flips the y axis: on a primary display 1080 high, y 100 from the top becomes 980 from the
    // bottom.
    return {p.x, world->input().primaryDisplayHeight() - p.y};
}

std::uint64_t currentModifierFlags() {
    sim::World* world = sim::World::current();
    return world ? world->input().modifierFlags() : 0;
}

}  // namespace platform
