/*
 * Resolves a mouse event to a listed window by number or by frame; where frames overlap, the order
 * of the list decides.
 */
#include "system/WindowUnderPointer.hpp"

namespace sliverine {

std::optional<PointerWindow> windowUnderPointer(std::uint32_t eventWindow,
                                                const std::vector<std::pair<std::uint32_t, platform::Rect>>& windows,
                                                platform::Point point) {
    if (eventWindow != 0) {
        for (const auto& [window, frame] : windows) {
            if (window == eventWindow) return PointerWindow{window, true};
        }
        // The point is no fallback here: event window 9 with only 4 listed gives none, even if 4
        // holds the point.
        return std::nullopt;
    }
    for (const auto& [window, frame] : windows) {
        if (frame.contains(point)) return PointerWindow{window, false};
    }
    return std::nullopt;
}

}  // namespace sliverine
