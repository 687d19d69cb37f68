#pragma once

#include <array>
#include <string_view>

#include "strip/RawEnum.hpp"

namespace sliverine {

/// Progress of the first-run tutorial: to be shown, finished, skipped, or not offered (users who had used the program before).
enum class TutorialState { pending, completed, skipped, notOffered };

template <>
struct RawTexts<TutorialState> {
    static constexpr std::array<std::string_view, 4> values{"pending", "completed", "skipped", "notOffered"};
};

}  // namespace sliverine
