// The Layout tab on a simulated desktop: the gap and carousel sliders, and the reserved space
// stored as a person drags, steps, changes scope and unplugs a display.
#include <gtest/gtest.h>

#include <functional>

#include "settings_ui/LayoutTab.hpp"
#include "settings_ui/ReservedSpaceSection.hpp"
#include "support/SettingsWindowFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;

namespace {

struct LayoutTabView : SettingsWindowFixture {
    void SetUp() override { show(SettingsTab::layout); }
    // Gives nothing both for a missing key and for a value that is not a number. A comparison with
    // an expected number then fails instead of passing on a made-up 0.
    std::optional<double> storedNumber(const std::string& key) const {
        auto v = stored(key);
        if (!v) return std::nullopt;
        if (auto d = v->numberValue()) return *d;
        return std::nullopt;
    }
};

}  // namespace

TEST_F(LayoutTabView, GapSlidersStoreWholePointsWithinTheirRange) {
    struct Case {
        const char* row;
        const char* key;
        double to;
        double storedValue;
        const char* text;
    };
    // The cases share one window and run in order. They cover rounding down (17.4 to 17), both
    // limits (55 to 40 and -3 to 0) and a half rounding up (12.5 to 13).
    const Case cases[] = {{"Between windows", "innerGap", 17.4, 17, "17 pt"},
                          {"Between windows", "innerGap", 55, 40, "40 pt"},
                          {"At screen edges", "outerGap", -3, 0, "0 pt"},
                          {"At screen edges", "outerGap", 12.5, 13, "13 pt"}};
    for (const auto& c : cases) {
        auto slider = control(c.row);
        ASSERT_TRUE(slider) << c.row;
        EXPECT_EQ(slider->kind(), platform::forms::Kind::slider);
        EXPECT_EQ(slider->lowerBound(), 0);
        EXPECT_EQ(slider->upperBound(), 40);
        ASSERT_TRUE(slider->setValue(c.to));
        EXPECT_EQ(storedNumber(c.key), c.storedValue) << c.row << " to " << c.to;
        EXPECT_TRUE(host().hasText(c.text)) << c.text;
    }
    // The last case of each slider decides its final value: 40 for the inner gap and 13 for the
    // outer one.
    EXPECT_EQ(settings->innerGap.get(), 40);
    EXPECT_EQ(settings->outerGap.get(), 13);
}

TEST_F(LayoutTabView, CarouselSlidersFollowTheToggleAndShowStoredValuesUnclamped) {
    settings->carouselMode = false;
    settings->carouselCenterWidth = 0.99;  // outside the slider's range, as another version may have stored
    world.runUntilIdle();
    // These handles are kept across the toggle below and read the current state on each call: the
    // same handle reports disabled first and enabled later.
    auto width = control("Focused window width");
    auto height = control("Side window height");
    ASSERT_TRUE(width && height);
    EXPECT_FALSE(width->isEnabled());
    EXPECT_FALSE(height->isEnabled());
    EXPECT_FALSE(width->setValue(0.7)) << "a disabled slider takes no input";
    EXPECT_EQ(width->value(), 0.99) << "shown as stored, not clamped";
    EXPECT_TRUE(host().hasText("99%"));

    ASSERT_TRUE(control("Carousel mode")->setOn(true));
    EXPECT_TRUE(width->isEnabled());
    EXPECT_TRUE(height->isEnabled());
    EXPECT_EQ(settings->carouselCenterWidth.get(), 0.99) << "switching the toggle changes no size";

    // Moving the slider rounds to a whole percent, so 0.573 is stored as 0.57. Only such input
    // brings the old 0.99 back into range.
    ASSERT_TRUE(width->setValue(0.573));
    EXPECT_EQ(storedNumber("carouselCenterWidth"), 0.57);
    ASSERT_TRUE(height->setValue(0.2));
    // 0.2 is below the slider's lower bound and ends up at 0.4.
    EXPECT_EQ(storedNumber("carouselSideHeight"), 0.4);
    EXPECT_TRUE(host().hasText("57%"));
    EXPECT_TRUE(host().hasText("40%"));
}

