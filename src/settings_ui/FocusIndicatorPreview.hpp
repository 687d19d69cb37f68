#pragma once
// A small picture of the focus indicator around a sample window.

#include "platform/forms/Node.hpp"
#include "platform/graphics/GraphicsContext.hpp"
#include "settings/FocusIndicatorStyle.hpp"
#include "settings/IndicatorColor.hpp"

namespace sliverine {

struct FocusIndicatorPreview {
    /// The preview's height; it is as wide as its row.
    static constexpr double height = 110;
    /// The sample window's size.
    static constexpr platform::Size cardSize{180, 70};

    FocusIndicatorStyle style = FocusIndicatorStyle::outline;
    IndicatorColor color = IndicatorColor::accent();
    double lineWidth = 4;
    bool isOn = true;

    void draw(platform::GraphicsContext& g, const platform::Rect& bounds) const;
    platform::forms::Node view() const;
};

}  // namespace sliverine
