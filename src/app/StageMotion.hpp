#pragma once
// The motion of the practice cards: each card's frame follows its practice frame on a spring
// (response 0.35 s, damping fraction 0.86), and a change of focus fades over 0.15 s with an
// ease-out curve. The practice itself jumps; only what the stage draws moves. Main queue.

#include <map>
#include <optional>

#include "platform/geometry/Geometry.hpp"
#include "strip/Spring.hpp"
#include "strip/WindowID.hpp"

namespace sliverine {

class StageMotion {
public:
    static constexpr double response = 0.35;
    static constexpr double dampingFraction = 0.86;
    static constexpr double focusDuration = 0.15;

    /// New practice frames at `now`; the first ones are taken as they are.
    void setFrames(const std::map<WindowID, platform::Rect>& frames, double now);
    /// A new focused window at `now`; the first one is taken as it is.
    void setFocus(std::optional<WindowID> focus, double now);
    /// Advances to `now`; answers whether anything still moves.
    bool advance(double now);

    /// The frames to draw now.
    std::map<WindowID, platform::Rect> frames() const;
    std::optional<WindowID> focused() const { return focused_; }
    /// The window the focus is leaving, while it fades.
    std::optional<WindowID> previous() const { return focusShare_ < 1 ? previous_ : std::nullopt; }
    /// How far the focus has come, eased: 0 at the change, 1 when it is done.
    double focusShare() const { return focusShare_; }

private:
    struct Card {
        Spring x, y, width, height;
    };
    std::map<WindowID, Card> cards_;
    double framesTime_ = 0;
    bool hasFrames_ = false;
    std::optional<WindowID> focused_;
    std::optional<WindowID> previous_;
    double focusStart_ = 0;
    double focusShare_ = 1;
    bool hasFocus_ = false;
};

}  // namespace sliverine
