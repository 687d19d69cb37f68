// The spring step on its own: jumps with animations off, sub-steps of at most 1/480 s, one
// semi-implicit step by hand, and where a spring counts as settled.

#include <gtest/gtest.h>

#include <cmath>

#include "window_manager/layout/SpringStep.hpp"

namespace sliverine {
namespace {

TEST(SpringStepTest, AnimationsOffJumpsOntoTheTarget) {
    Spring s{120, 15, 300};
    EXPECT_FALSE(stepSpring(s, 1.0 / 240, 420, false));
    EXPECT_EQ(s, (Spring{15, 15, 0}));
}

TEST(SpringStepTest, OneSubStepIsSemiImplicitEuler) {
    // k = 400: damping 1.84 × 20 = 36.8. From 10 pt at rest: a = −4000, v = −4000/480, and the new
    // velocity moves the value.
    Spring s{10, 0, 0};
    EXPECT_TRUE(stepSpring(s, 1.0 / 480, 400, true));
    EXPECT_DOUBLE_EQ(s.velocity, -4000.0 / 480);
    EXPECT_DOUBLE_EQ(s.value, 10 + s.velocity / 480);
}

TEST(SpringStepTest, ASpringAtRestStaysOnItsTarget) {
    Spring resting{-120, -120, -0.0};
    EXPECT_FALSE(stepSpring(resting, 1.0 / 60, 420, true));
    EXPECT_EQ(resting, (Spring{-120, -120, 0}));
    EXPECT_FALSE(std::signbit(resting.velocity));
    // Off its target by the least step there is, it is still moved and then settles onto it.
    Spring nearly{std::nextafter(-120.0, 0.0), -120, 0};
    EXPECT_FALSE(stepSpring(nearly, 1.0 / 60, 420, true));
    EXPECT_EQ(nearly, (Spring{-120, -120, 0}));
}

TEST(SpringStepTest, LongStepsAreCutIntoSubStepsOfAtMostA480th) {
    struct Case {
        double elapsed;
        int subSteps;
        double last;
    };
    for (const Case c : {Case{1.0 / 240, 2, 1.0 / 480}, Case{0.05, 24, 0.05 - 23.0 / 480}, Case{0.003, 2, 0.003 - 1.0 / 480}}) {
        Spring whole{400, 0, -50};
        Spring parts = whole;
        stepSpring(whole, c.elapsed, 420, true);
        for (int i = 0; i < c.subSteps; ++i) stepSpring(parts, i + 1 < c.subSteps ? 1.0 / 480 : c.last, 420, true);
        EXPECT_NEAR(whole.value, parts.value, 1e-9) << c.elapsed;
        EXPECT_NEAR(whole.velocity, parts.velocity, 1e-9) << c.elapsed;
    }
}

TEST(SpringStepTest, SettlesWithinHalfAPointBelowTenPointsPerSecond) {
    struct Case {
        double distance, velocity;
        bool settles;
    };
    for (const Case c : {Case{0.4, 9, true}, Case{0.4, 10, false}, Case{-0.49, -9.9, true}, Case{0.5, 0, false},
                         Case{0, -10, false}}) {
        EXPECT_EQ(springSettles(c.distance, c.velocity), c.settles) << c.distance << " at " << c.velocity;
    }
    // A tick integrates before it settles: 0.4 pt at 20 pt/s is still moving afterwards, and one
    // that settles lands exactly on its target.
    Spring moving{0.4, 0, 20};
    EXPECT_TRUE(stepSpring(moving, 1.0 / 240, 420, true));
    EXPECT_NE(moving.value, 0);
    Spring slow{0.4, 0, 9};
    EXPECT_FALSE(stepSpring(slow, 1.0 / 240, 420, true));
    EXPECT_EQ(slow, (Spring{0, 0, 0}));
}

TEST(SpringStepTest, AFarSpringComesToRestOnItsTarget) {
    Spring s{0, 800, 0};
    int ticks = 0;
    while (stepSpring(s, 1.0 / 60, 420, true) && ticks < 600) ++ticks;
    EXPECT_LT(ticks, 120) << "about a second at the default stiffness";
    EXPECT_EQ(s, (Spring{800, 800, 0}));
}

}  // namespace
}  // namespace sliverine
