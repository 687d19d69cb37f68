#pragma once
// The outcome of a command run on behalf of automation: its code crosses process boundaries (the
// command port's one-byte reply, the command-line client's exit status). Codes 1 and 4 are not
// assigned.

#include <cstdint>

namespace sliverine {

enum class AutomationResult : std::int32_t {
    completed = 0,
    invalidCommand = 2,
    noChange = 3,
    accessibilityRequired = 5,
    paused = 6,
    practicing = 7,
    unavailable = 8,
    busy = 9,
    unconfirmed = 10,
    linksDisabled = 11,
};

}  // namespace sliverine
