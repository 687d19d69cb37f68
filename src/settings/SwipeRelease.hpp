#pragma once

#include <array>
#include <string_view>

#include "strip/RawEnum.hpp"

namespace sliverine {

/// What the strip does when a swipe ends: move on by the swipe's momentum and settle on a column, or stay where it was released.
enum class SwipeRelease { snap, free };

template <>
struct RawTexts<SwipeRelease> {
    static constexpr std::array<std::string_view, 2> values{"snap", "free"};
};

}  // namespace sliverine
