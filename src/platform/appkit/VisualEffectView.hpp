#pragma once
// A view that draws a system material behind its subviews (the translucent dark background of
// heads-up panels), with rounded corners when asked.

#include "platform/appkit/View.hpp"

namespace platform {

class VisualEffectView : public View {
public:
    enum class Material { titlebar = 3, menu = 5, popover = 6, sidebar = 7, headerView = 10, sheet = 11, windowBackground = 12, hudWindow = 13 };
    enum class BlendingMode { behindWindow, withinWindow };
    enum class State { followsWindowActiveState, active, inactive };

    using View::View;

    Material material = Material::hudWindow;
    BlendingMode blendingMode = BlendingMode::behindWindow;
    State state = State::followsWindowActiveState;
    double cornerRadius = 0;
    bool masksToBounds = false;

    void draw(GraphicsContext& g, const Rect& dirty) override;
};

}  // namespace platform
