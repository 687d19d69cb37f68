// Windows moved or resized by the user or their application on the simulated desktop: widths and
// heights taken over by the strip, small moves undone, applications that force a frame left alone
// after three tries, hung applications and unreadable frames changing nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/OneDisplayStripTest.hpp"
#include "support/WindowLetters.hpp"

namespace sliverine::test {
namespace {

// A typical test changes a window on the simulated desktop behind the manager's back and lets time
// pass until the delayed check reads the frame. The check either takes the new width or height
// into the strip, leaves the window alone, or writes the layout frame back and raises the window's
// count in reasserts. Use advance() to look at a moment in between, such as before the save, and
// settle() for the final state. Both sides matter: the strip says what was adopted, the desktop
// frames say what was really written.
class ExternalChangesTest : public OneDisplayStripTest {
protected:
    // One application per window, so that Beta can hang while the windows of Alpha and Gamma still
    // answer.
    ExternalChangesTest() : OneDisplayStripTest({{"Alpha", "a"}, {"Beta", "b"}, {"Gamma", "c"}}) {}
    /// The window width a column of this proportion gets.
    double widthOf(double proportion) {
        const auto metrics = wm().stripGeometry(*state).metrics;
        // A share is taken of the segment plus one gap, and the gap is then removed. With a
        // segment of 1000 and a gap of 10, 0.5 gives 505 - 10 = 495, so two such columns and the
        // gap between them fill the segment exactly.
        return proportion * (metrics.segmentWidth() + metrics.innerGap) - metrics.innerGap;
    }
    // A window without an entry counts as 0, and looking it up this way adds no entry to the map.
    std::int64_t reasserts(WindowID w) { return wm().reasserts.contains(w) ? wm().reasserts.at(w) : 0; }
    // Reads the saved layout and not the live strip, so a test can tell an adopted width from a
    // stored one. The result is 0 if the strip or the window is missing there.
    double savedProportion(WindowID w) {
        const auto layout = wm().savedLayout();
        const auto saved = layout.find(state->currentKey().storageKey());
        if (saved == layout.end()) return 0;
        for (const auto& column : saved->second.columns) {
            if (std::find(column.windows.begin(), column.windows.end(), w) != column.windows.end()) return column.proportion;
        }
        return 0;
    }
    void expectSideBySide() {
        const auto windows = strip->allWindows();
        // Written as i + 1 < size because size() - 1 would wrap round to a huge number for an
        // empty strip.
        for (std::size_t i = 0; i + 1 < windows.size(); ++i) {
            // A window parked beside the display is out of view.
            if (wm().parkedTargets.contains(windows[i]) || wm().parkedTargets.contains(windows[i + 1])) continue;
            EXPECT_LT(scene.frame(windows[i]).maxX(), scene.frame(windows[i + 1]).minX())
                << windowName(windows[i]) << " overlaps " << windowName(windows[i + 1]);
        }
    }
};

TEST_F(ExternalChangesTest, AUserResizeBecomesTheColumnWidthAndIsSavedASecondLater) {
    layOut("[a] [b*] [c]");
    const auto before = scene.frame(b);
    // Rounded to whole points, so the proportion worked out from it can miss 0.7 slightly; hence
    // the tolerance of 0.002 below.
    const double width = std::round(widthOf(0.7));
    scene.desktop.resizeWindow(b, {width, before.height()});
    // Long enough for the check to run but shorter than the save's delay of a second, so the strip
    // has the new width while the saved layout still has 0.5.
    scene.advance(0.4);
    EXPECT_NEAR(strip->columns[1]->proportion, 0.7, 0.002) << printStrip(*strip);
    EXPECT_EQ(savedProportion(b), 0.5) << "not saved yet";
    scene.advance(1.0);
    EXPECT_NEAR(savedProportion(b), 0.7, 0.002);
    ASSERT_TRUE(scene.settle());
    // Rounded to three decimals only so that the printed strip reads 0.7. This changes the live
    // strip, which is why it waits until everything has settled.
    strip->columns[1]->proportion = std::round(strip->columns[1]->proportion * 1000) / 1000;
    EXPECT_EQ(printStrip(*strip), "[a] [b*]@0.7 [c]");
    EXPECT_NEAR(scene.frame(b).width(), width, 1);
    EXPECT_EQ(scene.frame(b).height(), before.height());
    EXPECT_EQ(reasserts(b), 0);
    for (const WindowID w : {a, b, c}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
    expectSideBySide();
}

TEST_F(ExternalChangesTest, SmallDifferencesStayAndLargerMovesAreUndone) {
    layOut("[a] [b*] [c]");
    struct Case {
        const char* name;
        platform::Point shift;
        double narrower;
        std::size_t positionWrites;
    };
    // The first case stays within the 3 points in both position and width, so nothing is written.
    // The other two are 4 points off, one for each axis, and take exactly one position write to
    // undo.
    for (const Case& t : {Case{"2 points off, 3 narrower", {2, 0}, 3, 0}, Case{"moved 4 points", {4, 0}, 0, 1},
                          Case{"moved 4 points up", {0, -4}, 0, 1}}) {
        SCOPED_TRACE(t.name);
        const auto target = wm().layoutFrames.at(b);
        // Starting at 2 leaves room for one more try, and it makes the final 0 meaningful: the
        // count must have been cleared, not merely never raised.
        wm().reasserts[b] = 2;
        const auto writes = scene.writesOf(b, "AXPosition");
        scene.desktop.moveWindow(b, {target.minX() + t.shift.x, target.minY() + t.shift.y});
        if (t.narrower > 0) scene.desktop.resizeWindow(b, {target.width() - t.narrower, target.height()});
        ASSERT_TRUE(scene.settle());
        EXPECT_EQ(scene.writesOf(b, "AXPosition") - writes, t.positionWrites);
        EXPECT_EQ(reasserts(b), 0) << "the check after the write found it in place";
        EXPECT_EQ(printStrip(*strip), "[a] [b*] [c]");
        if (t.positionWrites > 0) {
            EXPECT_TRUE(scene.holdsTarget(b));
        }
        // The first case leaves the window 2 points off, so its exact frame is put back before the
        // next pass.
        scene.desktop.resizeWindow(b, target.size);
        scene.desktop.moveWindow(b, target.origin);
        ASSERT_TRUE(scene.settle());
    }
}

TEST_F(ExternalChangesTest, ALoneWindowsNewHeightIsRememberedAndOthersAreReasserted) {
    // A function and not a value, so each use gets the metrics of the current layout.
    const auto metrics = [&] { return wm().stripGeometry(*state).metrics; };
    struct Case {
        const char* name;
        std::string_view notation;
        bool remembered;
    };
    for (const Case& t : {Case{"alone", "[a] [b*] [c]", true}, Case{"in a stack of two", "[a|b*] [c]", false},
                          Case{"a tab", "[a] <b*|c>", false}}) {
        SCOPED_TRACE(t.name);
        layOut(t.notation);
        strip->preferredHeights.clear();
        const auto target = wm().layoutFrames.at(b);
        // Only the height changes. A window alone in its column can keep that, while in a stack or
        // a tab group the column decides the height and the window is set back.
        scene.desktop.resizeWindow(b, {target.width(), target.height() - 300});
        ASSERT_TRUE(scene.settle());
        EXPECT_EQ(strip->preferredHeights.contains(b), t.remembered);
        EXPECT_TRUE(scene.holdsTarget(b));
        EXPECT_EQ(scene.frame(b).height(), t.remembered ? target.height() - 300 : target.height());
        if (!t.remembered) continue;
        EXPECT_EQ(strip->preferredHeights.at(b), target.height() - 300);
        EXPECT_EQ(reasserts(b), 0);
        // Almost the full column height again: the full height is stored.
        const double full = metrics().usableHeight();
        // The window is 300 points shorter at this moment, so this is a real change. Being only
        // the outer gap away from the full height, it is stored as the full height, and the window
        // is then stretched to match.
        scene.desktop.resizeWindow(b, {target.width(), full - metrics().outerGap});
        ASSERT_TRUE(scene.settle());
        EXPECT_EQ(strip->preferredHeights.at(b), full);
        EXPECT_EQ(scene.frame(b).height(), full);
        // Never below 100.
        scene.desktop.resizeWindow(b, {target.width(), 60});
        ASSERT_TRUE(scene.settle());
        EXPECT_EQ(strip->preferredHeights.at(b), 100);
    }
}

TEST_F(ExternalChangesTest, InCarouselModeASideWindowThatGrewInPlaceIsAccepted) {
    scene.settings->carouselMode = true;
    layOut("[a] [b*] [c]");
    ASSERT_FALSE(wm().parkedTargets.contains(a)) << "the side column shows";
    const auto side = wm().layoutFrames.at(a);
    const auto centre = wm().layoutFrames.at(b);
    // Taken before the resizes, so that the end of the test can show that neither width went into
    // the strip.
    const auto proportions = std::vector<double>{strip->columns[0]->proportion, strip->columns[1]->proportion};
    // Side and centre grow at the same time but are treated differently. The side window kept its
    // origin and did not shrink, so it may stay larger than its layout frame; the centre window is
    // set back to its exact size.
    scene.desktop.resizeWindow(a, {side.width() + 40, side.height() + 20});
    scene.desktop.resizeWindow(b, {centre.width() + 40, centre.height()});
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.frame(a).size, (platform::Size{side.width() + 40, side.height() + 20})) << "accepted";
    EXPECT_TRUE(scene.holdsTarget(b)) << "re-asserted";
    EXPECT_EQ(scene.frame(b).size, centre.size);
    EXPECT_EQ(strip->columns[0]->proportion, proportions[0]) << "no width adopted";
    EXPECT_EQ(strip->columns[1]->proportion, proportions[1]);
}

TEST_F(ExternalChangesTest, ACheckWaitsWhileTheStripIsBusy) {
    layOut("[a] [b*] [c]");
    const auto target = wm().layoutFrames.at(b);
    for (const char* busy : {"scrolling", "held for a drag"}) {
        SCOPED_TRACE(busy);
        // The conditional below yields the chosen flag itself, so the assignment sets
        // interactiveScroll in one pass and mouseDown in the other.
        const bool scrolling = std::string_view(busy) == "scrolling";
        (scrolling ? wm().interactiveScroll : wm().mouseDown) = true;
        // For a drag the window must be in the held set as well as the mouse button being down.
        if (!scrolling) wm().heldForDrag.insert(b);
        scene.desktop.moveWindow(b, {target.minX() + 40, target.minY()});
        // Covers three postponements of 0.3 s. The window must still be 40 points off, with its
        // check pending and not dropped.
        scene.advance(1.0);
        EXPECT_TRUE(wm().externalChecks.contains(b)) << "postponed in 0.3 s steps";
        EXPECT_EQ(scene.frame(b).minX(), target.minX() + 40);
        (scrolling ? wm().interactiveScroll : wm().mouseDown) = false;
        // With nothing held and the flag cleared, the pending check finally runs and undoes the
        // move.
        wm().heldForDrag.clear();
        ASSERT_TRUE(scene.settle());
        EXPECT_TRUE(scene.holdsTarget(b));
    }
}

TEST_F(ExternalChangesTest, AnApplicationForcingItsFrameIsLeftAloneAfterThreeReassertions) {
    // b shares its column, so its new height can never be adopted and each check has only
    // re-assertion left. With b alone in a column, the strip would simply take the height over.
    layOut("[a|b*] [c]");
    const auto target = wm().layoutFrames.at(b);
    const double forced = target.height() - 100;
    std::int64_t most = 0;
    std::size_t writesAtThree = 0;
    // The application puts its own height back within a frame of every change.
    for (double t = 0; t < 8; t += 1.0 / 60) {
        // Resizes only when the height differs, which makes it an answer to the manager's writes
        // and not a steady stream of changes.
        if (scene.frame(b).height() != forced) scene.desktop.resizeWindow(b, {target.width(), forced});
        scene.advance(1.0 / 60);
        // The highest count is tracked at every step, since looking only at the end would miss a
        // count that went past 3 and came back.
        most = std::max(most, reasserts(b));
        // Remembers the number of size writes when the count first reaches 3. Whatever comes after
        // that may only belong to the last try.
        if (reasserts(b) == 3 && writesAtThree == 0) writesAtThree = scene.writesOf(b, "AXSize");
    }
    EXPECT_EQ(most, 3);
    EXPECT_EQ(reasserts(b), 3);
    ASSERT_GT(writesAtThree, 0u);
    EXPECT_LE(scene.writesOf(b, "AXSize"), writesAtThree + 2) << "only the last re-assertion's own writes follow";
    ASSERT_TRUE(scene.settle());
    const auto writes = scene.writesOf(b, "AXSize");
    // A further change after giving up: no write may follow, and the window keeps the
    // application's height.
    scene.desktop.resizeWindow(b, {target.width(), forced - 50});
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.writesOf(b, "AXSize"), writes) << "left where the application puts it";
    EXPECT_EQ(scene.frame(b).height(), forced - 50);
    EXPECT_EQ(printStrip(*strip), "[a|b*] [c]");
}

TEST_F(ExternalChangesTest, EveryUserResizeInARowIsAdopted) {
    // The first column rests at the left edge: an adopted width leaves its frame exactly as the
    // user made it, so the layout's write changes nothing and no later check comes.
    layOut("[a*] [b] [c]");
    // Five resizes in a row, more than the three tries a window gets. If an adopted width used one
    // up, the later ones would no longer be taken over.
    for (const double p : {0.7, 0.4, 0.6, 0.3, 0.55}) {
        SCOPED_TRACE(p);
        const auto before = scene.frame(a);
        scene.desktop.resizeWindow(a, {std::round(widthOf(p)), before.height()});
        ASSERT_TRUE(scene.settle());
        EXPECT_NEAR(strip->columns[0]->proportion, p, 0.002);
        EXPECT_EQ(scene.frame(a).origin, before.origin);
        // No later check comes to clear the count here, so the adoption itself must have done so.
        EXPECT_EQ(reasserts(a), 0);
        for (const WindowID w : {a, b, c}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
        expectSideBySide();
    }
}

TEST_F(ExternalChangesTest, AWindowThatWillNotBeNarrowerEndsInAColumnThatFitsIt) {
    struct Case {
        const char* name;
        bool refusesToShrink;
        double minimumWidth;
    };
    // Two ways of staying wide: one window accepts no smaller size at all, the other stops at 900
    // points.
    for (const Case& t : {Case{"refuses to shrink", true, 0}, Case{"minimum wider than its column", false, 900}}) {
        SCOPED_TRACE(t.name);
        layOut("[a] [b*] [c]");
        platform::sim::WindowBehaviour behaviour;
        behaviour.refusesToShrink = t.refusesToShrink;
        if (t.minimumWidth > 0) behaviour.minSize = platform::Size{t.minimumWidth, 100};
        scene.desktop.setWindowBehaviour(b, behaviour);
        // The strip asks for 0.3, which the window will not accept. The column then has to widen
        // to the window's real width; otherwise the window would cover its neighbour.
        wm().setColumnProportionAnimated(*state, *strip->columns[1], 0.3);
        wm().startAnimatorIfManaged();
        ASSERT_TRUE(scene.settle());
        // Layout and desktop must agree on the width, whatever it turned out to be. In the first
        // case the minimum is 0, so this comparison carries the test there.
        EXPECT_EQ(wm().layoutFrames.at(b).width(), scene.frame(b).width()) << printStrip(*strip);
        EXPECT_GE(scene.frame(b).width(), t.minimumWidth);
        for (const WindowID w : {a, b, c}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
        expectSideBySide();
        const auto writes = scene.writes().size();
        // A layout that kept asking for the narrow width would go on writing during these three
        // seconds.
        scene.advance(3.0);
        EXPECT_EQ(scene.writes().size(), writes) << "no write loop";
        EXPECT_LE(reasserts(b), 3);
        scene.desktop.setWindowBehaviour(b, {});
        // The manager keeps minimum widths between layouts, so they are cleared along with the
        // window's behaviour to start the next case fresh.
        wm().minimumWidths.clear();
    }
}

TEST_F(ExternalChangesTest, AHungApplicationsCheckChangesNothingWhileOthersAreCheckedOnTime) {
    // Three columns of 0.3 take up 0.9 of the segment, so all of them are in view and none is
    // parked beside the display.
    layOut("[a]@0.3 [b*]@0.3 [c]@0.3");
    ASSERT_TRUE(wm().parkedTargets.empty()) << "all three in view";
    scene.desktop.updateApplicationBehaviour(scene.pid("Beta"), [](auto& behaviour) { behaviour.hangs = true; });
    const auto bFrame = scene.frame(b);
    const auto cFrame = scene.frame(c);
    // b is resized first, so if checks ran strictly one after the other, its stuck read would hold
    // up the one for c.
    scene.desktop.resizeWindow(b, {std::round(widthOf(0.4)), bFrame.height()});
    scene.desktop.resizeWindow(c, {std::round(widthOf(0.2)), cFrame.height()});
    scene.advance(0.4);
    EXPECT_NEAR(strip->columns[2]->proportion, 0.2, 0.002) << "checked on time";
    EXPECT_EQ(strip->columns[1]->proportion, 0.3);
    // Past the messaging timeout the read of b has failed. That must neither change the column nor
    // count as a re-assertion.
    scene.advance(scene.desktop.defaultMessagingTimeout() + 1);
    EXPECT_EQ(strip->columns[1]->proportion, 0.3) << "the read failed: no change";
    EXPECT_EQ(reasserts(b), 0);
    strip->columns[2]->proportion = std::round(strip->columns[2]->proportion * 1000) / 1000;
    EXPECT_EQ(printStrip(*strip), "[a]@0.3 [b*]@0.3 [c]@0.2");
}

TEST_F(ExternalChangesTest, NonFiniteFramesChangeNothingAndTheLayoutStillSaves) {
    layOut("[a] [b*] [c]");
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        const char* attribute;
        platform::Value value;
    };
    for (const Case& t : {Case{"position", "AXPosition", platform::Value(platform::Point{nan, 100})},
                          Case{"size", "AXSize", platform::Value(platform::Size{inf, 400})}}) {
        SCOPED_TRACE(t.name);
        // The override changes only what the window reports when it is read. It is really made 200
        // points wider below, so a check is due and meets a position or size that is not finite.
        scene.desktop.updateWindowBehaviour(b, [&](auto& behaviour) { behaviour.valueOverrides[t.attribute] = t.value; });
        const auto target = wm().layoutFrames.at(b);
        scene.desktop.resizeWindow(b, {target.width() + 200, target.height()});
        scene.advance(1.0);
        EXPECT_EQ(strip->columns[1]->proportion, 0.5);
        EXPECT_EQ(reasserts(b), 0);
        // Removed before the size is restored, so that the check this causes reads ordinary
        // numbers and the next case starts from a settled window.
        scene.desktop.updateWindowBehaviour(b, [](auto& behaviour) { behaviour.valueOverrides.clear(); });
        scene.desktop.resizeWindow(b, target.size);
        ASSERT_TRUE(scene.settle());
    }
    // Forces a save after both bad readings and waits longer than its delay of a second.
    // savedProportion gives 0 when the strip is missing from the saved layout, so 0.5 shows that
    // it was stored and read back intact.
    wm().scheduleSave();
    scene.advance(1.5);
    EXPECT_EQ(savedProportion(b), 0.5) << "the saved layout decodes";
}

}  // namespace
}  // namespace sliverine::test
