#pragma once
// The arrow at one screen edge of the strip, shown when columns lie beyond it: a disc with a
// chevron pointing off the screen. It reports the pointer's entry and exit and its clicks, and
// takes the first click while the program is inactive.

#include <functional>
#include <memory>

#include "platform/appkit/View.hpp"
#include "strip/EdgeSide.hpp"

namespace sliverine {

class EdgeArrowView : public platform::View {
    struct Key {};

public:
    static constexpr double kSide = 40;

    /// A 40 × 40 arrow at the origin that tracks the pointer over its visible rectangle.
    static std::shared_ptr<EdgeArrowView> create(EdgeSide side);
    EdgeArrowView(Key, EdgeSide side);

    const EdgeSide side;
    std::function<void()> onClick;
    std::function<void(bool hovered)> onHoverChange;
    bool isHovered() const { return hovered_; }
    void setHovered(bool hovered);

    bool acceptsFirstMouse(const platform::UIEvent&) override { return true; }
    void mouseEntered(const platform::UIEvent&) override { setHovered(true); }
    void mouseExited(const platform::UIEvent&) override { setHovered(false); }
    void mouseDown(const platform::UIEvent&) override;
    void draw(platform::GraphicsContext& g, const platform::Rect& dirty) override;

private:
    bool hovered_ = false;
};

}  // namespace sliverine
