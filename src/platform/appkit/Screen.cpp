/*
 * Turns the desktop's displays, measured from the top left, into screens measured from the bottom
 * left. Every frame is flipped about the height of the first display, not its own, so the screens
 * keep their places relative to each other. Without a world or a display the result is empty.
 */
#include "platform/appkit/Screen.hpp"

#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"

namespace platform {

namespace {

Screen screenOf(const sim::DisplayState& d, double primaryHeight) {
    Screen s;
    // With a primary height of 900, a display 600 high at y 0 gets y 900 - 0 - 600 = 300.
    s.frame = d.frame.flipped(primaryHeight);
    s.visibleFrame = d.visibleFrame.flipped(primaryHeight);
    s.safeAreaInsets = d.safeAreaInsets;
    s.localizedName = d.name;
    switch (d.screenNumber) {
        case sim::ScreenNumberForm::number:
            // The id may be stored as an integer, as text or not at all, so readers of the
            // description must allow for each.
            s.deviceDescription.emplace(std::string(kScreenNumberKey), static_cast<std::int64_t>(d.id));
            break;
        case sim::ScreenNumberForm::text:
            s.deviceDescription.emplace(std::string(kScreenNumberKey), std::to_string(d.id));
            break;
        case sim::ScreenNumberForm::missing:
            break;
    }
    s.deviceDescription.emplace("NSDeviceSize", d.frame.size);
    return s;
}

}  // namespace

std::vector<Screen> Screen::screens() {
    std::vector<Screen> out;
    sim::World* world = sim::World::current();
    if (!world) return out;
    const auto displays = world->desktop().displays();
    if (displays.empty()) return out;
    const double primaryHeight = displays.front().frame.height();
    out.reserve(displays.size());
    for (const auto& d : displays) out.push_back(screenOf(d, primaryHeight));
    return out;
}

std::optional<Screen> Screen::primary() {
    // Asked on every overlay refresh: only the first display is read and described.
    sim::World* world = sim::World::current();
    if (!world) return std::nullopt;
    const auto display = world->desktop().primaryDisplay();
    if (!display) return std::nullopt;
    return screenOf(*display, display->frame.height());
}

}  // namespace platform
