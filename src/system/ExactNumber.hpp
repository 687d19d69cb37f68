#pragma once
// Numbers that come from outside (the window server, the screens, the private Spaces service)
// become fixed-width integers only when they fit: an integer in range, or a finite double with
// no fraction in range. Anything else is no number.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "platform/foundation/PropertyList.hpp"

namespace sliverine {

template <class Int>
std::optional<Int> exactInteger(const platform::Value& value) {
    constexpr auto lo = std::numeric_limits<Int>::min();
    constexpr auto hi = std::numeric_limits<Int>::max();
    if (auto i = value.integerValue()) {
        if constexpr (std::is_signed_v<Int>) {
            if (*i < static_cast<std::int64_t>(lo) || *i > static_cast<std::int64_t>(hi)) return std::nullopt;
        } else {
            if (*i < 0 || static_cast<std::uint64_t>(*i) > static_cast<std::uint64_t>(hi)) return std::nullopt;
        }
        return static_cast<Int>(*i);
    }
    if (auto d = value.doubleValue()) {
        if (!std::isfinite(*d) || std::trunc(*d) != *d) return std::nullopt;
        // Both bounds are powers of two (less one for the upper), so these doubles are exact.
        if (*d < static_cast<double>(lo) || *d >= static_cast<double>(hi) + 1.0) return std::nullopt;
        return static_cast<Int>(*d);
    }
    return std::nullopt;
}

}  // namespace sliverine
