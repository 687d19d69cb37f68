/*
 * Maps settings panes to their links and back through one table, so both directions agree.
 */
#include "platform/services/SettingsPanes.hpp"

#include <array>

namespace platform {

namespace {
// The reverse lookup searches only the panes listed here.
constexpr std::array<SettingsPane, 4> kPanes = {SettingsPane::accessibility, SettingsPane::trackpad, SettingsPane::desktopAndDock,
                                                SettingsPane::displays};

const std::array<Url, 4>& links() {
    // The order must match the enum's, whose values are the indexes. The table is built on first
    // use and lives on, so references to its links stay valid.
    static const std::array<Url, 4> table = {
        Url{"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"},
        Url{"x-apple.systempreferences:com.apple.preference.trackpad"},
        Url{"x-apple.systempreferences:com.apple.preference.dock"},
        Url{"x-apple.systempreferences:com.apple.preference.displays"},
    };
    return table;
}
}  // namespace

const Url& settingsPaneURL(SettingsPane pane) { return links()[static_cast<std::size_t>(pane)]; }

std::optional<SettingsPane> settingsPaneForURL(std::string_view url) {
    for (SettingsPane pane : kPanes)
        if (settingsPaneURL(pane).text == url) return pane;
    return std::nullopt;
}

}  // namespace platform
