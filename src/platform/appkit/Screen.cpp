#include "platform/appkit/Screen.hpp"

#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"

namespace platform {

std::vector<Screen> Screen::screens() {
    std::vector<Screen> out;
    sim::World* world = sim::World::current();
    if (!world) return out;
    const auto displays = world->desktop().displays();
    if (displays.empty()) return out;
    const double primaryHeight = displays.front().frame.height();
    for (const auto& d : displays) {
        Screen s;
        s.frame = d.frame.flipped(primaryHeight);
        s.visibleFrame = d.visibleFrame.flipped(primaryHeight);
        s.safeAreaInsets = d.safeAreaInsets;
        s.localizedName = d.name;
        switch (d.screenNumber) {
            case sim::ScreenNumberForm::number:
                s.deviceDescription.emplace(std::string(kScreenNumberKey), static_cast<std::int64_t>(d.id));
                break;
            case sim::ScreenNumberForm::text:
                s.deviceDescription.emplace(std::string(kScreenNumberKey), std::to_string(d.id));
                break;
            case sim::ScreenNumberForm::missing:
                break;
        }
        s.deviceDescription.emplace("NSDeviceSize", d.frame.size);
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<Screen> Screen::primary() {
    auto all = screens();
    if (all.empty()) return std::nullopt;
    return all.front();
}

}  // namespace platform
