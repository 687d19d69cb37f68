#pragma once
// The window server's list of on-screen windows, read afresh on every call. Rows the server
// gives in an unexpected form are skipped, never guessed at. Main queue.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/foundation/PropertyList.hpp"
#include "platform/geometry/Geometry.hpp"

namespace sliverine::WindowServer {

/// One on-screen window.
struct Entry {
    std::uint32_t id = 0;
    std::int32_t pid = 0;
    /// The window's level; 0 for ordinary application windows.
    std::int32_t layer = 0;
    /// Global top-left-origin space.
    platform::Rect frame;
    /// 1.0 when the server gives none.
    double alpha = 1.0;

    friend bool operator==(const Entry&, const Entry&) = default;
};

/// What lies under a point: whether a pop-up menu of one of the given processes is open
/// (wherever it is), and the number of the ordinary window under the point, if any.
struct PointHit {
    bool menuOpen = false;
    std::optional<std::uint32_t> window;

    friend bool operator==(const PointHit&, const PointHit&) = default;
};

/// The entry of one window-list row; none when its number, owner, layer or bounds are missing,
/// of another kind or out of range.
std::optional<Entry> entry(const platform::Value& row);
/// Every on-screen window (desktop elements excluded), front to back.
std::vector<Entry> entries();
/// Window number to frame; when a number appears twice the frontmost frame wins.
std::unordered_map<std::uint32_t, platform::Rect> framesByID();
/// The numbers of every on-screen window.
std::unordered_set<std::uint32_t> onScreenIDs();
/// The same numbers as a list, front to back, for a caller that keeps them in a table of its own.
std::vector<std::uint32_t> onScreenNumbers();

/// Skipping transparent windows and those in `ignoring`: whether a pop-up-menu-level window of
/// one of `pids` is on screen, and the first ordinary (layer 0) window containing `point`
/// (top-left-origin space). The menu state is answered also when no window is under the point.
PointHit windowAtPoint(const std::vector<Entry>& entries, const std::unordered_set<std::int32_t>& pids,
                                      const std::unordered_set<std::uint32_t>& ignoring, platform::Point point);

}  // namespace sliverine::WindowServer
