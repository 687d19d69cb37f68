#pragma once

#include <array>
#include <string_view>

#include "strip/RawEnum.hpp"

namespace sliverine {

/// One strip across all managed displays, or one strip per display.
enum class DisplayStripLayout { single, perDisplay };

template <>
struct RawTexts<DisplayStripLayout> {
    static constexpr std::array<std::string_view, 2> values{"single", "perDisplay"};
};

}  // namespace sliverine
