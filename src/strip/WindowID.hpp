#pragma once
// Windows are named everywhere in the strip model by the window server's window number.

#include <cstdint>

namespace sliverine {

using WindowID = std::uint32_t;

}  // namespace sliverine
