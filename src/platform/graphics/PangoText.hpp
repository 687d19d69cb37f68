#pragma once
// Text layout with pango, shared by measurement and the cairo backend. Internal to the graphics
// module: only its sources include this header.

#include <pango/pangocairo.h>

#include <optional>

#include "platform/graphics/AttributedString.hpp"

namespace platform::pangotext {

/// The font family that stands for the system font of a design.
const char* familyFor(FontDesign design);

/// A layout of the text for the given box width (wrapping or truncating as the paragraph says)
/// and, when given, box height (truncation to the lines that fit). `defaultColor` colours runs
/// without their own colour. The caller owns the layout (g_object_unref).
PangoLayout* makeLayout(PangoContext* context, const AttributedString& text, std::optional<double> width,
                        std::optional<double> height, Color defaultColor);

/// The measuring context of the calling thread (same font options as the drawing backend).
PangoContext* measuringContext();

/// Font options every layout uses: no hinting of outlines or metrics, so sizes do not depend on
/// the scale an image is rendered at.
void applyFontOptions(PangoContext* context);

}  // namespace platform::pangotext
