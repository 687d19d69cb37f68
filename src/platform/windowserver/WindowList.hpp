#pragma once
// The window server's list of windows: one dictionary per window, front to back, with the keys
// below. Readers must expect rows that lack a key or carry a value of another kind, and an
// answer that is missing or not an array of dictionaries at all.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/PropertyList.hpp"
#include "platform/geometry/Geometry.hpp"

namespace platform {

// Options of a window-list query (they combine as bits).
inline constexpr std::uint32_t kWindowListOptionAll = 0;
inline constexpr std::uint32_t kWindowListOptionOnScreenOnly = 1u << 0;
inline constexpr std::uint32_t kWindowListOptionOnScreenAboveWindow = 1u << 1;
inline constexpr std::uint32_t kWindowListOptionOnScreenBelowWindow = 1u << 2;
inline constexpr std::uint32_t kWindowListOptionIncludingWindow = 1u << 3;
inline constexpr std::uint32_t kWindowListExcludeDesktopElements = 1u << 4;
/// "Relative to no window".
inline constexpr std::uint32_t kNullWindowID = 0;

// Keys of a row.
inline constexpr std::string_view kWindowNumberKey = "kCGWindowNumber";        // integer
inline constexpr std::string_view kWindowOwnerPIDKey = "kCGWindowOwnerPID";    // integer
inline constexpr std::string_view kWindowLayerKey = "kCGWindowLayer";          // integer
inline constexpr std::string_view kWindowBoundsKey = "kCGWindowBounds";        // rectangle dictionary
inline constexpr std::string_view kWindowAlphaKey = "kCGWindowAlpha";          // double
inline constexpr std::string_view kWindowOwnerNameKey = "kCGWindowOwnerName";  // text, optional
inline constexpr std::string_view kWindowNameKey = "kCGWindowName";            // text, optional
inline constexpr std::string_view kWindowIsOnscreenKey = "kCGWindowIsOnscreen";  // Boolean, optional

/// Asks the window server for its window list.
/// - `kWindowListOptionOnScreenOnly`: only windows on screen, front to back;
/// - `kWindowListExcludeDesktopElements`: without the desktop picture and similar elements;
/// - `kWindowListOptionIncludingWindow` with a window number: that window alone;
/// - `kWindowListOptionOnScreenAboveWindow` / `...BelowWindow`: on-screen windows in front of /
///   behind the given window;
/// - `kWindowListOptionAll`: every window, on screen or not.
/// The answer is normally an array of dictionaries, and nothing when the server does not answer.
std::optional<Value> copyWindowInfo(std::uint32_t options, std::uint32_t relativeToWindow);

/// The window numbers of the answer `copyWindowInfo` gives to the same query, in its order,
/// without the rest of each row: for a caller that needs numbers only. A row without a number is
/// left out. Nothing when the server cannot give the numbers alone; the caller then reads them
/// from `copyWindowInfo`.
std::optional<std::vector<std::uint32_t>> copyWindowNumbers(std::uint32_t options, std::uint32_t relativeToWindow);

/// The dictionary form of a rectangle: {"X", "Y", "Width", "Height"} numbers.
Value dictionaryFromRect(Rect rect);
/// The rectangle of a dictionary of that form; nullopt when a key is missing or not a number.
std::optional<Rect> rectFromDictionary(const Value& dictionary);

}  // namespace platform
