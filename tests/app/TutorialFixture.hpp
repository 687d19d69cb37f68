#pragma once
// The tutorial on a simulated desktop with the real window manager: one display, the letter
// windows of another application tiled on its strip, the manager started, and a tutorial
// controller of this world over the scene's settings, the manager and a settings window.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/TutorialWindowController.hpp"
#include "platform/forms/FormLayout.hpp"
#include "platform/graphics/RecordingContext.hpp"
#include "platform/sim/InputDevices.hpp"
#include "settings_ui/SettingsWindowController.hpp"
#include "support/FakeSettingsServices.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {

/// The scene of the tutorial's tests: one display, Alpha's letter windows a, b and c tiled with b
/// focused, and the manager started.
inline void startTutorialScene(WindowManagerScene& scene, const platform::sim::DisplaySpec& display) {
    scene.desktop.addDisplay(display);
    scene.openLetters("Alpha", "abc");
    scene.makeManager();
    scene.startPastStartup();
    scene.setStrip("[a] [b*] [c]");
    scene.settle();
}

class TutorialFixture : public ::testing::Test {
protected:
    WindowManagerScene scene;
    std::shared_ptr<testsupport::FakeSettingsServices> services = std::make_shared<testsupport::FakeSettingsServices>();
    std::shared_ptr<SettingsWindowController> settingsWindow;
    std::shared_ptr<TutorialWindowController> tutorial;

    static constexpr std::uint64_t kCtrlOpt = KeyCombo::controlFlag | KeyCombo::optionFlag;
    static constexpr std::uint64_t kCtrlOptShift = kCtrlOpt | KeyCombo::shiftFlag;

    TutorialFixture() {
        platform::sim::DisplaySpec display;
        display.frame = {0, 0, 1512, 982};
        display.menuBarHeight = 25;
        startTutorialScene(scene, display);
        settingsWindow = SettingsWindowController::make(*scene.settings, std::make_shared<ShortcutStatus>(), services);
        tutorial = TutorialWindowController::make(*scene.settings, scene.manager, settingsWindow);
    }
    ~TutorialFixture() override {
        if (tutorial->window()) tutorial->window()->orderOut();
        if (settingsWindow->window()) settingsWindow->window()->orderOut();
    }

    platform::forms::FormHost& host() {
        scene.world.runUntilIdle();
        return *tutorial->host();
    }
    TutorialPractice& practice() { return *tutorial->practice(); }
    void show() {
        tutorial->show();
        scene.world.runUntilIdle();
    }
    void press(std::uint16_t key, std::uint64_t flags) {
        scene.world.input().pressKey(key, flags);
        scene.world.runUntilIdle();
    }
    std::string stripText() const { return printStrip(*scene.state()->currentStrip()); }
    std::string defaultsFile() const {
        scene.db->flush();
        std::ifstream in(scene.db->filePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string tutorialState() const { return scene.db->stringForKey("tutorial.v1").value_or(""); }

    /// Where the host draws the first node `match` accepts, in the window's content.
    template <class Match>
    std::optional<platform::Rect> placed(Match match) {
        platform::RecordingContext g;
        const auto size = tutorial->window()->contentRect().size;
        for (const auto& p : platform::forms::placements(g, host().root(), platform::Rect(0, 0, size.width, size.height))) {
            if (match(*p.node)) return p.rect;
        }
        return std::nullopt;
    }
    /// A person clicks at a point of the tutorial window's content.
    void clickInWindow(platform::Point p) {
        const auto g = tutorial->window()->globalFrame();
        scene.world.input().click({g.minX() + p.x, g.minY() + platform::Window::titleBarHeight + p.y});
        scene.world.runUntilIdle();
    }
    void clickButton(const std::string& title) {
        auto r = placed([&](const platform::forms::Node& n) { return n.kind == platform::forms::Kind::button && n.title == title; });
        ASSERT_TRUE(r) << title;
        clickInWindow({r->midX(), r->midY()});
    }
    void clickStage() {
        auto r = placed([](const platform::forms::Node& n) { return n.id == "stage"; });
        ASSERT_TRUE(r);
        clickInWindow({r->minX() + 20, r->maxY() - 20});
    }
};

}  // namespace sliverine::test
