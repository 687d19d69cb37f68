#pragma once
// The width indicator shown after a width command: a window glyph with a double-headed arrow,
// the column's width as a percentage of the display, the window's size in points and a bar of
// sixteen segments. Drawn for a 208 × 208 panel.

#include <string>

#include "platform/appkit/View.hpp"

namespace sliverine {

class WidthHUDView : public platform::View {
public:
    /// The side of the indicator's square panel.
    static constexpr double kSide = 208;

    using platform::View::View;

    /// The column's width as a fraction of the display's, 0 to 1.
    double proportion = 0.5;
    /// The window's size in points.
    platform::Size windowSize{0, 0};

    /// Takes a new width (clamped to 0 ... 1) and size and tells accessibility of them.
    void update(double proportion, platform::Size windowSize);
    /// "1280 × 800": the window's size in whole points.
    std::string sizeText() const;

    void draw(platform::GraphicsContext& g, const platform::Rect& dirty) override;
};

}  // namespace sliverine
