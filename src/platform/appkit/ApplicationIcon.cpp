#include "platform/appkit/ApplicationIcon.hpp"

#include "platform/appkit/RunningApplication.hpp"

namespace platform {

std::optional<Image> applicationIcon(std::int32_t pid) {
    auto app = RunningApplication::withProcessIdentifier(pid);
    if (!app || app->isTerminated()) return std::nullopt;
    const std::string seed = app->bundleIdentifier().value_or(app->localizedName().value_or(std::to_string(pid)));
    const std::string name = app->localizedName().value_or(app->bundleIdentifier().value_or("?"));
    return Image::appIcon(name, seed).withAccessibilityDescription(name);
}

}  // namespace platform
