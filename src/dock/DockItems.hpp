#pragma once
// The dock's values: the input of one display's panel, and the pure grouping of listed windows
// into entries. The entries themselves are the window manager's (`window_manager/DockItem.hpp`),
// since its handlers read them back.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "strip/DisplayStripKey.hpp"
#include "window_manager/DockItem.hpp"

namespace sliverine {

/// What one display's dock shows.
struct DockPresentation {
    /// The display's usable area (global, top-left origin); the panel sits centred on its bottom.
    platform::Rect area;
    /// The strip the entries belong to; a change makes the icon row start afresh.
    DisplayStripKey context;
    /// The entries come from an arranged strip.
    bool arranged = false;
    /// Favourites first (when shown), then the others.
    std::vector<DockItem> items;
    std::optional<std::uint32_t> focused;
    std::optional<std::int32_t> frontPID;
    /// 0 … 1: where the strip's scroll lies between its bounds; linked scrolling only.
    std::optional<double> linkedPosition;

    friend bool operator==(const DockPresentation&, const DockPresentation&) = default;
};

/// Captions already worked out, by title and application name (`captionKey`).
using DockCaptions = std::unordered_map<std::string, std::string>;
std::string captionKey(const std::string& title, const std::string& appName);

/// One entry per window, or with `groupByApp` one per application (by bundle identifier, else
/// by process), in the order first seen. `captions`, when given, keeps the captions for the next
/// call.
std::vector<DockItem> groupDockWindows(const std::vector<DockWindow>& windows, bool groupByApp,
                                       DockCaptions* captions = nullptr);

}  // namespace sliverine
