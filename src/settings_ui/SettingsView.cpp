/*
 * Derives the settings window's size from the translated tab titles, so that the tab bar has room
 * for them in the current language.
 */
#include "settings_ui/SettingsView.hpp"

#include <cmath>

#include "platform/graphics/AttributedString.hpp"
#include "settings_ui/SettingsTab.hpp"

namespace sliverine {

platform::Size measureSettingsWindowSize() {
    const platform::Font font = platform::Font::system();
    double sum = 0;
    for (SettingsTab tab : allCases<SettingsTab>()) {
        sum += std::ceil(platform::measureText(platform::AttributedString::plain(title(tab), font)).width) + 52;
    }
    // With seven tabs the fixed part is 7 * 52 + 40 = 404: titles totalling 500 points give 904,
    // while totals under 416 end at 820 and totals over 696 at 1100.
    double width = sum + 40;
    if (width > 1100) width = 1100;
    if (width < 820) width = 820;
    return {width, 600};
}

platform::Size settingsWindowSize() {
    // Later calls return this first result, even if the titles have changed language since.
    static const platform::Size size = measureSettingsWindowSize();
    return size;
}

}  // namespace sliverine
