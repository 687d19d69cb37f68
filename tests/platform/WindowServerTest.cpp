// The window server, screens, Spaces and workspace notifications of the simulated desktop.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "platform/windowserver/Displays.hpp"
#include "platform/windowserver/WindowLevel.hpp"
#include "platform/windowserver/WindowList.hpp"

namespace platform {
namespace {

using sim::RowDefect;
using sim::WindowNumber;

// Exercises the queries a window manager makes of the simulated system: window list rows and
// numbers, screens, managed Spaces, and running applications with their notifications. Each test
// builds displays, applications and windows through the helpers, then compares the public answers
// with what the desktop was told. Several tests also damage, replace or withdraw an answer to see
// how its absence or wrong shape appears to a caller. Workspace notifications are queued, so they
// arrive only when the world runs.
class WindowServerTest : public ::testing::Test {
protected:
    sim::World world;
    sim::Desktop& desktop = world.desktop();

    // Without a uuid the specification leaves it empty. A refused display ends the test through
    // value(), which throws when there is nothing to return.
    sim::DisplayID addDisplay(Rect frame, std::vector<sim::SpaceSpec> spaces = {}, std::optional<std::string> uuid = {}) {
        sim::DisplaySpec d;
        d.frame = frame;
        d.spaces = std::move(spaces);
        d.uuid = std::move(uuid);
        // Numbered from the displays already present, so the second one added is "Display 2".
        d.name = "Display " + std::to_string(desktop.displays().size() + 1);
        return desktop.addDisplay(d).value();
    }
    sim::Pid launch(const std::string& name) {
        sim::ApplicationSpec a;
        a.name = name;
        a.bundleIdentifier = "org.example." + name;
        return desktop.launch(a).value();
    }
    WindowNumber open(sim::Pid pid, Rect frame) {
        sim::WindowSpec w;
        w.frame = frame;
        return desktop.openWindow(pid, w).value();
    }
    // Asks for one window and answers its row, or null unless exactly one row comes back. The
    // pointer leads into last_, so it is good only until the next call.
    const Value* row(WindowNumber n) {
        last_ = copyWindowInfo(kWindowListOptionIncludingWindow, n);
        if (!last_ || !last_->array() || last_->array()->size() != 1) return nullptr;
        return &(*last_->array())[0];
    }

private:
    // Owns the answer that the pointer from row() leads into.
    std::optional<Value> last_;
};

TEST_F(WindowServerTest, RowsCarryTheDocumentedKeysAndCanBeDamaged) {
    addDisplay({0, 0, 1440, 900});
    const sim::Pid a = launch("Alpha");
    const WindowNumber w = open(a, {10, 40, 600, 400});
    const Value* r = row(w);
    ASSERT_TRUE(r && r->dictionary());
    EXPECT_EQ(r->member(kWindowNumberKey)->integerValue(), w);
    EXPECT_EQ(r->member(kWindowOwnerPIDKey)->integerValue(), a);
    EXPECT_EQ(r->member(kWindowLayerKey)->integerValue(), 0);
    EXPECT_EQ(rectFromDictionary(*r->member(kWindowBoundsKey)), (Rect{10, 40, 600, 400}));
    EXPECT_EQ(r->member(kWindowAlphaKey)->doubleValue(), 1.0);

    struct Case {
        RowDefect defect;
        std::string_view key;
        bool present;  // the key stays, with a value of another kind
    };
    // A missing entry must leave no key at all; the other defects keep the key but give it a value
    // that cannot be read as a number or a rectangle.
    const Case cases[] = {
        {RowDefect::missingNumber, kWindowNumberKey, false}, {RowDefect::missingOwner, kWindowOwnerPIDKey, false},
        {RowDefect::ownerNotANumber, kWindowOwnerPIDKey, true}, {RowDefect::missingLayer, kWindowLayerKey, false},
        {RowDefect::missingAlpha, kWindowAlphaKey, false},       {RowDefect::alphaNotANumber, kWindowAlphaKey, true},
        {RowDefect::missingBounds, kWindowBoundsKey, false},     {RowDefect::boundsNotADictionary, kWindowBoundsKey, true},
        {RowDefect::boundsIncomplete, kWindowBoundsKey, true},
    };
    for (const auto& c : cases) {
        desktop.setRowDefect(w, c.defect);
        // The whole list is searched here because one of the defects removes the very number that
        // row() checks would identify the window by.
        auto all = copyWindowInfo(kWindowListOptionOnScreenOnly | kWindowListExcludeDesktopElements, kNullWindowID);
        const Value* damaged = nullptr;
        // The window is the only row on layer 0 here, so it is found by that layer, or by having
        // no layer when that is the defect.
        for (const auto& v : *all->array())
            if (v.member(kWindowLayerKey) == nullptr || v.member(kWindowLayerKey)->integerValue() == 0) damaged = &v;
        ASSERT_TRUE(damaged) << static_cast<int>(c.defect);
        const Value* value = damaged->member(c.key);
        EXPECT_EQ(value != nullptr, c.present) << c.key;
        // Bounds are judged by whether a rectangle can be made of them, which covers both the
        // wrong kind and the incomplete dictionary.
        if (value && c.key == kWindowBoundsKey) {
            EXPECT_FALSE(rectFromDictionary(*value));
        } else if (value) {
            EXPECT_FALSE(value->numberValue()) << c.key;
        }
    }

    // Whole answers can be missing or malformed, and stray rows can be added.
    desktop.setRowDefect(w, RowDefect::none);
    desktop.addWindowListRow(Value("not a dictionary"));
    auto withStray = copyWindowInfo(kWindowListOptionOnScreenOnly, kNullWindowID);
    // Added rows come after the desktop's own.
    EXPECT_EQ(withStray->array()->back(), Value("not a dictionary"));
    // Two different failures: an empty override gives no answer at all, while a dictionary gives
    // an answer that is not an array. Callers have to check for both.
    desktop.overrideWindowList(std::nullopt);
    EXPECT_FALSE(copyWindowInfo(kWindowListOptionOnScreenOnly, kNullWindowID));
    desktop.overrideWindowList(Value(ValueDictionary{}));
    EXPECT_FALSE(copyWindowInfo(kWindowListOptionOnScreenOnly, kNullWindowID)->array());
    desktop.clearWindowListOverride();
    EXPECT_TRUE(copyWindowInfo(kWindowListOptionOnScreenOnly, kNullWindowID)->array());
}

TEST_F(WindowServerTest, DesktopElementsMenusAndLevelsAreListedInFrontToBackOrder) {
    addDisplay({0, 0, 1440, 900});
    const sim::Pid a = launch("Alpha");
    const WindowNumber w = open(a, {10, 40, 600, 400});
    const WindowNumber menu = desktop.openMenu(a, {20, 60, 200, 300}).value();
    // Keeps the order of the list, since the expectations below are about order as much as
    // content. Each row must carry a layer.
    auto layers = [](std::uint32_t options) {
        std::vector<std::int64_t> out;
        const auto list = copyWindowInfo(options, kNullWindowID);
        for (const auto& v : *list->array()) out.push_back(*v.member(kWindowLayerKey)->integerValue());
        return out;
    };
    const auto popUp = windowLevelForKey(WindowLevelKey::popUpMenu);
    const auto mainMenu = windowLevelForKey(WindowLevelKey::mainMenu);
    const auto desktopLevel = windowLevelForKey(WindowLevelKey::desktop);
    EXPECT_EQ(layers(kWindowListOptionOnScreenOnly | kWindowListExcludeDesktopElements),
              (std::vector<std::int64_t>{popUp, mainMenu, 0}));
    // Leaving out the exclusion adds just the desktop's row, at the very back.
    EXPECT_EQ(layers(kWindowListOptionOnScreenOnly), (std::vector<std::int64_t>{popUp, mainMenu, 0, desktopLevel}));
    // The point lies inside both the menu, which spans 20 to 220 by 60 to 360, and the window
    // behind it.
    EXPECT_EQ(desktop.windowAt({30, 70})->number, w);  // menus and the menu bar are not windows under the pointer
    desktop.closeMenu(menu);
    EXPECT_EQ(layers(kWindowListOptionOnScreenOnly | kWindowListExcludeDesktopElements),
              (std::vector<std::int64_t>{mainMenu, 0}));
}

TEST_F(WindowServerTest, ScreensAreInBottomLeftCoordinatesWithTheirDisplayNumbers) {
    const sim::DisplayID main = addDisplay({0, 0, 1440, 900});
    const sim::DisplayID side = addDisplay({1440, -180, 1920, 1080});
    auto screens = Screen::screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1440, 900}));
    // The menu bar takes 24 of the 900 points; with the origin at the bottom left, y stays 0.
    EXPECT_EQ(screens[0].visibleFrame, (Rect{0, 0, 1440, 876}));
    EXPECT_EQ(screens[1].frame, (Rect{1440, 0, 1920, 1080}));  // 900 - (-180 + 1080)
    EXPECT_EQ(screens[0].deviceDescription.at(std::string(kScreenNumberKey)), Value(static_cast<std::int64_t>(main)));
    EXPECT_EQ(screens[1].localizedName, "Display 2");
    // No UUID was given when this display was added, so the answer is compared with the one in the
    // desktop's record.
    EXPECT_EQ(displayUUIDString(side), desktop.display(side)->uuid);
    // A number that belongs to no display has no UUID.
    EXPECT_FALSE(displayUUIDString(999));

    sim::DisplaySpec odd;
    odd.frame = {-800, 0, 800, 600};
    // A display may describe its number as text and have no UUID; both lookups below must then
    // come back empty instead of yielding a made-up value.
    odd.screenNumber = sim::ScreenNumberForm::text;
    odd.hasUUID = false;
    const sim::DisplayID third = desktop.addDisplay(odd).value();
    EXPECT_FALSE(Screen::screens()[2].deviceDescription.at(std::string(kScreenNumberKey)).numberValue());
    EXPECT_FALSE(displayUUIDString(third));
}

