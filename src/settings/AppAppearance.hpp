#pragma once

#include <array>
#include <string_view>

#include "strip/RawEnum.hpp"

namespace sliverine {

/// The appearance of the program's own windows: follow the system, always light, always dark.
enum class AppAppearance { system, light, dark };

template <>
struct RawTexts<AppAppearance> {
    static constexpr std::array<std::string_view, 3> values{"system", "light", "dark"};
};

}  // namespace sliverine
