#pragma once

#include <array>
#include <string_view>

#include "strip/RawEnum.hpp"

namespace sliverine {

/// The screen edge a column is pinned to.
enum class EdgeSide { left, right };

template <>
struct RawTexts<EdgeSide> {
    static constexpr std::array<std::string_view, 2> values{"left", "right"};
};

}  // namespace sliverine
