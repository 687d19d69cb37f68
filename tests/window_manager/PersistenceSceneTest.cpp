// On a desktop of two displays and three applications: the windows the manager parked beside their
// display or minimized as tabs are all back on screen after a stop and after each quit signal, a
// hung application's windows are written down and come back at the next start, and the strips
// saved at a stop are what a new manager on the same defaults restores, also across an unplugged
// display, a Space switch and changes of the workspace and display-layout settings.

#include <csignal>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/runtime/VirtualEngine.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"
#include "app/AppDelegate.hpp"
#include "app/QuitSignals.hpp"
#include "platform/appkit/Application.hpp"

namespace sliverine::test {
namespace {

/// A saved strip in the test notation.
std::string printSaved(const SavedStrip& saved) {
    auto strip = Strip::make();
    for (const auto& column : saved.columns) {
        auto restored = Column::fromSaved(column, column.windows);
        const auto selected = std::find(column.windows.begin(), column.windows.end(), column.selectedWindow.value_or(0));
        if (selected != column.windows.end()) restored->activeIndex = selected - column.windows.begin();
        strip->columns.push_back(restored);
    }
    strip->focusedIndex = saved.focusedIndex;
    // A stack keeps its active window only as the strip's focused window.
    if (auto focused = strip->focusedColumn(); focused && saved.focusedWindow) {
        const auto& windows = focused->windows;
        const auto active = std::find(windows.begin(), windows.end(), *saved.focusedWindow);
        if (active != windows.end()) focused->activeIndex = active - windows.begin();
    }
    return printStrip(*strip);
}

class PersistenceSceneTest : public ::testing::Test {
protected:
    WindowManagerScene scene{"window-manager-persistence"};
    WindowManager& wm() { return *scene.manager; }

    void begin(DisplayStripLayout layout = DisplayStripLayout::single) {
        scene.makeManager();
        scene.settings->displayStripLayout = layout;
        scene.startPastStartup();
    }
    /// The name of an application's window in the notation.
    std::string name(const std::string& app, std::size_t index) { return windowName(scene.windowsOf(app).at(index)); }
    std::set<WindowID> allWindows() const {
        std::set<WindowID> ids;
        for (const auto& window : scene.desktop.windows()) ids.insert(window.number);
        return ids;
    }
    /// Not minimized and whole on a display, give or take a point.
    bool visible(const platform::sim::WindowState& window) const {
        if (window.minimized) return false;
        for (const auto& display : scene.desktop.displays()) {
            if (display.frame.intersection(window.frame).width() >= window.frame.width() - 1 &&
                display.frame.intersection(window.frame).height() >= window.frame.height() - 1) {
                return true;
            }
        }
        return false;
    }
    bool visible(WindowID id) const { return visible(*scene.desktop.window(id)); }

