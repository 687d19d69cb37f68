/*
 * Checks the panel that carries the overlays, apart from the controller: how it is set up, how it
 * hosts its view and how it fades. setVisible records the wanted state at once, while alpha and
 * ordering out follow in virtual time, so the fade tests stop the clock in the middle and act
 * again there.
 */
#include <gtest/gtest.h>

#include "overlays/OverlayFixture.hpp"
#include "overlays/OverlayPanel.hpp"
#include "platform/appkit/VisualEffectView.hpp"

namespace sliverine {
namespace {

using platform::Rect;

// An empty view, enough to follow what the panel does with its content.
class Content : public platform::View {
public:
    using platform::View::View;
};

class OverlayPanelTest : public testsupport::OverlayDesktop {};

TEST_F(OverlayPanelTest, StartsHiddenFloatingOnEverySpaceAndNeverActivates) {
    auto content = std::make_shared<Content>();
    // The last two arguments make the panel ignore the mouse and give it the heads-up background;
    // here the first is on and the second off.
    auto panel = OverlayPanel<Content>::create(content, platform::WindowLevel::status, true, false);
    EXPECT_EQ(panel->content(), content);
    EXPECT_EQ(panel->contentView(), content) << "without the heads-up background the view is the content";
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->alphaValue(), 0);
    EXPECT_FALSE(panel->targetVisible());
    EXPECT_EQ(panel->styleMask(), platform::StyleMask::nonactivatingPanel);
    EXPECT_EQ(panel->collectionBehavior(), 337u);
    EXPECT_EQ(panel->level(), platform::WindowLevel::status);
    EXPECT_TRUE(panel->ignoresMouseEvents());
    EXPECT_FALSE(panel->hasShadow());
    EXPECT_FALSE(panel->isOpaque());
    EXPECT_EQ(panel->animationBehavior, platform::WindowAnimationBehavior::none);
    EXPECT_FALSE(panel->canBecomeKeyWindow());
    EXPECT_FALSE(panel->canBecomeMainWindow());
    panel->acceptsKeyboardFocus = true;  // the dock's panels
    EXPECT_TRUE(panel->canBecomeKeyWindow());
    EXPECT_FALSE(panel->canBecomeMainWindow());
}

TEST_F(OverlayPanelTest, AHeadsUpPanelHostsItsViewOnTheMaterialAndFillsIt) {
    // Starts with an arbitrary frame, so a content view that was never resized would be noticed.
    auto content = std::make_shared<Content>(Rect(3, 4, 5, 6));
    auto panel = OverlayPanel<Content>::create(content, platform::WindowLevel::status, false, true);
    auto effect = std::dynamic_pointer_cast<platform::VisualEffectView>(panel->contentView());
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->material, platform::VisualEffectView::Material::hudWindow);
    EXPECT_EQ(effect->state, platform::VisualEffectView::State::active);
    EXPECT_EQ(effect->cornerRadius, 12);
    EXPECT_TRUE(effect->masksToBounds);
    ASSERT_EQ(effect->subviews().size(), 1u);
    EXPECT_EQ(effect->subviews()[0], content);
    EXPECT_TRUE(panel->hasShadow());

    panel->setFrame(Rect(100, 100, 300, 80));
    content->setFrame(Rect(7, 7, 10, 10));  // knocked out of place
    // Showing the panel lays the content out again, which repairs a frame that was changed after
    // the last resize.
    panel->setVisible(true, 0.18);
    EXPECT_EQ(content->frame(), effect->bounds());
    EXPECT_EQ(content->frame(), Rect(0, 0, 300, 80));
}

TEST_F(OverlayPanelTest, FadesEndAtExactlyOneOrAtZeroOrderedOut) {
    auto panel = OverlayPanel<Content>::create(std::make_shared<Content>(), platform::WindowLevel::status, true, false);
    panel->setVisible(true, 0.18);
    EXPECT_TRUE(panel->isVisible()) << "ordered in at once";
    // Half of the 0.18 s fade, so the alpha has to lie strictly between its ends.
    world.advance(0.09);
    EXPECT_GT(panel->alphaValue(), 0);
    EXPECT_LT(panel->alphaValue(), 1);
    panel->setVisible(true, 0.18);  // a second show starts no second fade
    // 0.19 s after the first show, the original fade is complete. A fade restarted at 0.09 s would
    // be just past its middle.
    world.advance(0.1);
    EXPECT_EQ(panel->alphaValue(), 1);

    panel->setVisible(false, 0.18);
    world.advance(0.1);
    EXPECT_TRUE(panel->isVisible()) << "on screen while it fades";
    world.advance(0.1);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->alphaValue(), 0);
}

TEST_F(OverlayPanelTest, AShowDuringAHideLeavesThePanelInAtFullAlpha) {
    auto panel = OverlayPanel<Content>::create(std::make_shared<Content>(), platform::WindowLevel::status, true, false);
    panel->setVisible(true, 0);
    world.runUntilIdle();
    panel->setVisible(false, 0.18);
    world.advance(0.09);
    // The hide is half done at this point. Its completion must not order the panel out once the
    // newer show has taken over.
    panel->setVisible(true, 0.18);
    world.advance(0.5);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->targetVisible());
    EXPECT_EQ(panel->alphaValue(), 1);
}

TEST_F(OverlayPanelTest, APanelDroppedDuringItsFadeIsLeftAlone) {
    auto panel = OverlayPanel<Content>::create(std::make_shared<Content>(), platform::WindowLevel::status, true, false);
    // Read before the panel is released, as the number is the one thing left to look it up by.
    const auto number = panel->windowNumber();
    panel->setVisible(true, 0);
    world.runUntilIdle();
    panel->setVisible(false, 0.18);
    // Drops the last reference while the fade runs, so the running animation must not keep the
    // panel alive or touch it afterwards.
    panel.reset();
    world.advance(0.5);  // the completion finds nothing to order out
    EXPECT_FALSE(platform::Window::withNumber(number));
    // The window is gone from the simulated desktop too, not just from the program's own lookup.
    EXPECT_FALSE(desktop.ownWindow(number));
}

}  // namespace
}  // namespace sliverine
