#pragma once
// The window-manager tests name windows by letters, as the strip notation does: window a is 1,
// b is 2, and so on.

#include "strip/WindowID.hpp"

namespace sliverine::test {

inline constexpr WindowID a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;

}  // namespace sliverine::test
