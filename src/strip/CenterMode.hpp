#pragma once

#include <array>
#include <string>
#include <string_view>

#include "strip/RawEnum.hpp"

namespace sliverine {

/// When revealing a column centres it: never (scroll just enough), only when it does not fit,
/// or always.
enum class CenterMode { never, onOverflow, always };

template <>
struct RawTexts<CenterMode> {
    static constexpr std::array<std::string_view, 3> values{"never", "onOverflow", "always"};
};

/// The user-visible label of a mode, in the current language.
std::string title(CenterMode mode);

}  // namespace sliverine
