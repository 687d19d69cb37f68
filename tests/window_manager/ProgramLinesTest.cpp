// The console lines the program adds over the window manager: the strips it holds, in the strip
// notation with window numbers, and the hot keys in force with the titles of their commands.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/console/Console.hpp"
#include "program/ProgramLines.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The console is wired to a manager that exists but is not started, so a test can see the replies
// before and after the start. Output lands in printed, where run and the swipe report pick it up.
// scene is declared before console, so it is built first and destroyed after the console that
// works on its world.
struct ProgramLinesTest : ::testing::Test {
    ProgramLinesTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        scene.openLetters("Alpha", "abcde");
        // The manager has to exist before the options are filled, since the extra commands and the
        // watch note are both built from it.
        scene.makeManager();
        platform::sim::console::Console::Options options;
        options.print = [this](std::string_view line) { printed.emplace_back(line); };
        options.extraCommands = programConsoleLines(scene.manager);
        options.watchNote = programWatchNote(scene.manager);
        console = platform::sim::console::Console::create(scene.world, std::move(options));
    }
    std::vector<std::string> run(std::string_view line) {
        // Older output is dropped, so the result holds what this command printed at once; no
        // simulated time passes in here.
        printed.clear();
        EXPECT_FALSE(console->run(line).error) << line;
        return printed;
    }

    WindowManagerScene scene;
    std::shared_ptr<platform::sim::console::Console> console;
    std::vector<std::string> printed;
};

TEST_F(ProgramLinesTest, StripsPrintsEachManagedStripInTheNotationWithTheWindowsTitles) {
    EXPECT_THAT(run("strips"), ElementsAre("the window manager is not running: no display is managed"));
    scene.startPastStartup();
    // A pin in the display's own scope is written without it.
    const auto own = scene.state()->currentKey().storageKey();
    // e is given without brackets here and comes back as [5]: the program writes a column of one
    // window in brackets too.
    scene.setStrip("[a|b*] <c|d^> e@0.75!L{" + own + "}");
    const auto lines = run("strips");
    // One heading and five windows make 6 lines. Size and prefix are asserted before the indexing
    // and the substr that rely on them.
    ASSERT_EQ(lines.size(), 6u);
    const std::string head = "display 1 \"Display\", Space 1 (shown): ";
    ASSERT_TRUE(lines[0].starts_with(head)) << lines[0];
    EXPECT_EQ(lines[0].substr(head.size()), "[1|2*] <3|4^> [5]@0.75!L");
    // makeStrip accepts the printed window numbers and printStrip writes letters, so 1 to 5 turn
    // back into a to e.
    const auto strip = makeStrip(lines[0].substr(head.size()));
    EXPECT_EQ(printStrip(*strip), "[a|b*] <c|d^> [e]@0.75!L") << "the tests read back what the program prints";
    // lines[0] is matched with itself just to fill its place, as its content was checked above.
    EXPECT_THAT(lines, ElementsAre(lines[0], "  1 \"a\" (Alpha)", "  2 \"b\" (Alpha)", "  3 \"c\" (Alpha)", "  4 \"d\" (Alpha)",
                                   "  5 \"e\" (Alpha)"));
}

TEST_F(ProgramLinesTest, KeysListsTheHotKeysInForceWithTheirCommandsTitles) {
    EXPECT_THAT(run("keys"), ElementsAre("no hot key is in force: the window manager is not running"));
    scene.startPastStartup();
    const auto lines = run("keys");
    // The titles line up in one column: 13 characters and 9 spaces here, 16 and 6 in the line
    // checked next, 22 in both.
    EXPECT_EQ(lines.front(), "ctrl+opt+left         Focus window on the left");
    EXPECT_THAT(lines, Contains("ctrl+opt+shift+t      Re-tile everything"));
    std::size_t combos = 0;
    // An action can have several combinations and a combination takes one line, so the list sizes
    // are added up instead of counting actions.
    for (const auto& [action, list] : defaultBindings()) combos += list.size();
    EXPECT_EQ(lines.size(), combos) << "every default combination is in force on a managed display";
    // The manager still runs while its hot keys are suspended, so the reply differs from the one
    // before the start.
    scene.manager->hotkeys->setSuspended(true, HotKeySuspension::recording);
    EXPECT_THAT(run("keys"), ElementsAre("no hot key is in force now"));
}

TEST_F(ProgramLinesTest, ASwipeSaysWhetherTheProgramFollowsItOrNoGestureListensForItsFingers) {
    scene.startPastStartup();
    scene.setStrip("[a] [b*] [c] [d] [e]");
    // run would return its copy before time moves on, and the verdict on a swipe can come during
    // the 3 s that follow. The first line starting with "input: " is the result; without one, the
    // fallback text makes the comparison fail with a readable message.
    const auto report = [&](std::string_view line) {
        printed.clear();
        EXPECT_FALSE(console->run(line).error) << line;
        scene.advance(3.0);
        for (const auto& printedLine : printed)
            if (printedLine.starts_with("input: ")) return printedLine;
        return std::string("(no report)");
    };
    // The fingers lifting are said in the words of the gesture they end: one place for the line.
    EXPECT_EQ(report("swipe 3 left 0.4 1.5"), "input: taken by nobody (no gesture of Sliverine listens for 3 fingers; its swipes take 4)");
    EXPECT_EQ(report("swipe 4 left 0.4 1.5"), "input: followed by Sliverine's 4-finger swipe");
    // The running manager takes up the new setting: three fingers, refused above, are followed
    // from here on.
    scene.settings->swipeFingers.set(3);
    EXPECT_THAT(report("swipe 3 right 0.4 1.5"), HasSubstr("followed by Sliverine's 3-finger swipe"));
    scene.settings->swipeEnabled.set(false);
    EXPECT_THAT(report("swipe 3 right 0.4 1.5"), HasSubstr("taken by nobody (Sliverine's swipes are off)"));
}

TEST_F(ProgramLinesTest, TheConsoleStartsOnceTheManagerHasLaidOutWhatItFound) {
    // One counter serves three waits, so a callback that fires twice would show in a later count.
    int ready = 0;
    whenManagerSettled(scene.manager, [&] { ++ready; });
    scene.advance(0.01);
    EXPECT_EQ(ready, 1) << "a manager that does not run holds nothing back";
    scene.start();
    whenManagerSettled(scene.manager, [&] { ++ready; });
    scene.advance(0.01);
    EXPECT_EQ(ready, 1) << "not before the start is done";
    scene.advance(3.0);
    EXPECT_EQ(ready, 2);
    EXPECT_TRUE(scene.state()->currentStrip()) << "the strip is there when the console starts";
    // A manager that never settles is waited for a while only.
    scene.desktop.updateApplicationBehaviour(scene.pid("Alpha"), [](auto& b) { b.hangs = true; });
    scene.manager->scheduleRefresh();
    // The last argument limits the wait in seconds: after 0.5 s the callback is still held back,
    // and at 1.2 s the limit of 1 s has passed.
    whenManagerSettled(scene.manager, [&] { ++ready; }, 1.0);
    scene.advance(0.5);
    EXPECT_EQ(ready, 2) << "the refresh waits for the application that does not answer";
    scene.advance(0.7);
    EXPECT_EQ(ready, 3);
}

}  // namespace
}  // namespace sliverine::test