TEST_F(WindowServerTest, ManagedSpacesDescribeEveryDisplaysCurrentSpace) {
    // Explicit Space numbers and identifiers make the answers below predictable.
    const sim::DisplayID main = addDisplay({0, 0, 1440, 900}, {{10, false}, {11, false}}, "AAAA-0001");
    addDisplay({1440, 0, 1920, 1080}, {{20, false}}, "BBBB-0002");
    // Both services are looked up at run time and may be absent, so the results are checked before
    // they are called.
    auto connection = resolveMainConnectionIDFunction();
    auto copySpaces = resolveCopyManagedDisplaySpacesFunction();
    ASSERT_TRUE(connection && copySpaces);
    auto spaces = [&] { return copySpaces(connection()); };

    const sim::Pid a = launch("Alpha");
    const WindowNumber w = open(a, {10, 40, 600, 400});
    desktop.setFullScreen(w, true);
    // Full screen begins with a transition, and the Space must have changed before the answer is
    // read.
    world.advance(1);
    auto answer = spaces();
    ASSERT_TRUE(answer && answer->array() && answer->array()->size() == 2);
    const Value& first = (*answer->array())[0];
    EXPECT_EQ(*first.member("Display Identifier"), Value("AAAA-0001"));
    const Value* current = first.member("Current Space");
    ASSERT_TRUE(current);
    // The window's full-screen Space is now the current one and reports type 4. Its number appears
    // under two keys, which have to agree.
    EXPECT_EQ(current->member("type")->integerValue(), 4);
    EXPECT_EQ(current->member("ManagedSpaceID")->integerValue(), current->member("id64")->integerValue());
    EXPECT_EQ(current->member("ManagedSpaceID")->integerValue(), desktop.display(main)->currentSpace);
    // The other display keeps its own current Space; full screen on the first does not touch it.
    EXPECT_EQ((*answer->array())[1].member("Current Space")->member("ManagedSpaceID")->integerValue(), 20);

    // Missing services, no answer, malformed answers.
    desktop.overrideManagedDisplaySpaces(Value(ValueArray{}));
    EXPECT_TRUE(spaces()->array()->empty());
    desktop.overrideManagedDisplaySpaces(std::nullopt);
    EXPECT_FALSE(spaces());
    // The override goes first, so that the empty answer further down comes from the withdrawn
    // service and not from the override.
    desktop.clearManagedDisplaySpacesOverride();
    desktop.setManagedDisplaySpacesAvailable(false);
    EXPECT_EQ(resolveCopyManagedDisplaySpacesFunction(), nullptr);
    // A function resolved while the service was there may still be called afterwards; it gives no
    // answer.
    EXPECT_FALSE(copySpaces(connection()));  // resolved earlier, gone now
    desktop.setMainConnectionAvailable(false);
    EXPECT_EQ(resolveMainConnectionIDFunction(), nullptr);
}

