/*
 * Gives each settings tab its translated title and the name of its tab-bar symbol, through two
 * switches over the same enum. Neither switch has a default case, so a compiler that warns about
 * unhandled enumerators can point at a tab added to the enum but not here.
 */
#include "settings_ui/SettingsTab.hpp"

#include "platform/foundation/Localization.hpp"

namespace sliverine {

std::string title(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general: return platform::localized("General");
        case SettingsTab::layout: return platform::localized("Layout");
        case SettingsTab::gestures: return platform::localized("Gestures");
        case SettingsTab::shortcuts: return platform::localized("Shortcuts");
        case SettingsTab::appearance: return platform::localized("Appearance");
        case SettingsTab::rules: return platform::localized("Rules");
        case SettingsTab::setup: return platform::localized("Mac Setup");
    }
    // Every current tab returns above. A tab added without a case would show its raw text
    // untranslated.
    return std::string(rawValue(tab));
}

std::string_view symbolName(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general: return "gearshape";
        case SettingsTab::layout: return "rectangle.split.3x1";
        case SettingsTab::gestures: return "hand.draw";
        case SettingsTab::shortcuts: return "command";
        case SettingsTab::appearance: return "paintbrush";
        case SettingsTab::rules: return "list.bullet.rectangle";
        case SettingsTab::setup: return "checklist";
    }
    // Same fallback for the symbol: an empty name.
    return {};
}

}  // namespace sliverine
