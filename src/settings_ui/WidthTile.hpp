#pragma once
// One width of the preset-width grid: a tile with a miniature of the width, its short label and
// whether it is the user's own, that selects or deselects the width for cycling when clicked.

#include <functional>
#include <string>

#include "platform/forms/Node.hpp"
#include "platform/graphics/GraphicsContext.hpp"

namespace sliverine {

/// "Full", a fraction glyph ("⅓") or the percent text.
std::string shortWidthLabel(double width);

/// A miniature screen with a bar as wide as the width: the outline fills `frame`, the bar is
/// inset 3 points and at least 3 points wide.
struct WidthIcon {
    double fraction = 0;
    bool isOn = false;

    void draw(platform::GraphicsContext& g, const platform::Rect& frame) const;
};

struct WidthTile {
    double value = 0;
    /// The width is one of the presets the width commands cycle through.
    bool isOn = false;
    /// The width is one of the user's own.
    bool isCustom = false;
    std::function<void()> action;
    /// Context-menu items (the custom widths' "Edit…" and "Delete").
    std::vector<platform::forms::Node> menu;

    /// Draws the tile's background, border, icon, labels and check mark into its rectangle.
    void draw(platform::GraphicsContext& g, const platform::Rect& frame) const;
    platform::forms::Node view() const;
};

}  // namespace sliverine
