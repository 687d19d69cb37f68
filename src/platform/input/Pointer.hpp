#pragma once
// The pointer (mouse cursor) and the modifier keys held now.
//
// Warping moves the cursor without posting any event. After a warp the system holds the person's
// pointer motion back for a short while (`warpSuppressionInterval`); connecting mouse and cursor
// again (`associateMouseAndCursor(true)`) ends that pause at once. While mouse and cursor are
// disconnected the person's motion does not move the cursor.

#include <cstdint>

#include "platform/geometry/Geometry.hpp"

namespace platform {

/// Status of the pointer calls.
using PointerError = std::int32_t;
inline constexpr PointerError pointerSuccess = 0;
inline constexpr PointerError pointerFailure = 1000;
inline constexpr PointerError pointerIllegalArgument = 1001;

inline constexpr double warpSuppressionInterval = 0.25;

/// Moves the cursor to a global top-left-origin point (onto the nearest display when it lies on
/// none). `pointerIllegalArgument` for a point that is not finite; `pointerFailure` without a world.
PointerError warpPointer(Point point);
/// Connects (true) or disconnects (false) the person's mouse motion and the cursor.
PointerError associateMouseAndCursor(bool connected);

/// The cursor location in global top-left-origin coordinates (what events report).
Point pointerLocation();
/// The cursor location in bottom-left-origin screen coordinates (what screen objects use).
Point mouseLocation();

/// The modifier keys held now, as event modifier flags (ModifierFlag bits).
std::uint64_t currentModifierFlags();

}  // namespace platform
