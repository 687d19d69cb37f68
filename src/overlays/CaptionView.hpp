#pragma once
// The caption under the minimap: the title and application of the window under the pointer.

#include <optional>
#include <string>

#include "platform/appkit/View.hpp"
#include "platform/graphics/AttributedString.hpp"

namespace sliverine {

/// The text of one caption weight: the 12-point system font, white at 0.95 (semibold) or 0.8
/// (any other weight), centred and truncated at its tail.
platform::AttributedString captionText(std::string text, platform::FontWeight weight);

/// A window's caption: "App  —  Title" when the title does not already name the application
/// (compared without regard to case), else the title or the application name alone in
/// semibold; none when both are empty.
std::optional<platform::AttributedString> windowCaptionText(const std::string& title, const std::string& appName);

class CaptionView : public platform::View {
public:
    using platform::View::View;

    std::optional<platform::AttributedString> text;

    void draw(platform::GraphicsContext& g, const platform::Rect& dirty) override;
};

}  // namespace sliverine
