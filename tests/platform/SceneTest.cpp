// Scene files: the default scene, and clear messages for scenes with an error.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/appkit/RunningApplication.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/Scene.hpp"
#include "platform/sim/World.hpp"

namespace platform::sim {
namespace {

// Gives each test its own World and a way to put scene text into a file, since loadScene takes a
// path. The tests load a scene and then read the result through the Desktop and through the
// application and screen types.
class SceneTest : public ::testing::Test {
protected:
    World world;

    // The stream is a temporary, so it is closed, and the text written out, by the end of that
    // statement; loadScene can read the file as soon as this returns. The path is returned because
    // error messages begin with it.
    std::filesystem::path write(const std::string& name, const std::string& text) {
        auto path = world.home() / name;
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(SceneTest, TheDefaultSceneLoads) {
    std::string error;
    // Loads the scene file from the source resource folder, so an edit to that file can fail this
    // test. ASSERT stops here on failure, since everything below reads the loaded desktop.
    ASSERT_TRUE(world.loadScene(std::filesystem::path(SLIVERINE_SOURCE_RESOURCE_DIR) / "scenes" / "default.json", &error))
        << error;
    Desktop& d = world.desktop();
    EXPECT_EQ(d.displays().size(), 2u);
    auto front = Workspace::frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->localizedName(), "Web Browser");
    std::size_t regular = 0;
    // The comparison binds tighter than +=, so each regular application adds 1 and any other adds
    // 0.
    for (const auto& app : Workspace::runningApplications()) regular += app->activationPolicy() == ActivationPolicy::regular;
    EXPECT_GE(regular, 5u);
    std::size_t onScreen = 0;
    for (const auto& w : d.windows()) onScreen += w.onScreen;
    // A lower bound, as with the regular applications above: the scene may gain windows without
    // breaking the test, but not fall below six on screen.
    EXPECT_GE(onScreen, 6u);

    // What a person meets every day: a notched built-in display with the Dock, a terminal in
    // character cells, a tab group and an agent with a window.
    EXPECT_TRUE(d.dock());
    const auto screens = Screen::screens();
    EXPECT_EQ(screens[0].safeAreaInsets.top, kNotchDepth);
    // The menu bar comes off the top, moving y down by its height, and 70 points come off the
    // bottom. The full width of 1512 remains, so nothing is taken from the sides.
    EXPECT_EQ(d.displays()[0].visibleFrame, (Rect{0, kNotchedMenuBarHeight, 1512, 982 - kNotchedMenuBarHeight - 70}));
    // Counts windows by tab group. Windows outside a group have no tabGroup and are skipped, so
    // one key with a count of 3 means a single group of three tabs.
    std::map<std::uint64_t, int> tabs;
    bool cells = false;
    bool agentWindow = false;
    for (const auto& w : d.windows()) {
        if (w.tabGroup) ++tabs[*w.tabGroup];
        cells = cells || w.behaviour.cellSize;
        // The policy belongs to the application, not the window, so it is looked up through the
        // window's pid.
        agentWindow = agentWindow || d.application(w.pid)->policy == AppPolicy::accessory;
    }
    EXPECT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs.begin()->second, 3);
    EXPECT_TRUE(cells);
    EXPECT_TRUE(agentWindow);
}

TEST_F(SceneTest, ScenesDeclareDocksNotchesTabsAndApplicationHabits) {
    // The two displays cover both ways to set the menu bar: the first leaves its height to the
    // notch, the second states 30. References within the scene are zero-based positions: the
    // Dock's display 1 is the second display, and tabOf 0 is the application's first window.
    auto path = write("habits.json", R"({
      "displays": [ { "frame": { "x": 0, "y": 0, "width": 1512, "height": 982 }, "notch": true },
                    { "frame": { "x": 1512, "y": 0, "width": 1920, "height": 1080 }, "menuBarHeight": 30 } ],
      "dock": { "display": 1, "edge": "left", "size": 60, "autohide": true },
      "refusesActivationRequests": true,
      "applications": [ { "name": "Term", "launchDuration": 2, "windowCreatedFailures": 1,
                          "enhancedUserInterface": true, "animationSteps": 3, "animationStepSeconds": 0.05,
                          "animationEndsOff": -2,
                          "windows": [ { "title": "a", "cellSize": { "width": 8, "height": 17 } },
                                       { "title": "b", "tabOf": 0 } ] } ]
    })");
    std::string error;
    ASSERT_TRUE(world.loadScene(path, &error)) << error;
    Desktop& d = world.desktop();
    const auto displays = d.displays();
    // No height is given for this display; notch alone selects the notched one.
    EXPECT_EQ(displays[0].menuBarHeight, kNotchedMenuBarHeight);
    EXPECT_EQ(displays[1].menuBarHeight, 30);
    // A hidden Dock takes 4 points from its edge, not its size of 60: x is 1512 + 4 = 1516 and the
    // width 1920 - 4 = 1916. The menu bar leaves 1080 - 30 = 1050 of the height.
    EXPECT_EQ(displays[1].visibleFrame, (Rect{1512 + 4, 30, 1920 - 4, 1050}));
    // The scene gives the display as an index, but the Dock keeps that display's id.
    EXPECT_EQ(d.dock(), (DockSpec{displays[1].id, DockEdge::left, 60, true}));
    const auto windows = d.windows();
    ASSERT_EQ(windows.size(), 2u);
    const auto app = d.application(windows[0].pid).value();
    EXPECT_EQ(app.behaviour.windowCreatedFailures, 1);
    EXPECT_EQ(app.behaviour.animationSteps, 3);
    EXPECT_EQ(app.behaviour.animationStepSeconds, 0.05);
    // Negative values are accepted here, unlike for windowCreatedFailures, where -2 is refused.
    EXPECT_EQ(app.behaviour.animationEndsOff, -2);
    // launchDuration is 2 and the clock has not moved since loading, so the application is still
    // launching.
    EXPECT_FALSE(RunningApplication::withProcessIdentifier(app.pid)->isFinishedLaunching());
    EXPECT_FALSE(RunningApplication::withProcessIdentifier(app.pid)->activate());
    EXPECT_EQ(windows[1].behaviour.cellSize, (Size{8, 17}));
    // Both halves are needed: two windows without a group would also compare equal.
    EXPECT_TRUE(windows[0].tabGroup && windows[0].tabGroup == windows[1].tabGroup);
}

TEST_F(SceneTest, AScenesContentsBuildTheDesktop) {
    // Sets values a default would hardly produce, such as window number 77 and current Space 6 of
    // 5 and 6, so the checks show they came from the file.
    auto path = write("small.json", R"({
      "displays": [ { "name": "Main", "frame": { "x": 0, "y": 0, "width": 1440, "height": 900 },
                      "spaces": [ { "id": 5 }, { "id": 6 } ], "currentSpace": 6, "uuid": "AAAA-1" } ],
      "applications": [ { "name": "Editor", "latency": 0.1, "enhancedUserInterface": true,
                          "windows": [ { "number": 77, "title": "a.txt",
                                         "frame": { "x": 10, "y": 40, "width": 600, "height": 400 },
                                         "minSize": { "width": 300, "height": 200 }, "space": 6,
                                         "buttons": [ "close" ], "documentURL": "file:///a.txt",
                                         "failingAttributes": { "AXTitle": "cannotComplete" } } ] } ],
      "frontmost": "Editor", "trusted": false,
      "services": { "managedDisplaySpaces": false }
    })");
    std::string error;
    ASSERT_TRUE(world.loadScene(path, &error)) << error;
    Desktop& d = world.desktop();
    EXPECT_EQ(d.displays()[0].currentSpace, 6);
    EXPECT_EQ(d.displays()[0].uuid, "AAAA-1");
    auto w = d.window(77).value();
    // On screen because its Space, 6, is also the display's current one.
    EXPECT_TRUE(w.onScreen);
    EXPECT_EQ(w.behaviour.minSize, (Size{300, 200}));
    // The buttons list is complete: naming only "close" leaves the window without a minimize
    // button.
    EXPECT_FALSE(w.minimizeButton);
    EXPECT_TRUE(w.closeButton);
    // Giving the document under documentURL also marks it as a URL.
    EXPECT_TRUE(w.documentIsURL);
    // The scene spells the error as text; loading turns it into the AXError value for that
    // attribute.
    EXPECT_EQ(w.behaviour.failingAttributes.at("AXTitle"), AXError::cannotComplete);
    auto app = d.application(w.pid).value();
    // One key in the scene sets two things: that the application supports the attribute, and that
    // it is switched on now.
    EXPECT_TRUE(app.behaviour.supportsEnhancedUserInterface);
    EXPECT_TRUE(app.enhancedUserInterface);
    EXPECT_EQ(app.behaviour.latency, 0.1);
    // The scene names the frontmost application, and the desktop holds its pid.
    EXPECT_EQ(d.frontmost(), w.pid);
    EXPECT_FALSE(d.isTrusted());
    EXPECT_FALSE(d.managedDisplaySpacesAvailable());
}

