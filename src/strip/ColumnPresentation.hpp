#pragma once

#include <array>
#include <string_view>

#include "strip/RawEnum.hpp"

namespace sliverine {

/// How a column shows its windows: all of them one above the other, or only the active one
/// under a tab bar.
enum class ColumnPresentation { stack, tabbed };

template <>
struct RawTexts<ColumnPresentation> {
    static constexpr std::array<std::string_view, 2> values{"stack", "tabbed"};
};

}  // namespace sliverine
