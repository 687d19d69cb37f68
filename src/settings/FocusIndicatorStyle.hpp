#pragma once

#include <array>
#include <string_view>

#include "strip/RawEnum.hpp"

namespace sliverine {

/// The shape of the focus indicator: a line just outside the focused window, or a soft glow around it.
enum class FocusIndicatorStyle { outline, halo };

template <>
struct RawTexts<FocusIndicatorStyle> {
    static constexpr std::array<std::string_view, 2> values{"outline", "halo"};
};

}  // namespace sliverine
