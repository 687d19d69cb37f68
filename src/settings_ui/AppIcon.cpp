#include "settings_ui/AppIcon.hpp"

#include "platform/appkit/FileManager.hpp"
#include "platform/appkit/Workspace.hpp"

namespace sliverine {

namespace forms = platform::forms;

forms::Node appIcon(const std::string& bundleID) {
    constexpr double side = 24;
    if (auto path = platform::Workspace::urlForApplication(bundleID)) {
        return forms::image(platform::Workspace::iconForFile(*path), platform::Size{side, side}).sized(side, side);
    }
    return forms::symbolImage("app.dashed", forms::Ink::secondary(), side / 1.2).sized(side, side);
}

std::string applicationName(const std::string& bundleID) {
    auto path = platform::Workspace::urlForApplication(bundleID);
    if (!path) return bundleID;
    std::string name = platform::FileManager::displayName(*path);
    for (auto at = name.find(".app"); at != std::string::npos; at = name.find(".app", at)) name.erase(at, 4);
    return name;
}

}  // namespace sliverine
