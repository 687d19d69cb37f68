#pragma once
// A desktop for commands: one to three displays side by side (1440 × 900 each), the letter
// windows of one application, the manager started, and a strip per display in the notation.

#include <string>
#include <vector>

#include "platform/sim/InputDevices.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {

class CommandScene {
public:
    explicit CommandScene(int displayCount = 1, std::string_view letters = "abcdef") {
        for (int i = 0; i < displayCount; ++i) {
            platform::sim::DisplaySpec display;
            display.frame = {1440.0 * i, 0, 1440, 900};
            display.menuBarHeight = 25;
            scene.desktop.addDisplay(display);
        }
        pid = scene.openLetters("Alpha", letters);
        scene.makeManager();
        if (displayCount > 1) scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
        scene.startPastStartup();
    }

    WindowManagerScene scene;
    platform::sim::Pid pid = 0;

    WindowManager& wm() { return *scene.manager; }
    std::string displayID(std::size_t i) const { return scene.displayIDs().at(i); }
    std::shared_ptr<DisplayState> state(std::size_t i = 0) const { return scene.state(displayID(i)); }
    StripRef strip(std::size_t i = 0) const { return state(i)->currentStrip(); }
    std::string printed(std::size_t i = 0) const { return printStrip(*strip(i)); }
    RecordedOverlays& overlays(std::size_t i = 0) { return dynamic_cast<RecordedOverlays&>(*state(i)->overlays); }

    /// The application focuses the window and the manager takes it as the focused window.
    void focus(WindowID id) {
        scene.desktop.focusWindow(id);
        scene.desktop.activate(pid);
        scene.advance(0.2);
        wm().actualFocusedWindow = id;
    }

    /// The windows of the strips that do not hold their resting target (inactive tabs, kept
    /// minimized, are left out).
    std::vector<WindowID> windowsOffTarget() const {
        std::vector<WindowID> off;
        const auto& wm = *scene.manager;
        for (const auto& id : scene.displayIDs()) {
            const auto s = scene.state(id)->currentStrip();
            if (!s) continue;
            for (const auto w : s->allWindows()) {
                const auto tab = wm.tabTargets.find(w);
                if (tab != wm.tabTargets.end() && tab->second.hidden) continue;
                if (!scene.holdsTarget(w)) off.push_back(w);
            }
        }
        return off;
    }
};

}  // namespace sliverine::test
