#pragma once
// The Gestures tab: the trackpad swipe, the Control-Option scroll and what a swipe does when it
// ends. Every control edits a setting directly; the tab keeps no state of its own.

#include <memory>

#include "platform/forms/Node.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/SettingsTab.hpp"

namespace sliverine {

class GesturesTab : public std::enable_shared_from_this<GesturesTab> {
public:
    GesturesTab(AppSettings& settings, SettingsNavigation& navigation) : settings_(settings), navigation_(navigation) {}

    platform::forms::Node body();
    /// Shows the Mac Setup tab; no setting changes.
    void openMacSetup();

private:
    platform::forms::Node speedSlider();

    AppSettings& settings_;
    SettingsNavigation& navigation_;
};

}  // namespace sliverine
