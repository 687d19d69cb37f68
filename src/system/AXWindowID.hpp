#pragma once
// The window-server number of a window element. The platform offers no public call for it; the
// private lookup is resolved by name once per process and may be missing, in which case no window
// has a number (and none can be tracked).

#include <cstdint>
#include <optional>

#include "platform/ax/AXElement.hpp"

namespace sliverine {

/// The window number of an element: present only when the lookup exists, answers success and
/// gives a number other than 0. Any queue.
std::optional<std::uint32_t> axWindowID(const platform::AXElement& element);

}  // namespace sliverine
