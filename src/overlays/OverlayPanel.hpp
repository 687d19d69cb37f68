#pragma once
// The borderless, non-activating panel that holds each overlay (minimap, caption, arrows, width
// indicator, focus border, shades, tab bars) and the dock's panels. It floats on every Space,
// stays out of window cycling, never activates the program and fades in and out with its alpha.
// Owners place it and decide when it shows; a panel no longer needed is ordered out and dropped,
// never closed.
//
// Main queue only.

#include <cstdint>
#include <memory>

#include "platform/appkit/Window.hpp"

namespace sliverine {

class OverlayPanelBase : public platform::Panel {
public:
    /// The collection behaviour of every overlay panel: on all Spaces, stationary, out of window
    /// cycling, beside full-screen windows.
    static constexpr std::uint32_t kCollectionBehavior =
        platform::CollectionBehavior::canJoinAllSpaces | platform::CollectionBehavior::stationary |
        platform::CollectionBehavior::ignoresCycle | platform::CollectionBehavior::fullScreenAuxiliary;
    /// The corner radius of a heads-up panel's background.
    static constexpr double kHudCornerRadius = 12;

    /// Only the dock's panels set it.
    bool acceptsKeyboardFocus = false;

    bool canBecomeKeyWindow() const override { return acceptsKeyboardFocus; }
    bool canBecomeMainWindow() const override { return false; }

    /// The visibility the owner asked for last; a fade may still run towards it.
    bool targetVisible() const { return targetVisible_; }
    /// Fades the panel in (ordered in first) or out (ordered out once the fade ends, unless it
    /// was shown again meanwhile). Asking for the visibility already asked for does nothing.
    void setVisible(bool visible, double duration);

    /// The view the panel shows: the content itself, inside the effect view on a heads-up panel.
    const platform::ViewRef& hostedView() const { return hosted_; }

protected:
    OverlayPanelBase();
    void install(platform::ViewRef content, std::int32_t level, bool ignoresMouseEvents, bool hud);

private:
    platform::ViewRef hosted_;
    bool targetVisible_ = false;
};

/// An overlay panel typed by its content view.
template <class Content>
class OverlayPanel final : public OverlayPanelBase {
    struct Key {};

public:
    /// A hidden panel (alpha 0, not ordered in) showing `content`; a heads-up panel puts it on the
    /// translucent panel material and casts a shadow.
    static std::shared_ptr<OverlayPanel> create(std::shared_ptr<Content> content, std::int32_t level,
                                                bool ignoresMouseEvents, bool hud) {
        auto panel = std::make_shared<OverlayPanel>(Key{}, content);
        panel->install(std::move(content), level, ignoresMouseEvents, hud);
        return panel;
    }

    OverlayPanel(Key, std::shared_ptr<Content> content) : content_(std::move(content)) {}

    const std::shared_ptr<Content>& content() const { return content_; }

private:
    const std::shared_ptr<Content> content_;
};

}  // namespace sliverine
