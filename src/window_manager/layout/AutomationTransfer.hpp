#pragma once
// What a move-to-display command did, for automation to confirm: the window it moved and the
// display that window now belongs to.

#include <cstdint>
#include <string>

namespace sliverine {

struct AutomationTransfer {
    std::uint32_t window = 0;
    /// The target display's id.
    std::string display;

    friend bool operator==(const AutomationTransfer&, const AutomationTransfer&) = default;
};

}  // namespace sliverine