    /// Hides windows the way the manager does: the layout pass minimizes the editor's first window
    /// as the inactive tab of the focused column whose active tab is the browser's first window,
    /// and parks the windows of the columns it scrolls out of view beside their display. The
    /// strip spans both displays, so the column after the tab column stays in view on the side
    /// monitor; every column after it is a display wide and out of view.
    void hideEverything() {
        const WindowID tab = scene.windowsOf("Editor").front();
        shown = scene.windowsOf("Browser").front();
        std::string notation = "<" + windowName(tab) + " " + windowName(shown) + "*>";
        std::vector<WindowID> others;
        for (const auto& window : scene.desktop.windows()) {
            if (window.number == tab || window.number == shown) continue;
            others.push_back(window.number);
            notation += " [" + windowName(window.number) + "]@1";
        }
        setStrip(notation, wm().activeDisplayStates().front()->info.id);
        ASSERT_TRUE(scene.settle());
        ASSERT_TRUE(wm().tabTargets.at(tab).hidden);
        ASSERT_TRUE(WindowMover::storedMinimizedTabIDs(*scene.db).contains(tab));
        ASSERT_FALSE(visible(tab));
        ASSERT_TRUE(visible(shown));
        ASSERT_TRUE(visible(others.front())) << "beside the tab column, on the side monitor";
        for (std::size_t i = 1; i < others.size(); ++i) {
            ASSERT_FALSE(visible(others[i])) << windowName(others[i]);
            ASSERT_TRUE(wm().parkedTargets.contains(others[i])) << windowName(others[i]);
        }
    }
    /// The active tab of the focused column.
    WindowID shown = 0;
    std::set<WindowID> unrecovered() {
        std::set<WindowID> ids;
        if (auto value = scene.db->arrayForKey("unrecovered.v1")) {
            for (const auto& v : *value) ids.insert(static_cast<WindowID>(*v.integerValue()));
        }
        return ids;
    }
    /// Every window of every saved strip.
    std::set<WindowID> savedWindows() {
        std::set<WindowID> ids;
        for (const auto& [key, strip] : wm().savedLayout()) {
            for (const auto& column : strip.columns) ids.insert(column.windows.begin(), column.windows.end());
        }
        return ids;
    }
    /// A display's strip for its current key in the notation, once reconciliation has folded
    /// its saved layout back in; a restore still pending is shown as such.
    std::string restored(const std::string& displayID) {
        auto state = scene.state(displayID);
        auto strip = wm().stripFor(state->currentKey(), *state);
        return strip->pendingRestore ? "pending " + printSaved(*strip->pendingRestore) : printStrip(*strip);
    }
    /// Fills a display state's current strip, as if reconciled.
    void setStrip(const std::string& notation, const std::string& displayID) {
        scene.setStrip(notation, displayID)->pendingRestore.reset();
    }
};

// 0 is a plain stop; the others are delivered through the program's signal routing.
class QuitTest : public PersistenceSceneTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitTest, LeavesEveryWindowOnScreen) {
    begin();
    hideEverything();
    int ended = 0;
    std::vector<std::shared_ptr<platform::SignalSource>> sources;
    if (GetParam() == 0) {
        wm().stop([&] { ++ended; });
    } else {
        // A signal quits the application; its delegate stops the manager first.
        auto delegate = std::make_shared<AppDelegate>(scene.manager);
        platform::Application::shared().setDelegate(delegate);
        sources = routeQuitSignals([](int) {});
        scene.world.virtualEngine()->deliverSignal(GetParam());
        scene.advance(5.5);
        ended = platform::Application::shared().isTerminated() ? 1 : 0;
    }
    scene.advance(5.5);
    EXPECT_EQ(ended, 1);
    for (const auto& window : scene.desktop.windows()) EXPECT_TRUE(visible(window)) << *window.title;
    EXPECT_FALSE(scene.db->hasValue("unrecovered.v1"));
    EXPECT_TRUE(WindowMover::storedMinimizedTabIDs(*scene.db).empty()) << "the tab is shown again";
}

INSTANTIATE_TEST_SUITE_P(StopAndEachSignal, QuitTest, ::testing::Values(0, SIGINT, SIGTERM, SIGHUP));

TEST_F(PersistenceSceneTest, AHungApplicationsWindowsAreWrittenDownAndComeBackAtTheNextStart) {
    begin();
    hideEverything();
    // The editor owns the minimized tab and a parked window.
    const auto hung = scene.windowsOf("Editor");
    scene.desktop.updateApplicationBehaviour(scene.pid("Editor"), [](auto& b) { b.hangs = true; });
    int completions = 0;
    wm().stop([&] { ++completions; });
    scene.advance(1.0);
    for (const auto id : allWindows()) {
        if (std::find(hung.begin(), hung.end(), id) != hung.end()) continue;
        EXPECT_TRUE(visible(id)) << "back on time: " << id;
    }
    for (const auto id : hung) EXPECT_FALSE(visible(id)) << id;
    scene.advance(4.1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(unrecovered(), std::set<WindowID>(hung.begin(), hung.end()));
    scene.advance(10);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(WindowMover::storedMinimizedTabIDs(*scene.db).contains(hung.front()));

    scene.desktop.updateApplicationBehaviour(scene.pid("Editor"), [](auto& b) { b.hangs = false; });
    scene.makeManager();
    scene.start();
    EXPECT_EQ(wm().unrecoveredAtLaunch, std::set<std::uint32_t>(hung.begin(), hung.end()));
    scene.advance(5.0);
    // The saved strip is folded back in: every window, the hung application's too, is in it
    // again and where its layout holds it, so the tab is hidden and the far columns parked anew.
    const auto span = wm().activeDisplayStates().front();
    const auto strip = wm().stripFor(span->currentKey(), *span);
    const auto inStrip = strip->allWindows();
    EXPECT_EQ(std::set<WindowID>(inStrip.begin(), inStrip.end()), allWindows()) << printStrip(*strip);
    WindowID stray = 0;
    EXPECT_TRUE(scene.holdsStrip(*strip, &stray)) << windowName(stray);
    EXPECT_TRUE(visible(shown));
    EXPECT_EQ(WindowMover::storedMinimizedTabIDs(*scene.db), std::set<WindowID>{hung.front()})
        << "only as the new manager's own hidden tab";
    // The strip places them, so no return was needed: they stay written down until one brings
    // them back, at the next stop.
    EXPECT_EQ(unrecovered(), std::set<WindowID>(hung.begin(), hung.end()));
    EXPECT_EQ(scene.stopAndWait(), 1);
    for (const auto id : allWindows()) EXPECT_TRUE(visible(id)) << id;
    EXPECT_FALSE(scene.db->hasValue("unrecovered.v1"));
}

TEST_F(PersistenceSceneTest, StripsSavedAtStopAreWhatTheNextManagerRestores) {
    begin();
    const auto states = wm().activeDisplayStates();
    ASSERT_EQ(states.size(), 1u) << "one strip across both displays";
    const std::string span = states.front()->info.id;
    const std::string strip = "[" + name("Editor", 0) + " " + name("Browser", 1) + "] [" + name("Terminal", 0) +
                              "*]@0.4 <" + name("Editor", 1) + " " + name("Browser", 0) + "^>@0.6";
    setStrip(strip, span);
    EXPECT_EQ(scene.stopAndWait(), 1);

    begin();
    EXPECT_EQ(restored(span), printStrip(*makeStrip(strip)));
}

TEST_F(PersistenceSceneTest, StripsComeBackAfterAnUnpluggedDisplayAndASpaceSwitch) {
    begin(DisplayStripLayout::perDisplay);
    const auto ids = scene.displayIDs();
    ASSERT_EQ(ids.size(), 2u);
    const auto simDisplays = scene.desktop.displays();
    const auto builtIn = simDisplays.at(0);
    const auto side = simDisplays.at(1);
    const std::string first = "[" + name("Editor", 0) + " " + name("Browser", 0) + "*]";
    const std::string second = "[" + name("Editor", 1) + "] [" + name("Browser", 1) + "*]";
    const std::string third = "[" + name("Terminal", 0) + "*]";
    setStrip(first, ids[0]);
    setStrip(second, ids[1]);

    // The side monitor is unplugged and the built-in display shows another Space, whose strip is
    // arranged too; then the manager stops.
    ASSERT_TRUE(scene.desktop.removeDisplay(side.id));
    scene.advance(1.0);
    ASSERT_TRUE(scene.desktop.switchSpace(builtIn.id, 3));
    scene.advance(1.0);
    ASSERT_EQ(scene.state(ids[0])->space.id, 3);
    setStrip(third, ids[0]);
    EXPECT_EQ(scene.stopAndWait(), 1);

    // The monitor comes back before the next start; the built-in display still shows Space 3.
    platform::sim::DisplaySpec again;
    again.id = side.id;
    again.uuid = side.uuid;
    again.name = side.name;
    again.frame = side.frame;
    again.visibleFrame = side.visibleFrame;
    again.spaces = side.spaces;
    again.currentSpace = side.currentSpace;
    ASSERT_TRUE(scene.desktop.addDisplay(again));
    begin(DisplayStripLayout::perDisplay);
    ASSERT_EQ(scene.displayIDs(), ids);
    // No window shows on Space 3, so its strip waits with the saved layout still pending.
    EXPECT_EQ(restored(ids[0]), "pending " + printStrip(*makeStrip(third)));
    ASSERT_TRUE(scene.desktop.switchSpace(builtIn.id, 1));
    scene.advance(1.0);
    // Back on Space 1 its saved columns come first; the side monitor's windows, which the window
    // server moved onto the built-in display at the unplug and which stayed there, follow them.
    const auto state = scene.state(ids[0]);
    const auto strip = wm().stripFor(state->currentKey(), *state);
    ASSERT_FALSE(strip->pendingRestore);
    ASSERT_FALSE(strip->columns.empty()) << printStrip(*strip);
    EXPECT_EQ(strip->columns.front()->windows, (std::vector<WindowID>{scene.windowsOf("Editor").at(0),
                                                                        scene.windowsOf("Browser").at(0)}))
        << printStrip(*strip);
    const auto held = strip->allWindows();
    EXPECT_EQ(std::set<WindowID>(held.begin(), held.end()), allWindows()) << printStrip(*strip);
}

TEST_F(PersistenceSceneTest, WorkspacesAndTheSingleStripLayoutTurnedOnAndOffKeepEveryWindowSaved) {
    begin();
    const auto span = wm().activeDisplayStates().front()->info.id;
    setStrip("[" + name("Editor", 0) + " " + name("Browser", 1) + "] [" + name("Terminal", 0) + "*] [" +
                 name("Editor", 1) + "|" + name("Browser", 0) + "]",
             span);
    wm().saveRuleDecisions();
    const auto all = allWindows();
    ASSERT_EQ(savedWindows(), all);

    struct Step {
        const char* what;
        std::function<void(AppSettings&)> change;
    };
    const std::vector<Step> steps = {
        {"workspaces on", [](AppSettings& s) { s.workspacesEnabled = true; }},
        {"strip per display", [](AppSettings& s) { s.displayStripLayout = DisplayStripLayout::perDisplay; }},
        {"workspaces off", [](AppSettings& s) { s.workspacesEnabled = false; }},
        {"single strip", [](AppSettings& s) { s.displayStripLayout = DisplayStripLayout::single; }},
        {"workspaces on again", [](AppSettings& s) { s.workspacesEnabled = true; }},
        {"one workspace fewer", [](AppSettings& s) { s.workspaceCount = s.workspaceCount.get() - 1; }},
        {"workspaces off again", [](AppSettings& s) { s.workspacesEnabled = false; }},
    };
    for (const auto& step : steps) {
        step.change(*scene.settings);
        scene.advance(1.0);
        wm().saveRuleDecisions();
        const auto saved = savedWindows();
        for (const auto id : all) EXPECT_TRUE(saved.contains(id)) << step.what << ": window " << id;
    }
    EXPECT_EQ(scene.stopAndWait(), 1);
    begin();
    const auto saved = savedWindows();
    for (const auto id : all) EXPECT_TRUE(saved.contains(id)) << "after a restart: window " << id;
}

}  // namespace
}  // namespace sliverine::test
