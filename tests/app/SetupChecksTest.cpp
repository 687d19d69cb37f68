// The recommended-settings checklist built from a simulated desktop: finger counts, system
// versions, displays side by side or above, install locations, other window managers and the
// permission; and its fix buttons in the settings window's Setup tab.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/SetupChecks.hpp"
#include "platform/foundation/Process.hpp"
#include "platform/services/SettingsPanes.hpp"
#include "platform/sim/Services.hpp"
#include "support/SettingsWindowFixture.hpp"

namespace sliverine::test {
namespace {

using State = SetupCheck::State;

/// A desktop of its own; one at a time.
struct Checklist {
    // Declared first because desktop, db and the constructor body all use it. Members are
    // destroyed in reverse order, so settings and db are gone before the world they were built on.
    platform::sim::World world;
    platform::sim::Desktop& desktop = world.desktop();
    std::shared_ptr<platform::Defaults> db = std::make_shared<platform::Defaults>(world.home() / "defaults", world.bundleIdentifier());
    // Null until displays() runs, because AppSettings needs a display identifier. build()
    // dereferences it, so a test calls displays() first.
    std::unique_ptr<AppSettings> settings;

    Checklist() {
        // A location that the checklist accepts, so the install location stays ok in tests about
        // something else.
        world.services().setMainBundlePath("/Applications/Sliverine.app");
    }
    /// The displays at these frames; the first is managed.
    void displays(std::vector<platform::Rect> frames) {
        // Displays are added before the settings exist, because the next lines take the first
        // identifier from currentDisplays(). An empty list of frames would leave front() with
        // nothing to return.
        for (const auto& f : frames) testsupport::addDisplay(desktop, f);
        settings = std::make_unique<AppSettings>(db, currentDisplays().front().id);
        settings->managedDisplayIDs = std::vector<std::string>{currentDisplays().front().id};
    }
    // The application's name is its bundle identifier, so a friendly name such as "Loop" in a
    // check's detail can't have come from the running application. The assertion inside returns
    // from this helper alone; the calling test goes on.
    void run(const std::string& bundleID) {
        platform::sim::ApplicationSpec a;
        a.bundleIdentifier = bundleID;
        a.name = bundleID;
        a.launchDuration = 0;
        ASSERT_TRUE(desktop.launch(a));
    }
    // Builds afresh from the present state of the desktop and settings. A list built earlier is a
    // snapshot and doesn't follow later changes.
    std::vector<SetupCheck> build(std::int64_t fingers = 4) { return buildSetupChecks(*settings, fingers); }
    static std::vector<std::string> ids(const std::vector<SetupCheck>& checks) {
        std::vector<std::string> out;
        for (const auto& c : checks) out.push_back(c.id);
        return out;
    }
    // Points into the vector passed in, so the result is valid only while that vector lives; null
    // when no item has this identifier.
    static const SetupCheck* find(const std::vector<SetupCheck>& checks, const std::string& id) {
        auto it = std::find_if(checks.begin(), checks.end(), [&](const SetupCheck& c) { return c.id == id; });
        return it == checks.end() ? nullptr : &*it;
    }
};

TEST(Checklist, ItemsFollowFingersAndSystemVersion) {
    Checklist list;
    [[maybe_unused]] auto& world = list.world;
    [[maybe_unused]] auto& desktop = list.desktop;
    // Refers to the unique_ptr itself, which is still empty here; once displays() fills it, this
    // name reaches the new settings.
    [[maybe_unused]] auto& settings = list.settings;
    list.displays({{0, 0, 1512, 982}});
    struct Case {
        std::int64_t fingers;
        platform::OperatingSystemVersion os;
        std::vector<std::string> ids;
        const char* swipeAdvice;
    };
    // Three fingers add "threefinger" after "swipe", and system 14.7 drops "tiling". The advice
    // names the other count: with 3 in use the system swipe should take four, with 4 in use three.
    // With a single display no "displays" item is expected.
    const Case cases[] = {
        {3, {15, 0, 0}, {"ax", "location", "swipe", "threefinger", "stage", "tiling", "mru", "spaces", "others"}, "set it to four fingers"},
        {4, {15, 0, 0}, {"ax", "location", "swipe", "stage", "tiling", "mru", "spaces", "others"}, "set it to three fingers"},
        {4, {14, 7, 0}, {"ax", "location", "swipe", "stage", "mru", "spaces", "others"}, "set it to three fingers"},
    };
    for (const auto& c : cases) {
        world.services().setOperatingSystemVersion(c.os);
        const auto checks = list.build(c.fingers);
        // Compares whole vectors, so the order of the items is checked as well as their presence.
        EXPECT_EQ(Checklist::ids(checks), c.ids) << c.fingers << " fingers on " << c.os.majorVersion << "." << c.os.minorVersion;
        const auto* swipe = Checklist::find(checks, "swipe");
        ASSERT_TRUE(swipe);
        EXPECT_EQ(swipe->title, std::to_string(c.fingers) + "-finger swipe between full-screen apps is off");
        EXPECT_NE(swipe->detail.find(c.swipeAdvice), std::string::npos) << swipe->detail;
        EXPECT_EQ(swipe->fixURL, platform::settingsPaneURL(platform::SettingsPane::trackpad));
        EXPECT_EQ(swipe->fixTitle, "Open Trackpad Settings");
    }
}

TEST(Checklist, PermissionIsTheOnlyWarningAndTurnsOkOnceGranted) {
    Checklist list;
    [[maybe_unused]] auto& world = list.world;
    [[maybe_unused]] auto& desktop = list.desktop;
    [[maybe_unused]] auto& settings = list.settings;
    list.displays({{0, 0, 1512, 982}});
    desktop.setTrusted(false);
    auto checks = list.build();
    ASSERT_EQ(checks.front().id, "ax");
    EXPECT_EQ(checks.front().state, State::warning);
    EXPECT_EQ(checks.front().fixTitle, "Open Privacy Settings");
    EXPECT_EQ(checks.front().fixURL, platform::settingsPaneURL(platform::SettingsPane::accessibility));
    // Counts over the whole list, so the other items must be ok or info even while the permission
    // is missing.
    EXPECT_EQ(std::count_if(checks.begin(), checks.end(), [](const SetupCheck& c) { return c.state == State::warning; }), 1);

    desktop.setTrusted(true);
    checks = list.build();
    EXPECT_EQ(checks.front().state, State::ok);
    EXPECT_EQ(checks.front().detail, "Granted. Sliverine can move and resize windows.");
    // Once granted there is nothing left to fix, so both the button's title and its address must
    // be absent.
    EXPECT_FALSE(checks.front().fixTitle);
    EXPECT_FALSE(checks.front().fixURL);
}

TEST(Checklist, DisplaysBesideAManagedOne) {
    struct Case {
        const char* what;
        std::vector<platform::Rect> frames;
        std::optional<State> state;  // none: no item
    };
    // What matters is a neighbour at the left or right side with some shared height. On the left,
    // -1920 + 1920 = 0 meets the managed edge and heights 100 to 982 are shared. The display at
    // (1512, -1080) ends at y = 0, so it meets the first at a corner only and is ok. Small gaps
    // still count as touching: 1513.5 - 1512 = 1.5 gives info, while 2 gives ok.
    const Case cases[] = {
        {"one display", {{0, 0, 1512, 982}}, std::nullopt},
        {"side by side", {{0, 0, 1512, 982}, {1512, 0, 1920, 1080}}, State::info},
        {"on the left", {{0, 0, 1512, 982}, {-1920, 100, 1920, 1080}}, State::info},
        {"above, touching at an edge", {{0, 0, 1512, 982}, {1512, -1080, 1920, 1080}}, State::ok},
        {"above", {{0, 0, 1512, 982}, {0, -1080, 1920, 1080}}, State::ok},
        {"1.5 points apart", {{0, 0, 1512, 982}, {1513.5, 0, 1920, 1080}}, State::info},
        {"2 points apart", {{0, 0, 1512, 982}, {1514, 0, 1920, 1080}}, State::ok},
    };
    for (const auto& c : cases) {
        // A new desktop for each case, because displays() adds to those already there.
        Checklist fresh;
        fresh.displays(c.frames);
        const auto checks = fresh.build();
        const auto* item = Checklist::find(checks, "displays");
        // Checks presence both ways: an item where none is expected fails as well as a missing
        // one. After it, a null item can only be the expected absence.
        ASSERT_EQ(item != nullptr, c.state.has_value()) << c.what;
        if (!item) continue;
        EXPECT_EQ(item->state, *c.state) << c.what;
        EXPECT_EQ(item->fixURL.has_value(), *c.state == State::info) << c.what;
        if (*c.state == State::info) {
            EXPECT_EQ(item->fixURL, platform::settingsPaneURL(platform::SettingsPane::displays));
            EXPECT_EQ(item->fixTitle, "Open Displays");
        } else {
            EXPECT_EQ(item->detail, "Managed displays have room at their sides for scrolling.");
        }
    }
}

TEST(Checklist, UnmanagedNeighboursDoNotCount) {
    Checklist list;
    [[maybe_unused]] auto& world = list.world;
    [[maybe_unused]] auto& desktop = list.desktop;
    [[maybe_unused]] auto& settings = list.settings;
    list.displays({{0, 0, 1512, 982}, {1512, 0, 1920, 1080}, {5000, 0, 1920, 1080}});
    // The third display starts at 5000, and the second ends at 1512 + 1920 = 3432, so nothing is
    // beside it. The first two still touch each other but are not managed.
    settings->managedDisplayIDs = std::vector<std::string>{currentDisplays()[2].id};
    // The temporary list lives until the end of this full expression, so the pointer from find()
    // is still valid when its state is read.
    EXPECT_EQ(Checklist::find(list.build(), "displays")->state, State::ok) << "the managed display stands alone";
    // With no managed display the item is still expected, as ok: several displays are connected,
    // and none of them needs room.
    settings->managedDisplayIDs = std::vector<std::string>{};
    EXPECT_EQ(Checklist::find(list.build(), "displays")->state, State::ok);
}

TEST(Checklist, InstallLocation) {
    Checklist list;
    [[maybe_unused]] auto& world = list.world;
    [[maybe_unused]] auto& desktop = list.desktop;
    [[maybe_unused]] auto& settings = list.settings;
    list.displays({{0, 0, 1512, 982}});
    const std::string home = platform::homeDirectory().string();
    struct Case {
        std::string path;
        bool slashAfterHome;
        State state;
    };
    // The home folder's own Applications counts as well as the system one, with or without a slash
    // ending the home path. "/ApplicationsOld" guards against comparing bare prefixes without the
    // separator.
    const Case cases[] = {
        {"/Applications/Sliverine.app", false, State::ok},
        {home + "/Applications/Sliverine.app", false, State::ok},
        {home + "/Applications/Sliverine.app", true, State::ok},
        {home + "/Downloads/Sliverine.app", false, State::info},
        {"/Volumes/Sliverine/Sliverine.app", false, State::info},
        {"/ApplicationsOld/Sliverine.app", false, State::info},
    };
    for (const auto& c : cases) {
        // Starts from a copy of the current context so that the home directory alone differs. The
        // scoped object must outlive the build() call below.
        auto context = platform::currentProcessContext();
        context.homeDirectory = home + (c.slashAfterHome ? "/" : "");
        platform::ScopedProcessContext scoped(context);
        world.services().setMainBundlePath(c.path);
        const auto checks = list.build();
        const auto* item = Checklist::find(checks, "location");
        ASSERT_TRUE(item);
        EXPECT_EQ(item->state, c.state) << c.path;
        EXPECT_FALSE(item->fixTitle);
        EXPECT_EQ(item->detail, c.state == State::ok ? "Running from " + c.path + "."
                                                     : "Running from " + c.path +
                                                           ". The Accessibility grant is tied to this location; move Sliverine to "
                                                           "/Applications for a stable setup.");
    }
}

TEST(Checklist, OtherWindowManagersByExactIdentifier) {
    struct Case {
        std::vector<std::string> running;
        State state;
        const char* detail;
    };
    // Identifiers match with case: "com.mrkai77.loop" is ignored, while "com.MrKai77.Loop" counts.
    // Names don't follow launch order: Magnet's application starts before AltTab's, yet AltTab is
    // listed first.
    const Case cases[] = {
        {{}, State::ok, "None found."},
        {{"com.MrKai77.Loop", "com.knollsoft.Rectangle"}, State::warning,
         "Quit Loop, Rectangle — two window managers will fight over the same windows."},
        {{"com.mrkai77.loop", "com.knollsoft.Rectangle", "com.MrKai77.Loop"}, State::warning,
         "Quit Loop, Rectangle — two window managers will fight over the same windows."},
        {{"com.crowdcafe.windowmagnet", "com.lwouis.alt-tab-macos"}, State::warning,
         "Quit AltTab, Magnet — two window managers will fight over the same windows."},
        {{"com.knollsoft.rectangle", "org.example.Mail"}, State::ok, "None found."},
    };
    for (const auto& c : cases) {
        // Applications launched for one case would still be running in the next, so each case gets
        // its own desktop.
        Checklist fresh;
        fresh.displays({{0, 0, 1512, 982}});
        for (const auto& id : c.running) fresh.run(id);
        const auto checks = fresh.build();
        const auto* item = Checklist::find(checks, "others");
        ASSERT_TRUE(item);
        EXPECT_EQ(item->state, c.state);
        EXPECT_EQ(item->detail, c.detail);
        EXPECT_EQ(item->title, "No other window manager running");
        // No settings pane can help here, so even the warning carries no address; the advice is in
        // the detail.
        EXPECT_FALSE(item->fixURL);
    }
}

// The Setup tab over the real checklist: a fix button opens its pane.
struct SetupTabOverChecklist : SettingsWindowFixture {};

TEST_F(SetupTabOverChecklist, FixButtonsOpenTheirPanes) {
    // The panes are opened through this application's address scheme, so it is installed before
    // any button is pressed.
    ASSERT_TRUE(desktop.installApplication({"com.apple.systempreferences", "System Settings",
                                            "/System/Applications/System Settings.app", {"x-apple.systempreferences"}, {}}));
    platform::sim::DisplaySpec second;
    // Placed against the side of the first display so that the checklist offers "Open Displays".
    second.frame = {1512, 0, 1920, 1080};
    desktop.addDisplay(second);
    desktop.setTrusted(false);
    settings->swipeFingers = 3;
    // Built after the display, permission and finger count are set, since the list is a snapshot.
    // The finger count passed here matches swipeFingers.
    services->checksForThree = buildSetupChecks(*settings, 3);
    show(SettingsTab::setup);
    // The missing permission is the one warning; the info items also have fix buttons but are not
    // counted.
    EXPECT_TRUE(host().hasText("1 to fix"));
    for (const char* button : {"Open Privacy Settings", "Open Trackpad Settings", "Open Desktop & Dock", "Open Displays"}) {
        auto c = control(button);
        ASSERT_TRUE(c) << button;
        ASSERT_TRUE(c->press());
    }
    // Lets the work started by the presses finish before the opened panes are read.
    world.runUntilIdle();
    using platform::SettingsPane;
    // Panes must appear in the order the buttons were pressed, once each.
    EXPECT_EQ(world.services().openedSettingsPanes(),
              (std::vector<SettingsPane>{SettingsPane::accessibility, SettingsPane::trackpad, SettingsPane::desktopAndDock,
                                         SettingsPane::displays}));
}

}  // namespace
}  // namespace sliverine::test