TEST_F(WindowServerTest, ASingleDisplayCanAnswerUnderTheMainIdentifier) {
    sim::DisplaySpec d;
    d.frame = {0, 0, 1440, 900};
    // This identifier takes the place of the display's UUID in the Spaces answer, so a caller
    // cannot count on finding a UUID there.
    d.spacesIdentifier = "Main";
    desktop.addDisplay(d);
    auto answer = resolveCopyManagedDisplaySpacesFunction()(resolveMainConnectionIDFunction()());
    EXPECT_EQ(*(*answer->array())[0].member("Display Identifier"), Value("Main"));
}

TEST_F(WindowServerTest, WorkspaceNotificationsArriveOnTheMainQueueInOrderWithTheirApplication) {
    const sim::DisplayID d = addDisplay({0, 0, 1440, 900}, {{1, false}, {2, false}});
    std::vector<std::string> seen;
    // No name is given, so this observer hears whatever the workspace centre posts.
    auto observation = Workspace::notificationCenter().addObserver(std::nullopt, nullptr, [&](const Notification& n) {
        auto app = Workspace::applicationOf(n);
        // The application's name is added only when the notification has one; a change of Space
        // does not.
        seen.push_back(n.name + (app ? " " + app->localizedName().value_or("?") : ""));
        EXPECT_TRUE(isMainQueue());
    });
    // Screen changes come from the default centre instead. Both observers write to the same list,
    // so the order across the two centres is checked as well.
    auto screens = NotificationCenter::defaultCenter().addObserver(
        std::string(kApplicationDidChangeScreenParametersNotification), nullptr, [&](const Notification& n) { seen.push_back(n.name); });

    const sim::Pid a = launch("Alpha");
    const sim::Pid b = launch("Beta");
    desktop.activate(b);
    desktop.hide(b);  // the frontmost hides: nothing else has a window, so nothing becomes frontmost
    desktop.unhide(b);
    desktop.switchSpace(d, 2);
    // Changing the visible frame alone is enough for a screen parameters notification.
    desktop.setVisibleFrame(d, {0, 25, 1440, 800});
    desktop.quit(a);
    // None of the calls above delivers anything directly; the handlers run once the world does.
    EXPECT_TRUE(seen.empty());
    world.runUntilIdle();
    // Alpha had already quit when these were delivered, yet its launch and termination still carry
    // its name.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "NSWorkspaceDidLaunchApplicationNotification Alpha",
                        "NSWorkspaceDidLaunchApplicationNotification Beta",
                        "NSWorkspaceDidActivateApplicationNotification Beta",
                        "NSWorkspaceDidHideApplicationNotification Beta",
                        "NSWorkspaceDidUnhideApplicationNotification Beta",
                        "NSWorkspaceActiveSpaceDidChangeNotification",
                        "NSApplicationDidChangeScreenParametersNotification",
                        "NSWorkspaceDidTerminateApplicationNotification Alpha",
                    }));
    // The application of a notification is the same object as the workspace lists, and reports
    // its termination.
    auto beta = RunningApplication::withProcessIdentifier(b);
    ASSERT_TRUE(beta);
    EXPECT_FALSE(beta->isTerminated());
    // Beta was launched last and is still running, so it is at the end of the list.
    EXPECT_TRUE(beta->equals(*Workspace::runningApplications().back()));
}

