#pragma once
// One animated value: the strip's scroll offset or a column's horizontal offset. The animation
// step advances it; the model only sets targets or jumps.

namespace sliverine {

struct Spring {
    double value = 0;
    double target = 0;
    /// Points per second.
    double velocity = 0;

    friend bool operator==(const Spring&, const Spring&) = default;

    bool isAtRest() const { return value == target && velocity == 0; }
    /// Moves to `to` without animation.
    void jump(double to) {
        value = to;
        target = to;
        velocity = 0;
    }
};

}  // namespace sliverine
