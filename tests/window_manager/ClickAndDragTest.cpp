// A person's pointer on the simulated desktop, as on a real one: a click on another application's
// window brings that application forward with the window as its key window, and the strip's focus
// follows; a window dragged by its title bar moves with the pointer and its drop reorders the strip.
// Each is done through the input devices and through the console's lines.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/sim/InputDevices.hpp"
#include "platform/sim/console/Console.hpp"
#include "support/OneDisplayStripTest.hpp"
#include "support/WindowLetters.hpp"

namespace sliverine::test {
namespace {

using platform::Point;
using ::testing::ElementsAre;

class ClickAndDragTest : public OneDisplayStripTest {
protected:
    ClickAndDragTest() : OneDisplayStripTest({{"Alpha", "a"}, {"Beta", "b"}, {"Gamma", "c"}, {"Delta", "d"}}) {}

    void SetUp() override {
        scene.desktop.activate(scene.pid("Alpha"));
        layOut("[a*]@0.2 [b]@0.2 [c]@0.2 [d]@0.2");
        if (HasFatalFailure()) return;
        platform::sim::console::Console::Options options;
        options.print = [this](std::string_view line) { printed.emplace_back(line); };
        console = platform::sim::console::Console::create(scene.world, options);
    }

    /// Runs a console line and lets its action and what follows it settle.
    void line(std::string_view text) {
        const auto outcome = console->run(text);
        ASSERT_FALSE(outcome.error) << text;
        scene.advance(outcome.busyFor + 0.2);
        ASSERT_TRUE(scene.settle());
    }

    /// A point inside the window, `down` points below its top edge.
    Point inside(WindowID w, double down) {
        const auto f = scene.frame(w);
        return {std::round(f.midX()), f.minY() + down};
    }

    platform::sim::Pid frontmost() { return scene.desktop.frontmost().value_or(0); }
    std::optional<platform::sim::WindowNumber> keyWindowOf(const std::string& app) {
        return scene.desktop.application(scene.pid(app))->focusedWindow;
    }

    std::shared_ptr<platform::sim::console::Console> console;
    std::vector<std::string> printed;
};

TEST_F(ClickAndDragTest, AClickOnAnotherApplicationsWindowBringsItForwardAndTheStripFollows) {
    ASSERT_EQ(frontmost(), scene.pid("Alpha"));
    auto& input = scene.world.input();
    input.click(inside(b, 200));
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(frontmost(), scene.pid("Beta"));
    EXPECT_EQ(keyWindowOf("Beta"), b);
    EXPECT_EQ(printStrip(*strip), "[a]@0.2 [b*]@0.2 [c]@0.2 [d]@0.2");
    EXPECT_FALSE(wm().heldForDrag.contains(b)) << "a click is no drag";

    // The console's click says where it went.
    line("click " + std::to_string(int(inside(c, 200).x)) + " " + std::to_string(int(inside(c, 200).y)));
    EXPECT_EQ(frontmost(), scene.pid("Gamma"));
    EXPECT_EQ(printStrip(*strip), "[a]@0.2 [b]@0.2 [c*]@0.2 [d]@0.2");
    EXPECT_THAT(printed, ElementsAre("input: delivered to \"Gamma\" (process " + std::to_string(scene.pid("Gamma")) + ")"));
}

TEST_F(ClickAndDragTest, AClickOnTheProgramsOwnPanelStaysWithTheProgram) {
    auto& input = scene.world.input();
    const auto panel = input.addPointerObserver([](const platform::Event&) { return true; });
    input.click(inside(b, 200));
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(frontmost(), scene.pid("Alpha"));
    EXPECT_EQ(printStrip(*strip), "[a*]@0.2 [b]@0.2 [c]@0.2 [d]@0.2");
    EXPECT_EQ(input.deliveries().back().to, platform::sim::InputDevices::Delivery::To::ownPanel);
    input.removeObserver(panel);
}

TEST_F(ClickAndDragTest, ATitleBarDragMovesTheWindowAndItsDropReordersTheStrip) {
    // Through the input devices: pressed in a's title bar, carried so that its centre lies over
    // the right half of c, and let go.
    auto& input = scene.world.input();
    const auto from = inside(a, 10);
    const double shift = scene.frame(c).minX() + scene.frame(c).width() * 0.75 - scene.frame(a).midX();
    input.movePointer(from);
    input.mouseDown();
    for (int i = 1; i <= 10; ++i) {
        scene.advance(1.0 / 60);
        input.movePointer({from.x + shift * i / 10, from.y});
    }
    scene.advance(1.0 / 60);
    EXPECT_NEAR(scene.frame(a).midX(), scene.frame(c).minX() + scene.frame(c).width() * 0.75, 1)
        << "the window follows the pointer";
    input.mouseUp();
    scene.advance(0.2);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(printStrip(*strip), "[b]@0.2 [c]@0.2 [a*]@0.2 [d]@0.2");
    for (const WindowID w : {a, b, c, d}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);

    // Through the console: d taken by its title bar and dropped left of the first column.
    const auto start = inside(d, 10);
    const auto end = Point{start.x - (scene.frame(d).midX() - scene.frame(b).minX()) - 100, start.y};
    line("drag " + std::to_string(int(start.x)) + " " + std::to_string(int(start.y)) + " " + std::to_string(int(end.x)) +
         " " + std::to_string(int(end.y)) + " 12");
    EXPECT_EQ(printStrip(*strip), "[d*]@0.2 [b]@0.2 [c]@0.2 [a]@0.2");
    EXPECT_THAT(printed, ElementsAre("input: delivered to \"Delta\" (process " + std::to_string(scene.pid("Delta")) + ")"));
}

TEST_F(ClickAndDragTest, ADragInsideAWindowMovesNothing) {
    const auto before = scene.frame(b);
    line("drag " + std::to_string(int(inside(b, 200).x)) + " " + std::to_string(int(inside(b, 200).y)) + " " +
         std::to_string(int(inside(b, 200).x + 300)) + " " + std::to_string(int(inside(b, 200).y)) + " 10");
    EXPECT_EQ(scene.frame(b), before);
    EXPECT_EQ(printStrip(*strip), "[a]@0.2 [b*]@0.2 [c]@0.2 [d]@0.2") << "the press focused it, nothing moved";
}

}  // namespace
}  // namespace sliverine::test
