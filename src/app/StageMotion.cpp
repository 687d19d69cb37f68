/*
 * Moves each card with four springs, for x, y, width and height, integrated in small steps, while
 * the focus fade is computed directly from the time since it began. The times given to the methods
 * must come from one clock, in seconds. New targets or a new focus only set the motion up; the
 * caller goes on calling advance until it answers false.
 */
#include "app/StageMotion.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sliverine {

namespace {

// At a response of 0.35 s the spring turns about 18 radians per second, so one step covers about
// 0.037 radian, small enough to stay stable.
constexpr double kSubStep = 1.0 / 480.0;

// One spring advanced by `elapsed` seconds; answers whether it still moves.
bool step(Spring& s, double elapsed) {
    if (s.isAtRest()) return false;
    // The response is the period of the undamped spring at unit mass: 0.35 s gives a stiffness of
    // about 322 and a damping of about 30.9.
    const double stiffness = std::pow(2 * std::numbers::pi / StageMotion::response, 2);
    const double damping = 2 * StageMotion::dampingFraction * std::sqrt(stiffness);
    for (double remaining = elapsed; remaining > 0;) {
        const double h = std::min(kSubStep, remaining);
        // The velocity is updated first and the position then uses the new one, which keeps this
        // simple integration steady.
        s.velocity += (-stiffness * (s.value - s.target) - damping * s.velocity) * h;
        s.value += s.velocity * h;
        remaining -= h;
    }
    // At rest within a hundredth of a point: the card is drawn where the practice puts it.
    if (std::abs(s.value - s.target) < 0.01 && std::abs(s.velocity) < 0.1) {
        s.value = s.target;
        s.velocity = 0;
        return false;
    }
    return true;
}

}  // namespace

void StageMotion::setFrames(const std::map<WindowID, platform::Rect>& frames, double now) {
    // Time up to now belongs to the old targets, so it must be integrated before they change.
    advance(now);
    std::map<WindowID, Card> next;
    for (const auto& [id, r] : frames) {
        Card card;
        const auto it = cards_.find(id);
        if (hasFrames_ && it != cards_.end()) card = it->second;
        for (auto [spring, target] : {std::pair{&card.x, r.minX()}, {&card.y, r.minY()}, {&card.width, r.width()}, {&card.height, r.height()}}) {
            spring->target = target;
            // A new card starts at its place; a known one keeps its value and velocity, so a
            // change in mid-flight stays smooth. Cards missing from the new frames are dropped.
            if (!hasFrames_ || it == cards_.end()) spring->jump(target);
        }
        next[id] = card;
    }
    cards_ = std::move(next);
    hasFrames_ = true;
}

void StageMotion::setFocus(std::optional<WindowID> focus, double now) {
    if (hasFocus_ && focus == focused_) return;
    previous_ = hasFocus_ ? focused_ : std::nullopt;
    focused_ = focus;
    focusStart_ = now;
    focusShare_ = hasFocus_ ? 0 : 1;
    hasFocus_ = true;
}

bool StageMotion::advance(double now) {
    // Long pauses count as settled time, without integrating every moment of them.
    const double elapsed = std::clamp(now - framesTime_, 0.0, 2.0);
    framesTime_ = now;
    bool moving = false;
    for (auto& [id, card] : cards_) {
        // step stands before the "or" so that it runs for each spring, even once one is known to
        // move.
        for (Spring* s : {&card.x, &card.y, &card.width, &card.height}) moving = step(*s, elapsed) || moving;
    }
    if (focusShare_ < 1) {
        const double t = std::clamp((now - focusStart_) / focusDuration, 0.0, 1.0);
        // Halfway through, at 0.075 s, the share is 1 - 0.5 * 0.5 = 0.75.
        focusShare_ = 1 - (1 - t) * (1 - t);  // ease-out
        moving = moving || focusShare_ < 1;
    }
    return moving;
}

std::map<WindowID, platform::Rect> StageMotion::frames() const {
    std::map<WindowID, platform::Rect> out;
    for (const auto& [id, c] : cards_) out[id] = platform::Rect(c.x.value, c.y.value, c.width.value, c.height.value);
    return out;
}

}  // namespace sliverine
