#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/input/Pointer.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/UsKeyboard.hpp"
#include "platform/sim/World.hpp"

using namespace platform;
using To = sim::InputDevices::Delivery::To;

namespace {

struct PointerTest : ::testing::Test {
    sim::World world;
    sim::InputDevices& input = world.input();

    PointerTest() {
        sim::DisplaySpec primary;
        primary.frame = Rect(0, 0, 1440, 900);
        sim::DisplaySpec second;
        second.frame = Rect(1440, 0, 1920, 1080);
        world.desktop().addDisplay(primary);
        world.desktop().addDisplay(second);
    }

    std::vector<EventType> deliveredTypes() const {
        std::vector<EventType> out;
        for (const auto& d : input.deliveries())
            if (d.to != To::suppressed) out.push_back(d.event.type());
        return out;
    }
};

}  // namespace

TEST_F(PointerTest, WarpMovesTheCursorSilentlyAndHoldsMotionBackUnlessReconnected) {
    input.movePointer({100, 100});
    world.runUntilIdle();
    input.clearDeliveries();

    EXPECT_EQ(warpPointer({700.5, 450}), pointerSuccess);
    EXPECT_EQ(pointerLocation(), (Point{700.5, 450}));
    world.runUntilIdle();
    EXPECT_TRUE(input.deliveries().empty()) << "a warp posts no event";

    input.movePointer({710, 450});  // right after the warp: held back
    EXPECT_EQ(pointerLocation(), (Point{700.5, 450}));
    ASSERT_EQ(input.deliveries().size(), 1u);
    EXPECT_EQ(input.deliveries()[0].to, To::suppressed);
    world.advance(warpSuppressionInterval + 0.01);
    input.movePointer({710, 450});
    EXPECT_EQ(pointerLocation(), (Point{710, 450}));

    warpPointer({200, 200});
    EXPECT_EQ(associateMouseAndCursor(true), pointerSuccess);
    input.movePointer({210, 200});
    EXPECT_EQ(pointerLocation(), (Point{210, 200})) << "reconnecting ends the pause at once";
}

TEST_F(PointerTest, DisconnectedMotionLeavesTheCursor) {
    input.movePointer({100, 100});
    associateMouseAndCursor(false);
    EXPECT_FALSE(input.isCursorAssociated());
    input.movePointer({300, 300});
    EXPECT_EQ(pointerLocation(), (Point{100, 100}));
    world.runUntilIdle();
    ASSERT_EQ(input.deliveries().size(), 2u);
    EXPECT_EQ(input.deliveries()[1].event.location(), (Point{100, 100})) << "the event reports where the cursor is";
    associateMouseAndCursor(true);
    input.movePointer({300, 300});
    EXPECT_EQ(pointerLocation(), (Point{300, 300}));
}

TEST_F(PointerTest, LocationsAndWarpsStayOnTheDisplays) {
    struct Case {
        Point to;
        Point lands;
    };
    const Case cases[] = {
        {{100, 100}, {100, 100}},        // on the primary display
        {{1500, 1000}, {1500, 1000}},    // on the taller second display
        {{-50, 100}, {0, 100}},          // left of everything
        {{100, 950}, {100, 899}},        // below the primary display: its bottom row is nearest
        {{5000, 5000}, {3359, 1079}},    // beyond the far corner
    };
    for (const Case& c : cases) {
        warpPointer(c.to);
        EXPECT_EQ(pointerLocation(), c.lands) << c.to.x << "," << c.to.y;
    }
    warpPointer({100, 100});
    EXPECT_EQ(mouseLocation(), (Point{100, 800})) << "bottom-left origin on the primary display";
    EXPECT_EQ(warpPointer({std::numeric_limits<double>::quiet_NaN(), 1}), pointerIllegalArgument);
    EXPECT_EQ(warpPointer({1, std::numeric_limits<double>::infinity()}), pointerIllegalArgument);
    EXPECT_EQ(pointerLocation(), (Point{100, 100}));
}

TEST_F(PointerTest, ButtonsMakeDragsAndClicksMoveFirst) {
    input.movePointer({10, 10});
    input.mouseDown();
    input.movePointer({20, 10});
    input.mouseUp();
    input.click({30, 30});
    input.click({30, 30});
    world.runUntilIdle();
    EXPECT_EQ(deliveredTypes(),
              (std::vector<EventType>{EventType::mouseMoved, EventType::leftMouseDown, EventType::leftMouseDragged,
                                      EventType::leftMouseUp, EventType::mouseMoved, EventType::leftMouseDown,
                                      EventType::leftMouseUp, EventType::leftMouseDown, EventType::leftMouseUp}));
    EXPECT_FALSE(input.isButtonDown());
}

TEST_F(PointerTest, ModifierFlagsFollowTheHeldKeys) {
    constexpr std::uint64_t ctrlOpt = ModifierFlag::control | ModifierFlag::option;
    input.holdModifiers(ctrlOpt);
    EXPECT_EQ(currentModifierFlags(), ctrlOpt);
    input.pressKey(sim::key("A"), ModifierFlag::command);
    EXPECT_EQ(currentModifierFlags(), ctrlOpt) << "a press's own modifiers are let go with it";
    input.releaseModifiers(ModifierFlag::control);
    EXPECT_EQ(currentModifierFlags(), ModifierFlag::option);
    world.runUntilIdle();
    std::vector<std::pair<EventType, std::uint64_t>> got;
    for (const auto& d : input.deliveries()) got.emplace_back(d.event.type(), d.event.flags());
    const std::vector<std::pair<EventType, std::uint64_t>> want = {
        {EventType::flagsChanged, ctrlOpt},
        {EventType::keyDown, ctrlOpt | ModifierFlag::command},
        {EventType::keyUp, ctrlOpt | ModifierFlag::command},
        {EventType::flagsChanged, ModifierFlag::option},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(input.deliveries()[3].event.integerValueField(EventField::keyCode), 59) << "the control key went up";
}

TEST_F(PointerTest, MouseEventsNameTheFrontWindowUnderThePointer) {
    sim::ApplicationSpec app;
    app.pid = 600;
    ASSERT_TRUE(world.desktop().launch(app));
    sim::WindowSpec back;
    back.frame = Rect(100, 100, 400, 300);
    sim::WindowSpec front;
    front.frame = Rect(300, 200, 400, 300);
    const auto backNumber = world.desktop().openWindow(600, back);
    const auto frontNumber = world.desktop().openWindow(600, front);
    ASSERT_TRUE(backNumber && frontNumber);

    input.movePointer({150, 150});       // only the back window
    input.movePointer({350, 250});       // both: the front one
    input.movePointer({1000, 800});      // none
    input.click({350, 250}, 4242u);      // a test may name another window
    world.runUntilIdle();
    std::vector<std::int64_t> named;
    for (const auto& d : input.deliveries()) named.push_back(d.event.integerValueField(EventField::windowThatCanHandleEvent));
    EXPECT_EQ(named, (std::vector<std::int64_t>{*backNumber, *frontNumber, 0, 4242, 4242, 4242}));
}
