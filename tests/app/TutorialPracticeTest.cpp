// The practice strip: every practised command changes it as the real command would, the frames
// are those of the strip's own layout, and the steps are completed by the commands that belong
// to them.

#include <gtest/gtest.h>

#include <functional>

#include "app/TutorialPractice.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"

namespace sliverine::test {
namespace {

using Step = TutorialPractice::Step;

// Exercises TutorialPractice without a window or a window manager: the settings are stored first,
// a practice is built from them, commands go in through perform, and the strip, frames, completed
// steps and notice are read back. Expected frames come from the strip's own layout functions, so
// the tests pin down which centring mode and starting scroll were used and not fixed coordinates.
// The settings are shared within a test, so loops set them again before each new practice.
struct Practice : ::testing::Test {
    platform::sim::World world;
    std::shared_ptr<platform::Defaults> db = std::make_shared<platform::Defaults>(world.home() / "defaults", world.bundleIdentifier());
    AppSettings settings{db, std::nullopt};

    /// The frames a strip at rest on the scroll the practice should show, laid out as the strip does.
    static std::map<WindowID, platform::Rect> expectedFrames(const TutorialPractice& p, CenterMode mode, double from) {
        const auto metrics = p.practiceMetrics();
        // The result can depend on where the strip was, so the caller passes the scroll from
        // before the command, or 0 for a fresh practice.
        const double x = p.strip().centeringScroll(p.strip().focusedIndex, metrics, mode, from);
        std::map<WindowID, platform::Rect> out;
        for (const auto& f : p.strip().windowFrames(metrics, true, x)) out[f.window] = f.frame;
        return out;
    }
    // Proportions of the available width, left to right, not widths in points.
    static std::vector<double> widths(const TutorialPractice& p) {
        std::vector<double> out;
        for (const auto& c : p.strip().columns) out.push_back(c->proportion);
        return out;
    }
};

TEST_F(Practice, FreshPracticeTakesTheNewWindowWidthClampedAndFocusesInbox) {
    struct Case {
        double newWindowWidth;
        double width;
    };
    // 0 and -1 give no usable width and become 0.5, 0.2 is raised to 0.25, 0.9 is lowered to 0.75,
    // and 0.4 lies between the limits and is kept.
    for (const auto& c : {Case{0, 0.5}, Case{-1, 0.5}, Case{0.2, 0.25}, Case{0.9, 0.75}, Case{0.4, 0.4}}) {
        settings.newWindowWidth = c.newWindowWidth;
        settings.centerMode = CenterMode::onOverflow;
        TutorialPractice p(settings);
        EXPECT_EQ(widths(p), std::vector<double>(5, c.width)) << c.newWindowWidth;
        EXPECT_EQ(p.strip().focusedIndex, 1);
        // Indices start at 0 and window numbers at 1, so index 1 is window 2.
        EXPECT_EQ(p.focusedWindow.get(), WindowID{2});
        EXPECT_TRUE(p.completed.get().empty());
        // The focus set at the start does not count as navigating; only a performed command
        // completes a step.
        EXPECT_EQ(p.currentStep(), Step::navigate);
        EXPECT_EQ(p.frames.get(), expectedFrames(p, CenterMode::onOverflow, 0)) << "the scroll shows the focused window";
        EXPECT_EQ(p.frames.get().size(), 5u);
    }
    EXPECT_EQ(TutorialPractice(settings).windows().at(1).title, "Inbox");
}

TEST_F(Practice, CommandsChangeTheStripAsTheRealOnesDo) {
    struct Case {
        const char* what;
        std::function<void(AppSettings&)> setUp;
        std::vector<Action> actions;
        std::int64_t focused;             // the focused index afterwards
        std::vector<WindowID> order;      // the columns' windows, left to right
        double width;                     // the focused column's proportion afterwards
        // A step is completed by using its command, even when nothing moves: moveLeft on the first
        // column keeps the order and still completes the move step.
        std::set<Step> completed;
    };
    const std::vector<WindowID> start{1, 2, 3, 4, 5};
    // Widening and narrowing go in steps of 0.05. One widen makes 0.55, full width makes 1.0, and
    // a second full width returns to the remembered 0.55. Ten widens reach 1.0 with no width
    // remembered, so full width then goes to 0.5. Twelve narrows would pass zero but stop at 0.1.
    // With the presets 0.333 and 0.667, cycling from 0.5 goes to the next larger one and cycling
    // back to the next smaller.
    const std::vector<Case> cases{
        {"focusLeft on the first column", {}, {Action::focusFirst, Action::focusLeft}, 0, start, 0.5, {Step::navigate}},
        {"focusColumn9 with five columns", {}, {Action::focusColumn9}, 4, start, 0.5, {Step::navigate}},
        {"focusColumn3", {}, {Action::focusColumn3}, 2, start, 0.5, {Step::navigate}},
        {"focusLast then focusRight", {}, {Action::focusLast, Action::focusRight}, 4, start, 0.5, {Step::navigate}},
        {"moveLeft at the start", {}, {Action::focusFirst, Action::moveLeft}, 0, start, 0.5, {Step::navigate, Step::move}},
        {"moveRight takes the focus along", {}, {Action::moveRight}, 2, {1, 3, 2, 4, 5}, 0.5, {Step::move}},
        {"moveToLast", {}, {Action::moveToLast}, 4, {1, 3, 4, 5, 2}, 0.5, {Step::move}},
        {"fullWidth twice", {}, {Action::widen, Action::fullWidth, Action::fullWidth}, 1, start, 0.55, {Step::resize, Step::fullWidth}},
        {"fullWidth from 1.0 without an earlier width", {},
         {Action::widen, Action::widen, Action::widen, Action::widen, Action::widen, Action::widen, Action::widen,
          Action::widen, Action::widen, Action::widen, Action::fullWidth},
         1, start, 0.5, {Step::resize, Step::fullWidth}},
        {"widen at 1.0", {}, {Action::fullWidth, Action::widen}, 1, start, 1.0, {Step::resize, Step::fullWidth}},
        {"narrow at 0.1", {}, std::vector<Action>(12, Action::narrow), 1, start, 0.1, {Step::resize}},
        {"cycleWidth without presets", [](AppSettings& s) { s.widthPresets = std::vector<double>{}; }, {Action::cycleWidth}, 1, start,
         0.5, {Step::resize}},
        {"cycleWidth with presets", [](AppSettings& s) { s.widthPresets = std::vector<double>{0.333, 0.667}; }, {Action::cycleWidth}, 1,
         start, 0.667, {Step::resize}},
        {"cycleWidthBack with presets", [](AppSettings& s) { s.widthPresets = std::vector<double>{0.333, 0.667}; },
         {Action::cycleWidthBack}, 1, start, 0.333, {Step::resize}},
        {"center", {}, {Action::center}, 1, start, 0.5, {Step::center}},
        {"outside the practice", {}, {Action::focusDown, Action::toggleFloat, Action::switchWorkspace2}, 1, start, 0.5, {}},
    };
    for (const auto& c : cases) {
        // Put back for every case, because an earlier case may have changed the presets; the
        // case's own setup then runs on top, before the practice is built.
        settings.newWindowWidth = 0.5;
        settings.widthPresets = std::vector<double>{0.5, 0.75};
        // Most cases have an empty function here, and calling one would throw.
        if (c.setUp) c.setUp(settings);
        TutorialPractice p(settings);
        for (Action a : c.actions) p.perform(a);
        EXPECT_EQ(p.strip().focusedIndex, c.focused) << c.what;
        std::vector<WindowID> order;
        for (const auto& col : p.strip().columns) order.push_back(col->windows.front());
        EXPECT_EQ(order, c.order) << c.what;
        // Repeated steps of 0.05 do not add up exactly in floating point, hence the tolerance.
        EXPECT_NEAR(p.strip().focusedColumn()->proportion, c.width, 1e-9) << c.what;
        EXPECT_EQ(p.completed.get(), c.completed) << c.what;
        // The published focused window is kept apart from the strip, so it must be brought along
        // by every command.
        EXPECT_EQ(p.focusedWindow.get(), p.strip().focusedColumn()->activeWindow()) << c.what;
    }
}

TEST_F(Practice, CenterLaysOutCentredOnceThenTheUsersModeFromThere) {
    settings.centerMode = CenterMode::never;
    // Five columns of 0.3 are 1.5 times the available width, so the strip has to scroll and
    // centring can make a difference.
    settings.newWindowWidth = 0.3;
    TutorialPractice p(settings);
    p.perform(Action::focusColumn4);
    // The scroll that the centre command starts from, needed again to work out the expected
    // result.
    const double before = p.strip().scroll.target;
    p.perform(Action::center);
    const double centred = p.strip().scroll.target;
    EXPECT_EQ(centred, p.strip().centeringScroll(3, p.practiceMetrics(), CenterMode::always, before));
    EXPECT_NE(centred, before) << "the fourth column was not centred under never";
    EXPECT_EQ(p.frames.get(), expectedFrames(p, CenterMode::always, before));
    // Value and target agree and the velocity is 0: the strip is put at its goal at once, with no
    // scroll animation left to run.
    EXPECT_EQ(p.strip().scroll.value, centred);
    EXPECT_EQ(p.strip().scroll.velocity, 0);

    p.perform(Action::focusLeft);
    EXPECT_EQ(p.strip().scroll.target, p.strip().centeringScroll(2, p.practiceMetrics(), CenterMode::never, centred))
        << "the user's mode again, starting from the centred scroll";
    EXPECT_EQ(p.frames.get(), expectedFrames(p, CenterMode::never, centred));
}

TEST_F(Practice, NoticeIsSetByOutsideCommandsAndClearedByTheNextOrByStartOver) {
    TutorialPractice p(settings);
    // The fresh layout, kept to compare with the one after reset.
    const auto frames = p.frames.get();
    p.perform(Action::focusRight);
    p.perform(Action::focusDown);
    ASSERT_TRUE(p.notice.get());
    EXPECT_EQ(*p.notice.get(), "“" + title(Action::focusDown) + "” isn't part of this practice. Nothing was changed.");
    EXPECT_EQ(p.completed.get(), std::set<Step>{Step::navigate}) << "nothing completed by it";
    // Window 3 has the focus after focusRight, so this makes the order 1, 3, 2, 4, 5. The reset
    // below therefore has an order to restore as well as a notice to clear.
    p.perform(Action::moveLeft);
    EXPECT_FALSE(p.notice.get());
    p.perform(Action::moveToNextDisplay);
    EXPECT_TRUE(p.notice.get());
    p.reset();
    EXPECT_FALSE(p.notice.get());
    EXPECT_TRUE(p.completed.get().empty());
    EXPECT_EQ(p.frames.get(), frames);
}

TEST_F(Practice, StepsOrderAndTheNextStep) {
    TutorialPractice p(settings);
    p.perform(Action::fullWidth);
    EXPECT_EQ(p.completed.get(), std::set<Step>{Step::fullWidth});
    EXPECT_EQ(p.currentStep(), Step::navigate) << "out of order, the next step stays on the first not done";
    // One command for each remaining step: navigate, move, resize and centre. With the full width
    // done before, all five are complete and no next step is left.
    for (Action a : {Action::focusLeft, Action::moveRight, Action::narrow, Action::center}) p.perform(a);
    EXPECT_EQ(p.completed.get().size(), 5u);
    EXPECT_EQ(p.currentStep(), std::nullopt);
    EXPECT_EQ(completingActions(Step::navigate).size(), 13u);
    // Fewer commands are shown for a step than complete it: cycleWidthBack also completes resizing
    // but is not listed here.
    EXPECT_EQ(shortcutActions(Step::resize), (std::vector<Action>{Action::cycleWidth, Action::widen, Action::narrow}));
    EXPECT_EQ(fromRaw<Step>("fullWidth"), Step::fullWidth);
    // An unknown name gives no step and does not fall back to a default one.
    EXPECT_EQ(fromRaw<Step>("finish"), std::nullopt);
}

}  // namespace
}  // namespace sliverine::test
