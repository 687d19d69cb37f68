/*
 * Sets up a transparent panel around one content view and fades it through its alpha. `install`
 * leaves it at alpha 0, and `setVisible` then records the wanted state, orders the panel in before
 * fading in, and orders it out only when a fade out has ended. Since showing brings the panel to
 * the front, a caller that wants it next to a certain window must order it after that call.
 */
#include "overlays/OverlayPanel.hpp"

#include "platform/appkit/VisualEffectView.hpp"

namespace sliverine {

OverlayPanelBase::OverlayPanelBase() : platform::Panel(platform::Rect(0, 0, 10, 10), platform::StyleMask::nonactivatingPanel) {}

void OverlayPanelBase::install(platform::ViewRef content, std::int32_t level, bool ignoresMouseEvents, bool hud) {
    setLevel(level);
    setOpaque(false);
    setBackgroundColor(platform::Color::clear());
    setHasShadow(hud);
    setIgnoresMouseEvents(ignoresMouseEvents);
    isReleasedWhenClosed = false;
    hidesOnDeactivate = false;
    becomesKeyOnlyIfNeeded = true;
    animationBehavior = platform::WindowAnimationBehavior::none;
    setCollectionBehavior(kCollectionBehavior);
    setAlphaValue(0);
    // Copied before `content` is moved into the panel or the effect view; `setVisible` later
    // resizes it through this reference.
    hosted_ = content;
    if (hud) {
        auto effect = std::make_shared<platform::VisualEffectView>();
        effect->material = platform::VisualEffectView::Material::hudWindow;
        effect->blendingMode = platform::VisualEffectView::BlendingMode::behindWindow;
        effect->state = platform::VisualEffectView::State::active;
        effect->cornerRadius = kHudCornerRadius;
        effect->masksToBounds = true;
        setContentView(effect);
        content->setAutoresizingMask(platform::View::widthSizable | platform::View::heightSizable);
        content->setFrame(effect->bounds());
        effect->addSubview(std::move(content));
    } else {
        setContentView(std::move(content));
    }
}

void OverlayPanelBase::setVisible(bool visible, double duration) {
    if (visible == targetVisible_) return;
    targetVisible_ = visible;
    if (visible) {
        orderFrontRegardless();
        if (auto effect = std::dynamic_pointer_cast<platform::VisualEffectView>(contentView())) {
            hosted_->setFrame(effect->bounds());
        }
    }
    // Needs the panel to be held by a `shared_ptr`, as `create` does.
    auto self = std::static_pointer_cast<OverlayPanelBase>(shared_from_this());
    std::weak_ptr<OverlayPanelBase> weak = self;
    platform::runAnimationGroup(
        duration, [&](platform::AnimationGroup& group) { group.animateAlpha(self, visible ? 1 : 0); },
        [weak] {
            // The state is checked when the fade ends, not when it began: a panel hidden and shown
            // again 0.1 seconds into a 0.18 second fade stays in.
            auto panel = weak.lock();
            if (panel && !panel->targetVisible_) panel->orderOut();
        });
}

}  // namespace sliverine
