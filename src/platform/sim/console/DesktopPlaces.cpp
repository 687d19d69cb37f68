/*
 * Turns display and window state into the console's wording for where a window is. windowPlaceText
 * asks framePlace for the display by overlap and spacePlace for the Space's owner and number, then
 * joins the two answers, which may name different displays.
 */
#include "platform/sim/console/DesktopPlaces.hpp"

namespace platform::sim::console {

std::optional<SpacePlace> spacePlace(const std::vector<DisplayState>& displays, SpaceID space) {
    for (const auto& d : displays)
        for (std::size_t i = 0; i < d.spaces.size(); ++i)
            if (d.spaces[i].id == space) return SpacePlace{d.id, i + 1};
    return std::nullopt;
}

FramePlace framePlace(const std::vector<DisplayState>& displays, const Rect& frame) {
    FramePlace place;
    double largest = 0;
    Rect shown = Rect::null();
    for (const auto& d : displays) {
        const Rect overlap = frame.intersection(d.frame);
        if (overlap.isNull()) continue;
        const double area = overlap.width() * overlap.height();
        // The first overlapping display is taken even with an area of 0; a later one needs a
        // strictly larger area, so a tie stays with the earlier display.
        if (!place.display || area > largest) {
            place.display = d.id;
            largest = area;
            shown = overlap;
        }
    }
    // Only the overlap with the chosen display counts: 1 by 600 points is parked, 2 by 600 is not.
    place.parked = place.display && (shown.width() <= 1 || shown.height() <= 1);
    return place;
}

std::string windowPlaceText(const std::vector<DisplayState>& displays, const WindowState& window) {
    const auto place = framePlace(displays, window.frame);
    std::string text = place.display ? "display " + std::to_string(*place.display) : "off every display";
    if (place.parked) text += ", parked";
    if (window.onAllSpaces) return text + ", every Space";
    const auto space = spacePlace(displays, window.space);
    if (!space) return text + ", Space unknown";
    const bool ownDisplay = place.display == space->display && !place.parked;
    return text + (ownDisplay ? " " : ", ") + "Space " + std::to_string(space->number) +
           (place.display == space->display ? "" : " of display " + std::to_string(space->display));
}

}  // namespace platform::sim::console