namespace {

// Adds a second display so that reserved space can be edited for all displays or for one of them.
// It keeps both ids: studio is used to unplug the display, studioID is the key under which its own
// edges are stored.
struct ReservedSpace : LayoutTabView {
    platform::sim::DisplayID studio{};
    std::string studioID;

    void SetUp() override {
        platform::sim::DisplaySpec spec;
        spec.frame = {1512, 0, 1920, 1080};
        spec.name = "Studio Display";
        studio = desktop.addDisplay(spec).value();
        // The display must have reached the settings before currentDisplays().at(1) is read, since
        // at() throws when there is no second entry.
        world.runUntilIdle();
        studioID = currentDisplays().at(1).id;
        LayoutTabView::SetUp();
    }

    /// The slider (occurrence 0) and the stepper (1) of an edge row.
    platform::forms::Control slider(const std::string& edge) { return control(edge, 0).value(); }
    platform::forms::Control stepper(const std::string& edge) { return control(edge, 1).value(); }

    // Gives nothing until shared edges have been stored, which lets a step tell "never stored"
    // from "stored as zeros".
    std::optional<ReservedEdges> storedShared() const {
        auto j = storedJson("reservedEdges.v1");
        if (!j) return std::nullopt;
        return ReservedEdges{(*j)["top"].get<double>(), (*j)["bottom"].get<double>(), (*j)["left"].get<double>(), (*j)["right"].get<double>()};
    }
    // Nothing and an empty map mean different things here: the first is a key never written, the
    // second a stored object from which the last display's entry was removed.
    std::optional<std::map<std::string, ReservedEdges>> storedOwn() const {
        auto j = storedJson("displayReservedEdges.v1");
        if (!j) return std::nullopt;
        std::map<std::string, ReservedEdges> out;
        for (auto it = j->begin(); it != j->end(); ++it) {
            const auto& e = it.value();
            out[it.key()] = ReservedEdges{e["top"].get<double>(), e["bottom"].get<double>(), e["left"].get<double>(), e["right"].get<double>()};
        }
        return out;
    }
};

}  // namespace

