#pragma once
// The tabs of the settings window, in window order, and the object that holds the one shown.

#include <array>
#include <string>
#include <string_view>

#include "platform/foundation/Publisher.hpp"
#include "strip/RawEnum.hpp"

namespace sliverine {

enum class SettingsTab { general, layout, gestures, shortcuts, appearance, rules, setup };

template <>
struct RawTexts<SettingsTab> {
    static constexpr std::array<std::string_view, 7> values{"general",    "layout", "gestures", "shortcuts",
                                                            "appearance", "rules",  "setup"};
};

/// The tab's title in the current language.
std::string title(SettingsTab tab);
/// The name of the tab's symbol in the tab bar.
std::string_view symbolName(SettingsTab tab);

/// The selected tab of the settings window. Writing `tab` switches the window; the tab bar
/// writes it back when the user clicks.
class SettingsNavigation : public platform::ObservableObject {
public:
    platform::Published<SettingsTab> tab{*this, SettingsTab::general};
};

}  // namespace sliverine
