// Every console line that injects input says in one line where the input went, once it has
// arrived: a hot key of the program, an application (which), a panel of the program, the desktop,
// or nobody.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/input/HotKeys.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/UsKeyboard.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/Console.hpp"
#include "support/SimDesktop.hpp"

using namespace platform;
using namespace platform::sim;
using platform::sim::console::Console;
using ::testing::ElementsAre;

namespace {

class InputReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& d = world.desktop();
        testsupport::addDisplay(d, {0, 0, 1512, 982});
        notes = testsupport::launchApp(d, "Notes");
        calendar = testsupport::launchApp(d, "Calendar");
        WindowSpec shopping;
        shopping.number = 11;
        shopping.title = "Shopping";
        shopping.frame = {40, 60, 600, 500};
        d.openWindow(notes, shopping);
        WindowSpec week;
        week.number = 21;
        week.title = "Week";
        week.frame = {800, 100, 600, 500};
        d.openWindow(calendar, week);
        d.activate(notes);
        world.runUntilIdle();
        Console::Options options;
        options.print = [this](std::string_view line) { printed.emplace_back(line); };
        console = Console::create(world, options);
    }

    /// The lines a console line printed once its action and what follows it are done.
    std::vector<std::string> report(std::string_view line) {
        printed.clear();
        const auto outcome = console->run(line);
        EXPECT_FALSE(outcome.error) << line;
        world.advance(outcome.busyFor + 0.1);
        return printed;
    }

    std::string process(Pid pid) { return " (process " + std::to_string(pid) + ")"; }

    World world;
    std::shared_ptr<Console> console;
    std::vector<std::string> printed;
    Pid notes = 0;
    Pid calendar = 0;
};

TEST_F(InputReportTest, EachInputLineSaysWhereItsInputWent) {
    HotKeyRef hotKey;
    ASSERT_EQ(registerEventHotKey(key("Right"), HotKeyModifier::control | HotKeyModifier::option, {1, 1},
                                  applicationEventTarget(), 0, &hotKey),
              noErr);
    struct Case {
        std::string line;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"key ctrl+opt+right", "input: taken by a hot key of Sliverine"},
        {"type hi", "input: delivered to \"Notes\"" + process(notes)},
        {"hold shift", "input: delivered to \"Notes\"" + process(notes)},
        {"release shift", "input: delivered to \"Notes\"" + process(notes)},
        {"release", "input: no event was sent"},
        {"move 1450 950", "input: delivered to the desktop (no window under the pointer)"},
        {"scroll 0 -20", "input: delivered to the desktop (no window under the pointer)"},
        {"swipe 3 left", "input: taken by nobody"},
        {"click 300 300", "input: delivered to \"Notes\"" + process(notes)},
        {"drag 700 300 300 300 4", "input: delivered to the desktop (no window under the pointer)"},
    };
    for (const auto& c : cases) EXPECT_THAT(report(c.line), ElementsAre(c.said)) << c.line;

    // Drags follow the press: a drag from Notes' window onto the desktop stays with Notes.
    EXPECT_THAT(report("drag 300 300 700 300 4"), ElementsAre("input: delivered to \"Notes\"" + process(notes)));

    // A panel of the program takes the pointer before any application; a panel that takes only
    // the press leaves the rest to the window under it, each counted.
    int seen = 0;
    auto partial = world.input().addPointerObserver([&seen](const Event& e) { return e.type() == EventType::leftMouseDown && ++seen; });
    EXPECT_THAT(report("click 310 300"), ElementsAre("input: delivered to \"Notes\"" + process(notes) +
                                                     " (2 events); taken by a panel of Sliverine (1 event)"));
    world.input().removeObserver(partial);

    // A panel of the program takes the pointer before any application.
    const auto panel = world.input().addPointerObserver([](const Event&) { return true; });
    EXPECT_THAT(report("click 300 300"), ElementsAre("input: taken by a panel of Sliverine"));
    world.input().removeObserver(panel);

    // With nobody in front, a key reaches no application.
    world.desktop().quit(notes);
    world.desktop().quit(calendar);
    world.runUntilIdle();
    EXPECT_THAT(report("key a"), ElementsAre("input: taken by nobody (no application is in front)"));
}

TEST_F(InputReportTest, AClickBringsAnotherApplicationsWindowForwardAndATitleBarDragMovesIt) {
    auto& d = world.desktop();
    EXPECT_THAT(report("click 1000 400"), ElementsAre("input: delivered to \"Calendar\"" + process(calendar)));
    EXPECT_EQ(d.frontmost(), calendar);
    EXPECT_EQ(d.application(calendar)->focusedWindow, 21u);
    EXPECT_EQ(d.windows().front().number, 21u) << "in front";

    // Pressed in Notes' title bar and carried: Notes comes forward and its window follows.
    report("drag 300 70 500 170 5");
    EXPECT_EQ(d.frontmost(), notes);
    EXPECT_EQ(d.window(11)->frame.origin, Point(240, 160));
    // Pressed below the title bar, the window stays.
    report("drag 300 400 500 500 5");
    EXPECT_EQ(d.window(11)->frame.origin, Point(240, 160));
}

TEST_F(InputReportTest, ALineReportsBeforeTheNextLineRuns) {
    console->submit("key a");
    console->submit("displays");
    world.advance(0.1);
    EXPECT_THAT(printed, ElementsAre("input: delivered to \"Notes\"" + process(notes), ::testing::StartsWith("display 1")));
}

}  // namespace