// Runs one continuous editing session. Each step starts from what the previous one left, so steps
// cannot be reordered or removed without working out the later expectations again.
TEST_F(ReservedSpace, StoredOnlyWhenADragEndsPausesOrItsScopeIsLeft) {
    using Own = std::map<std::string, ReservedEdges>;
    // An action and the complete stored state expected after it. Both scopes are checked every
    // time, so an edit that reaches the wrong one is noticed.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::optional<ReservedEdges> shared;
        std::optional<Own> own;
    };
    const std::string s = studioID;
    const Step steps[] = {
        {"mid-drag nothing is stored",
         [&] {
             slider("Top edge").beginDrag();
             slider("Top edge").dragTo(20);
             slider("Top edge").dragTo(37.4);
             EXPECT_EQ(slider("Top edge").kind(), platform::forms::Kind::slider);
             EXPECT_EQ(stepper("Top edge").kind(), platform::forms::Kind::stepper);
             EXPECT_EQ(stepper("Top edge").title(), "37 pt") << "the value text follows the drag";
         },
         std::nullopt, std::nullopt},
        {"the release stores the whole point", [&] { slider("Top edge").endDrag(); }, ReservedEdges{37, 0, 0, 0}, std::nullopt},
        {"held still for less than the pause",
         [&] {
             // 12 and 12.2 round to the same whole point, so the second move does not restart the
             // pause. The 0.4 s here and 0.2 s in the next step add up to 0.6 s, past the half
             // second. Had the pause restarted, 37 would still be stored after that step.
             slider("Top edge").dragTo(12);
             world.advance(0.4);
             slider("Top edge").dragTo(12.2);  // the same whole point: the pause runs on
         },
         ReservedEdges{37, 0, 0, 0}, std::nullopt},
        {"half a second unchanged stores", [&] { world.advance(0.2); }, ReservedEdges{12, 0, 0, 0}, std::nullopt},
        {"a stepper click stores with the pending edges",
         [&] {
             // Left is still pending at 8 when the click raises bottom from 0 to 1. The click
             // stores the whole set at once, so both appear.
             slider("Left edge").dragTo(8);
             stepper("Bottom edge").increment();
         },
         ReservedEdges{12, 1, 8, 0}, std::nullopt},
        {"another display, dragged away and back to the shared values",
         [&] {
             ASSERT_TRUE(control("Applies to")->select("Studio Display"));
             EXPECT_TRUE(host().hasText("This display uses the values for all displays."));
             EXPECT_FALSE(control("Use Values for All Displays")->isEnabled());
             // Top ends at 12, which equals the shared value. Neither the release nor the elapsed
             // pause may create an entry for this display, so it goes on following the shared
             // values.
             slider("Top edge").dragTo(30);
             slider("Top edge").dragTo(12);
             slider("Top edge").endDrag();
             world.advance(1);
         },
         ReservedEdges{12, 1, 8, 0}, std::nullopt},
        {"leaving the scope saves its first own entry with the other edges copied",
         [&] {
             // Only right is changed, and the scope is left before the pause has run. The new
             // entry takes top 12, bottom 1 and left 8 from the shared edges.
             slider("Right edge").dragTo(50);
             ASSERT_TRUE(control("Applies to")->select("All displays"));
         },
         ReservedEdges{12, 1, 8, 0}, Own{{s, ReservedEdges{12, 1, 8, 50}}}},
        {"the shared values again, discarding what was pending",
         [&] {
             ASSERT_TRUE(control("Applies to")->select("Studio Display"));
             EXPECT_TRUE(host().hasText("This display uses its own values."));
             slider("Top edge").dragTo(90);
             ASSERT_TRUE(control("Use Values for All Displays")->press());
             EXPECT_TRUE(host().hasText("This display uses the values for all displays."));
             EXPECT_EQ(slider("Top edge").value(), 12);
             // Runs past the pause to show that the discarded 90 is not stored late.
             world.advance(1);
         },
         ReservedEdges{12, 1, 8, 0}, Own{}},
        {"a display unplugged mid-drag keeps its values under its id",
         [&] {
             // The display's own entry was removed in the step before, so the saved one is again
             // built from the shared edges, with top changed to 5.
             slider("Top edge").dragTo(5);
             ASSERT_TRUE(desktop.removeDisplay(studio));
             world.runUntilIdle();
             // With its display gone the section falls back to the shared scope, which is the one
             // edited in the next step.
             EXPECT_EQ(control("Applies to")->selection(), "All displays");
             EXPECT_EQ(control("Applies to")->options(), (std::vector<std::string>{"All displays", currentDisplays().front().name}));
         },
         ReservedEdges{12, 1, 8, 0}, Own{{s, ReservedEdges{5, 1, 8, 0}}}},
        {"leaving the tab saves pending edges and ends the pause",
         [&] {
             slider("Right edge").dragTo(9);
             show(SettingsTab::general);
             // The edges were saved on leaving the tab. The extra second shows that a leftover
             // pause changes nothing afterwards.
             world.advance(1);
         },
         ReservedEdges{12, 1, 8, 9}, Own{{s, ReservedEdges{5, 1, 8, 0}}}},
    };
    for (const auto& step : steps) {
        // Names the step in any failure message. An ASSERT inside an action ends only that action,
        // so the stored state is still compared.
        SCOPED_TRACE(step.what);
        step.act();
        world.runUntilIdle();
        EXPECT_EQ(storedShared(), step.shared);
        EXPECT_EQ(storedOwn(), step.own);
    }
    EXPECT_FALSE(controller->layoutTab()->reservedSpace()) << "the section's state goes with it";
    show(SettingsTab::layout);
    EXPECT_EQ(controller->layoutTab()->reservedSpace()->displayID(), "") << "fresh state when shown again";
    // Pending edges are not carried over from the previous visit; the section starts again from
    // what is stored.
    EXPECT_FALSE(controller->layoutTab()->reservedSpace()->draft());
}
