// The animator's bounded steps and self-stopping display link, and the gesture sample window.

#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/VirtualEngine.hpp"
#include "platform/sim/World.hpp"
#include "support/SimDesktop.hpp"
#include "system/Animator.hpp"
#include "system/VelocityTracker.hpp"

using namespace sliverine;
using platform::sim::World;

namespace {

// A world with one display and an animator whose callback logs each step and answers keepGoing.
// The world is declared before the animator, so it is built first and destroyed last.
struct AnimatorFixture : ::testing::Test {
    World world;
    std::shared_ptr<Animator> animator = Animator::create();
    std::vector<double> steps;
    bool keepGoing = true;

    void SetUp() override {
        testsupport::addDisplay(world.desktop(), {0, 0, 1440, 900});
        animator->onTick = [this](double dt) {
            steps.push_back(dt);
            return keepGoing;
        };
    }
};

}  // namespace

TEST_F(AnimatorFixture, StepsAreClampedToTheirBoundsWhateverTheRefreshRate) {
    struct Case {
        double rate;
        double expected;
    };
    // The periods are 0.001 s, 1/60 s and 0.5 s: the first is raised to kMinStep, the second
    // passes unchanged and the third is cut to kMaxStep.
    for (const Case c : {Case{1000.0, Animator::kMinStep}, Case{60.0, 1.0 / 60.0}, Case{2.0, Animator::kMaxStep}}) {
        SCOPED_TRACE(c.rate);
        steps.clear();
        world.virtualEngine()->setRefreshRate(c.rate);
        animator->start();
        world.advance(3.0 / c.rate);
        ASSERT_GE(steps.size(), 2u);
        for (double dt : steps) EXPECT_NEAR(dt, c.expected, 1e-9);
        // Stop before the next rate: a false answer drops the link after that tick.
        keepGoing = false;
        // One more period brings the tick that answers false. The link has to be gone before the
        // next start(), because start() on a running animator keeps the link it has.
        world.advance(1.0 / c.rate);
        EXPECT_EQ(animator->link, nullptr);
        // Without this the next rate's first tick would stop the animator after a single step.
        keepGoing = true;
    }
}

TEST_F(AnimatorFixture, StopsItselfAndMeasuresTheNextRunFromItsStart) {
    animator->start();
    keepGoing = false;
    world.advance(1.0 / 60.0);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(animator->link, nullptr);
    world.advance(1.0);
    EXPECT_EQ(steps.size(), 1u) << "a stopped animator does not tick";

    // A second of rest must not become the next step: the new link measures from its start.
    keepGoing = true;
    animator->start();
    ASSERT_NE(animator->link, nullptr);
    world.advance(1.0 / 60.0);
    ASSERT_EQ(steps.size(), 2u);
    // Measured from the last tick before the rest, the gap would be about 1.017 s and the step
    // would come out as kMaxStep.
    EXPECT_NEAR(steps[1], 1.0 / 60.0, 1e-9);
}

TEST_F(AnimatorFixture, StartWhileRunningKeepsTheLinkAndTheLastTime) {
    animator->start();
    const auto link = animator->link;
    // 0.01 s is less than a period of about 0.0167 s, so no tick has come yet and lastTime still
    // dates from the first start().
    world.advance(0.01);
    const double last = animator->lastTime;
    animator->start();
    EXPECT_EQ(animator->link, link);
    EXPECT_EQ(animator->lastTime, last);
    world.advance(1.0 / 60.0 - 0.01);
    ASSERT_EQ(steps.size(), 1u);
    // Had the second start() reset lastTime, the step would count only the last 0.0067 s or so.
    EXPECT_NEAR(steps[0], 1.0 / 60.0, 1e-9);
}

TEST(Animator, WithoutACallbackTheFirstTickStopsTheLink) {
    World world;
    testsupport::addDisplay(world.desktop(), {0, 0, 1440, 900});
    auto animator = Animator::create();
    animator->start();
    ASSERT_NE(animator->link, nullptr);
    world.advance(0.1);
    EXPECT_EQ(animator->link, nullptr);
}

TEST(Animator, NeedsAScreenToStart) {
    World world;
    auto animator = Animator::create();
    int ticks = 0;
    animator->onTick = [&](double) {
        ++ticks;
        return true;
    };
    animator->start();
    EXPECT_EQ(animator->link, nullptr);
    world.advance(0.5);
    EXPECT_EQ(ticks, 0);
}

TEST(Animator, AReleasedAnimatorNoLongerTicks) {
    World world;
    testsupport::addDisplay(world.desktop(), {0, 0, 1440, 900});
    int ticks = 0;
    {
        // The inner scope drops the only owning pointer while the link runs. The callback answers
        // true, so only the release can end the ticks.
        auto animator = Animator::create();
        animator->onTick = [&](double) {
            ++ticks;
            return true;
        };
        animator->start();
    }
    world.advance(0.5);
    EXPECT_EQ(ticks, 0);
}

TEST(VelocityTracker, KeepsOnlyTheSamplesWithinItsWindow) {
    VelocityTracker tracker(0.1);
    tracker.add(10, 0.0);
    tracker.add(20, 0.05);
    tracker.add(30, 0.1);
    ASSERT_EQ(tracker.samples.size(), 3u) << "a sample exactly one window old stays";
    tracker.add(40, 0.2);
    // A sample holds the time first, while add() takes it second. At 0.2 the window reaches back
    // to 0.1, so the samples at 0.0 and 0.05 go.
    const std::vector<VelocityTracker::Sample> expected{{0.1, 30}, {0.2, 40}};
    EXPECT_EQ(tracker.samples, expected);

    // A gesture begins: the owner clears the samples and starts again.
    tracker.samples = {};
    tracker.add(5, 3.0);
    EXPECT_EQ(tracker.samples, (std::vector<VelocityTracker::Sample>{{3.0, 5}}));
}
