// The default scene with both of its displays managed: with one strip across them, the columns run
// on from the first display onto the second; with a strip per display, every window is tiled on the
// display it is on. Focusing a window of the first display leaves the second display's windows shown.

#include <gtest/gtest.h>

#include <algorithm>

#include "strip/OffscreenParking.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

class DefaultSceneDisplaysTest : public ::testing::Test {
protected:
    WindowManagerScene scene{"default"};
    std::string builtIn, monitor;
    DefaultSceneDisplaysTest() {
        const auto ids = scene.displayIDs();
        builtIn = ids.front();
        monitor = ids.back();
    }
    WindowManager& wm() const { return *scene.manager; }
    void startWith(DisplayStripLayout layout) {
        scene.makeManager();
        ASSERT_EQ(scene.settings->managedDisplayIDs.get().size(), 2u);
        scene.settings->displayStripLayout = layout;
        scene.startPastStartup();
        scene.advance(1.0);
        ASSERT_TRUE(scene.settle());
    }
    WindowID window(const std::string& title) const {
        for (const auto& w : scene.desktop.windows()) {
            if (w.title == title) return w.number;
        }
        throw std::runtime_error("no window " + title);
    }
    /// The display that shows most of the window, as the window server reports its frame.
    std::string displayOf(WindowID id) const {
        const auto best = bestDisplay(wm().connectedDisplays, scene.frame(id));
        return best ? best->id : std::string();
    }
    bool shows(WindowID id) const {
        const auto frame = scene.frame(id);
        for (const auto& d : wm().connectedDisplays) {
            const auto shown = frame.intersection(d.frame);
            if (!shown.isNull() && shown.width() > 1 && shown.height() > 1) return true;
        }
        return false;
    }
    /// Start Page is clicked and becomes the browser's focused window.
    void focusStartPage() {
        scene.desktop.focusWindow(window("Start Page"));
        scene.desktop.activate(scene.pid("Web Browser"));
        ASSERT_TRUE(scene.settle());
    }
};

TEST_F(DefaultSceneDisplaysTest, OneStripAcrossBothDisplaysRunsOnFromTheFirstOntoTheSecond) {
    startWith(DisplayStripLayout::single);
    ASSERT_TRUE(wm().activeSpanID);
    const auto span = scene.state(*wm().activeSpanID);
    const auto strip = span->currentStrip();
    // The first display's windows enter in canvas order, left edge first; half-width columns fill
    // its slice two at a time, so Shopping, whose left edge is furthest right, is laid out on the
    // second display.
    const auto startPage = window("Start Page"), zsh = window("~ — zsh — 123×35"), shopping = window("Shopping");
    ASSERT_TRUE(strip->columnIndex(startPage) && strip->columnIndex(zsh) && strip->columnIndex(shopping));
    EXPECT_LT(*strip->columnIndex(startPage), *strip->columnIndex(zsh));
    EXPECT_LT(*strip->columnIndex(zsh), *strip->columnIndex(shopping));
    EXPECT_EQ(displayOf(startPage), builtIn);
    EXPECT_EQ(displayOf(shopping), monitor);
    EXPECT_TRUE(scene.holdsTarget(shopping));

    // With the first column focused nothing lies left of the strip's canvas: whatever does not fit
    // is parked beside the second display's far edge, none beside the first display.
    focusStartPage();
    EXPECT_EQ(strip->focusedIndex, *strip->columnIndex(startPage));
    EXPECT_EQ(displayOf(startPage), builtIn);
    EXPECT_EQ(displayOf(window("Documentation")), monitor);
    for (const auto id : strip->allWindows()) {
        if (wm().parkedTargets.contains(id)) { EXPECT_EQ(displayOf(id), monitor) << id; }
    }
}

TEST_F(DefaultSceneDisplaysTest, WithAStripPerDisplayEveryWindowIsTiledOnTheDisplayItIsOn) {
    startWith(DisplayStripLayout::perDisplay);
    ASSERT_FALSE(wm().activeSpanID);
    const auto first = scene.state(builtIn)->currentStrip();
    const auto second = scene.state(monitor)->currentStrip();
    for (const auto& title : {"Start Page", "~ — zsh — 123×35", "Shopping"}) {
        EXPECT_TRUE(first->columnIndex(window(title))) << title;
    }
    for (const auto& title : {"Documentation", "build — 103×30", "Inbox", "Team", "Documents"}) {
        EXPECT_TRUE(second->columnIndex(window(title))) << title;
    }
    // Shown windows are on their strip's display.
    const auto check = [&] {
        for (const auto& [strip, display] : {std::pair{first, builtIn}, std::pair{second, monitor}}) {
            for (const auto id : strip->allWindows()) {
                if (shows(id)) { EXPECT_EQ(displayOf(id), display) << id; }
            }
        }
    };
    check();

    focusStartPage();
    check();
    EXPECT_TRUE(second->columnIndex(window("Documentation")));
    EXPECT_TRUE(shows(window("Documentation")));
}

}  // namespace
}  // namespace sliverine::test
