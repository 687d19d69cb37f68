#pragma once
// The focus indicator around the focused window: an outline 1 point outside the window's frame,
// or a soft halo that paints nothing inside it. The view is the window's frame grown by
// `margin(style, lineWidth)` on every side.

#include "platform/appkit/View.hpp"
#include "settings/FocusIndicatorStyle.hpp"
#include "settings/IndicatorColor.hpp"

namespace sliverine {

class FocusBorderView : public platform::View {
public:
    using platform::View::View;

    double lineWidth = 4;
    FocusIndicatorStyle style = FocusIndicatorStyle::outline;
    IndicatorColor color = IndicatorColor::accent();
    const double cornerRadius = 14;

    /// How far the view reaches beyond the window's frame on every side: lineWidth + 2 for the
    /// outline, ceil((2 × lineWidth + 4) × 1.6) + 2 for the halo.
    static double margin(FocusIndicatorStyle style, double lineWidth);

    void draw(platform::GraphicsContext& g, const platform::Rect& dirty) override;
};

/// One shade over a dimmed area: black at `amount`.
class DimView : public platform::View {
public:
    using platform::View::View;

    double amount = 0.35;

    void draw(platform::GraphicsContext& g, const platform::Rect& dirty) override;
};

}  // namespace sliverine
