#pragma once
// The window manager's record of one display, or of a strip that spans several displays: its
// Space, its strips per Space and workspace, its overlays and whether it is tiled. Reference
// identity matters (overlay callbacks and the layout pass hold it), so it lives in a shared
// pointer. Main queue only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "strip/DisplayInfo.hpp"
#include "strip/DisplayStripKey.hpp"
#include "strip/EdgeSide.hpp"
#include "strip/Strip.hpp"
#include "window_manager/DisplayOverlays.hpp"

namespace sliverine {

/// Table order of strip keys: display id, Space id, then workspace (none first).
struct DisplayStripKeyOrder {
    bool operator()(const DisplayStripKey& a, const DisplayStripKey& b) const {
        return std::tie(a.displayID, a.spaceID, a.workspace) < std::tie(b.displayID, b.spaceID, b.workspace);
    }
};

struct DisplayState {
    DisplayState(DisplayInfo info, std::shared_ptr<DisplayOverlays> overlays)
        : info(std::move(info)), overlays(std::move(overlays)) {}
    DisplayState(const DisplayState&) = delete;
    DisplayState& operator=(const DisplayState&) = delete;

    /// The display; for a span, the synthetic span display (its id is the span id).
    DisplayInfo info;
    /// Empty for a physical display; for a span the member displays in display order.
    std::vector<DisplayInfo> spanMembers;
    /// The Space the display shows now.
    SpaceInfo space;
    /// The current Space's strip was reconciled since the display or its Space last changed.
    bool hasReconciledCurrentSpace = false;
    /// Workspace 1: one strip per Space id.
    std::map<std::int64_t, StripRef> strips;
    /// Workspaces 2 and up: one strip per key with a workspace.
    std::map<DisplayStripKey, StripRef, DisplayStripKeyOrder> extraStrips;
    /// The workspace shown, 1-based; anything below 2 means workspace 1.
    std::int64_t activeWorkspace = 1;
    const std::shared_ptr<DisplayOverlays> overlays;
    /// The strip edge under the pointer on this display, for the edge arrows.
    std::optional<EdgeSide> pointerEdge;
    bool isConnected = true;
    /// Selected for tiling.
    bool isManaged = false;

    /// The workspace part of this display's current key: none for workspace 1 (and for any
    /// selection below 2, which never names another workspace).
    std::optional<std::int64_t> workspaceKey() const {
        return activeWorkspace >= 2 ? std::optional<std::int64_t>(activeWorkspace) : std::nullopt;
    }
    /// {display id, current Space, workspace}.
    DisplayStripKey currentKey() const { return {info.id, space.id, workspaceKey()}; }
    /// The strip shown now, or null when it has not been made yet (nothing is created here).
    StripRef currentStrip() const;
    /// Whether the display id names this state's display or one of its span members.
    bool coversDisplay(const std::optional<std::string>& displayID) const;
    /// The same for an id at hand.
    bool coversDisplayID(std::string_view displayID) const;
};

using DisplayStateRef = std::shared_ptr<DisplayState>;

}  // namespace sliverine