TEST_F(WindowServerTest, ARelaunchedProcessIsAnotherApplication) {
    addDisplay({0, 0, 1440, 900});
    sim::ApplicationSpec spec;
    // A fixed process id lets the second launch take the same number as the first.
    spec.pid = 4242;
    spec.name = "Alpha";
    spec.launchDate = Date{1000};
    desktop.launch(spec);
    auto first = RunningApplication::withProcessIdentifier(4242);
    desktop.quit(4242);
    // An object obtained before the quit stays usable and reports the end, while a new lookup by
    // the same number finds nothing.
    EXPECT_TRUE(first->isTerminated());
    EXPECT_FALSE(RunningApplication::withProcessIdentifier(4242));
    spec.launchDate = Date{2000};
    ASSERT_TRUE(desktop.launch(spec));
    auto second = RunningApplication::withProcessIdentifier(4242);
    EXPECT_FALSE(second->isTerminated());
    // Reuse of the number must not bring the old object back to life, nor make it equal to the new
    // one. Code that keeps only the process id could not tell the two apart.
    EXPECT_TRUE(first->isTerminated());
    EXPECT_FALSE(first->equals(*second));
    EXPECT_EQ(second->launchDate(), Date{2000});
    // The desktop also has a process for the program itself, which runs as an accessory
    // application.
    EXPECT_EQ(RunningApplication::current()->processIdentifier(), desktop.ownProcess());
    EXPECT_EQ(RunningApplication::current()->activationPolicy(), ActivationPolicy::accessory);
}

