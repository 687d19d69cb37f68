#include "window_manager/layout/SpringStep.hpp"

#include <algorithm>
#include <cmath>

namespace sliverine {

bool stepSpring(Spring& spring, double elapsed, double stiffness, bool animations) {
    if (!animations) {
        spring.value = spring.target;
        spring.velocity = 0;
        return false;
    }
    if (spring.value == spring.target && spring.velocity == 0 && std::isfinite(spring.target) && std::isfinite(stiffness)) {
        // At rest on its target: the steps below would change nothing. Every column has a spring,
        // and almost all of them rest on every tick.
        spring.value = spring.target;
        spring.velocity = 0;
        return false;
    }
    const double damping = 1.84 * std::sqrt(stiffness);
    for (double remaining = elapsed; remaining > 0;) {
        const double h = std::min(kSpringSubStep, remaining);
        const double acceleration = -stiffness * (spring.value - spring.target) - damping * spring.velocity;
        spring.velocity += acceleration * h;
        remaining -= h;
        spring.value += spring.velocity * h;
    }
    if (springSettles(spring.value - spring.target, spring.velocity)) {
        spring.value = spring.target;
        spring.velocity = 0;
        return false;
    }
    return true;
}

}  // namespace sliverine
