#pragma once
// A drawn miniature window: traffic-light dots, a title, and a tinted content area with a
// symbol. The focus indicator preview and the tutorial's practice windows draw it.

#include <string>

#include "platform/forms/Node.hpp"
#include "platform/graphics/GraphicsContext.hpp"

namespace sliverine {

struct SampleWindowCard {
    std::string title;
    /// The system symbol in the middle of the content.
    std::string symbol;
    /// 0 to 1.
    double hue = 0;

    /// Draws the card into `frame` of a y-down context, in the context's colour scheme.
    void draw(platform::GraphicsContext& g, const platform::Rect& frame) const;
    /// The card as a view of the given size.
    platform::forms::Node view(platform::Size size) const;
};

}  // namespace sliverine