TEST_F(WindowServerTest, NumbersAloneAnswerTheRowsOfTheSameQuery) {
    addDisplay({0, 0, 1440, 900});
    addDisplay({1440, 0, 1440, 900});
    const sim::Pid a = launch("Alpha");
    const sim::Pid b = launch("Beta");
    const WindowNumber back = open(a, {10, 40, 600, 400});
    const WindowNumber minimized = open(b, {1500, 40, 600, 400});
    const WindowNumber damaged = open(b, {1600, 60, 600, 400});
    const WindowNumber front = open(a, {200, 60, 500, 300});
    desktop.openMenu(a, {20, 60, 200, 300});
    desktop.setMinimized(minimized, true);
    world.advance(1);
    // This row stays in the full list but has no number, so the numbers-only query has to leave it
    // out.
    desktop.setRowDefect(damaged, RowDefect::missingNumber);
    // The reference answer: the same query through the full rows, keeping order and skipping rows
    // without a number.
    auto numbersOf = [](std::uint32_t options, std::uint32_t relative) {
        std::vector<std::uint32_t> out;
        const auto answer = copyWindowInfo(options, relative);
        for (const auto& v : *answer->array()) {
            if (const Value* n = v.member(kWindowNumberKey)) out.push_back(static_cast<std::uint32_t>(*n->integerValue()));
        }
        return out;
    };
    // Covers the plain lists, the lists relative to a window, and combinations with the window
    // itself or without desktop elements.
    const std::uint32_t options[] = {
        kWindowListOptionAll,
        kWindowListOptionOnScreenOnly,
        kWindowListOptionOnScreenOnly | kWindowListExcludeDesktopElements,
        kWindowListOptionAll | kWindowListExcludeDesktopElements,
        kWindowListOptionIncludingWindow,
        kWindowListOptionOnScreenAboveWindow,
        kWindowListOptionOnScreenBelowWindow,
        kWindowListOptionOnScreenAboveWindow | kWindowListOptionIncludingWindow,
        kWindowListOptionOnScreenBelowWindow | kWindowListOptionIncludingWindow | kWindowListExcludeDesktopElements,
    };
    for (const auto option : options) {
        // Each option is tried with no window, with visible, minimized and damaged ones, and with
        // a number that no window has.
        for (const std::uint32_t relative : {kNullWindowID, back, front, minimized, damaged, WindowNumber{999999}}) {
            const auto numbers = copyWindowNumbers(option, relative);
            // Even an unknown window must give an answer, though it may hold no numbers; no answer
            // is kept for the overridden lists below.
            ASSERT_TRUE(numbers) << option << " " << relative;
            EXPECT_EQ(*numbers, numbersOf(option, relative)) << option << " " << relative;
        }
    }
    const auto onScreen = *copyWindowNumbers(kWindowListOptionOnScreenOnly, kNullWindowID);
    // Comparing two queries would miss a mistake they share, so these lines check the content
    // itself: the front window is there, the minimized and the damaged one are not.
    EXPECT_NE(std::find(onScreen.begin(), onScreen.end(), front), onScreen.end());
    EXPECT_EQ(std::find(onScreen.begin(), onScreen.end(), minimized), onScreen.end());
    EXPECT_EQ(std::find(onScreen.begin(), onScreen.end(), damaged), onScreen.end());

    // An answer in the desktop's place, or rows added to its own, leave the numbers to the full list.
    desktop.addWindowListRow(Value(ValueDictionary{{std::string(kWindowNumberKey), Value(std::int64_t{77})}}));
    // No answer here tells the caller to read the full list instead, although the added row does
    // carry a number.
    EXPECT_FALSE(copyWindowNumbers(kWindowListOptionOnScreenOnly, kNullWindowID));
    desktop.clearWindowListOverride();
    desktop.overrideWindowList(std::nullopt);
    EXPECT_FALSE(copyWindowNumbers(kWindowListOptionOnScreenOnly, kNullWindowID));
    desktop.clearWindowListOverride();
    // The numbers are back, so clearing removes added rows as well as an override.
    EXPECT_TRUE(copyWindowNumbers(kWindowListOptionOnScreenOnly, kNullWindowID));
}

}  // namespace
}  // namespace platform
