/*
 * Builds display records from the platform's screen list, skipping any screen that cannot be fully
 * identified. Each screen passes through number, then UUID, and only then are its rectangles
 * converted with one shared height. The settings receive a callback instead of a list, so each
 * call to it reads the screens again.
 */
#include "system/CurrentDisplays.hpp"

#include <cctype>

#include "platform/appkit/Screen.hpp"
#include "platform/windowserver/Displays.hpp"
#include "settings/AppSettings.hpp"
#include "system/ExactNumber.hpp"
#include "system/QuartzRect.hpp"

namespace sliverine {

namespace {

std::string lowercased(std::string text) {
    // The cast to unsigned char matters because tolower is undefined for negative char values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::vector<DisplayInfo> currentDisplays() {
    const auto screens = platform::Screen::screens();
    // Both rectangles of every screen are converted with the first screen's height, even if that
    // screen is itself skipped below.
    const double height = screens.empty() ? 0.0 : screens.front().frame.height();
    std::vector<DisplayInfo> out;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const platform::Screen& screen = screens[i];
        const auto number = screen.deviceDescription.find(platform::kScreenNumberKey);
        if (number == screen.deviceDescription.end()) continue;
        const auto displayID = exactInteger<std::uint32_t>(number->second);
        if (!displayID) continue;
        const auto uuid = platform::displayUUIDString(*displayID);
        if (!uuid) continue;
        DisplayInfo d;
        d.id = lowercased(*uuid);
        d.displayID = *displayID;
        d.name = screen.localizedName;
        d.frame = quartzRect(screen.frame, height);
        d.visibleFrame = quartzRect(screen.visibleFrame, height);
        d.isPrimary = i == 0;
        out.push_back(std::move(d));
    }
    return out;
}

void installCurrentDisplaysForSettings() { AppSettings::installDisplayListSource([] { return currentDisplays(); }); }

}  // namespace sliverine