TEST_F(SceneTest, AnErrorNamesTheFileThePlaceAndWhatIsWrong) {
    // A valid display to splice into the cases, so that the only error in such a scene is the one
    // under test.
    const std::string display = R"({ "frame": { "x": 0, "y": 0, "width": 1440, "height": 900 } })";
    // Pairs a scene with its whole expected message, so rewording a message in the loader means
    // changing it here too.
    struct Case {
        std::string text;
        std::string message;  // after "<file>: "
    };
    // A place is written as keys and zero-based indexes joined by dots, so
    // applications.0.windows.1 is the first application's second window. Misspelt keys such as
    // "fram" are errors and not ignored. Several cases sit just outside a limit: tabOf 0 on window
    // 0 has no earlier window to join, and dock.display 1 is past the end with one display. A
    // window that cannot be opened is reported by its own place, without a key, because either its
    // number or its Space may be the cause.
    const Case cases[] = {
        {"{}", "displays: missing"},
        {R"({ "displays": [ { "frame": { "x": 0, "y": 0, "width": "wide", "height": 900 } } ] })",
         "displays.0.frame.width: expected a number"},
        {R"({ "displays": [)" + display + R"(], "colour": "blue" })", "colour: unknown key"},
        {R"({ "displays": [)" + display + R"(], "applications": [ { "windows": [] } ] })",
         "applications.0: an application needs a name or a bundle identifier"},
        {R"({ "displays": [)" + display + R"(], "applications": [ { "name": "A", "windows": [ { "fram": {} } ] } ] })",
         "applications.0.windows.0.fram: unknown key"},
        {R"({ "displays": [)" + display +
             R"(], "applications": [ { "name": "A", "windows": [ { "failingAttributes": { "AXSize": "broken" } } ] } ] })",
         "applications.0.windows.0.failingAttributes.AXSize: not an Accessibility error name (such as \"cannotComplete\" or \"noValue\")"},
        {R"({ "displays": [)" + display + R"(], "applications": [ { "name": "A", "policy": "background" } ] })",
         "applications.0.policy: expected \"regular\", \"accessory\" or \"prohibited\""},
        {R"({ "displays": [)" + display + R"(], "applications": [ { "name": "A", "windows": [ { "lateSize": -1 } ] } ] })",
         "applications.0.windows.0.lateSize: expected a number of seconds, 0 or more"},
        {R"({ "displays": [)" + display + R"(], "frontmost": "Nobody" })", "frontmost: no application is named \"Nobody\""},
        {R"({ "displays": [)" + display +
             R"(], "applications": [ { "name": "A", "windows": [ { "number": 9 }, { "number": 9 } ] } ] })",
         "applications.0.windows.1: cannot be opened (a window number in use, or a Space no display has)"},
        {R"({ "displays": [)" + display + R"(], "applications": [ { "name": "A", "windows": [ { "space": 42 } ] } ] })",
         "applications.0.windows.0: cannot be opened (a window number in use, or a Space no display has)"},
        {R"({ "displays": [)" + display + R"(], "dock": { "edge": "top" } })", "dock.edge: expected \"bottom\", \"left\" or \"right\""},
        {R"({ "displays": [)" + display + R"(], "dock": { "display": 1 } })", "dock.display: expected the index of one of the scene's displays"},
        {R"({ "displays": [)" + display + R"(], "dock": { "size": 0 } })", "dock.size: expected a depth in points from 4 to 300"},
        {R"({ "displays": [)" + display + R"(], "dock": { "hidden": true } })", "dock.hidden: unknown key"},
        {R"({ "displays": [ { "frame": { "x": 0, "y": 0, "width": 100, "height": 100 }, "menuBarHeight": -1 } ] })",
         "displays.0.menuBarHeight: expected a height in points, 0 or more and less than the display's"},
        {R"({ "displays": [ { "frame": { "x": 0, "y": 0, "width": 100, "height": 100 }, "notch": "yes" } ] })",
         "displays.0.notch: expected a Boolean"},
        {R"({ "displays": [)" + display + R"(], "applications": [ { "name": "A", "windows": [ { "tabOf": 0 } ] } ] })",
         "applications.0.windows.0.tabOf: expected the index of an earlier window of the application"},
        {R"({ "displays": [)" + display +
             R"(], "applications": [ { "name": "A", "windows": [ { "cellSize": { "width": 0, "height": 16 } } ] } ] })",
         "applications.0.windows.0.cellSize: a character cell is at least 1 point wide and high"},
        {R"({ "displays": [)" + display + R"(], "applications": [ { "name": "A", "animationSteps": 0 } ] })",
         "applications.0.animationSteps: expected a count of steps from 1 to 120"},
        {R"({ "displays": [)" + display + R"(], "applications": [ { "name": "A", "launchDuration": -1 } ] })",
         "applications.0.launchDuration: expected a number of seconds, 0 or more"},
        {R"({ "displays": [)" + display + R"(], "applications": [ { "name": "A", "windowCreatedFailures": -2 } ] })",
         "applications.0.windowCreatedFailures: expected a count, 0 or more"},
    };
    int i = 0;
    // The same world takes every case in turn, so a refused scene must not keep the next one from
    // giving its own message.
    for (const auto& c : cases) {
        // Numbered names keep the files apart: the first case is bad0.json, and the number leads
        // back to its place in the list.
        auto path = write("bad" + std::to_string(i++) + ".json", c.text);
        std::string error;
        // EXPECT lets the remaining cases run after a failure, and the scene text is printed to
        // show which one failed.
        EXPECT_FALSE(world.loadScene(path, &error)) << c.text;
        // Compares the whole string, so the path, the separator and the wording must all match.
        EXPECT_EQ(error, path.string() + ": " + c.message) << c.text;
    }
}

TEST_F(SceneTest, MalformedJsonNamesTheLine) {
    // The value after "frame" is missing on the third line of the text, which is the line the
    // message has to name.
    auto path = write("broken.json", "{\n  \"displays\": [\n    { \"frame\": }\n  ]\n}\n");
    std::string error;
    EXPECT_FALSE(world.loadScene(path, &error));
    // Searches for parts of the message, unlike the exact comparisons above, so further detail
    // about the syntax error may vary.
    EXPECT_NE(error.find(path.string() + ": not valid JSON"), std::string::npos) << error;
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    // A file that does not exist gets a message of its own, not the one for bad JSON. error still
    // holds the previous text, so the exact match also shows that it is replaced and not added to.
    EXPECT_FALSE(world.loadScene(world.home() / "missing.json", &error));
    EXPECT_EQ(error, (world.home() / "missing.json").string() + ": cannot be read");
}

}  // namespace
}  // namespace platform::sim
