#pragma once
// The outcome of a command run on behalf of automation: its code crosses process boundaries (the
// command port's one-byte reply, the command-line client's exit status). Codes 1 and 4 are not
// assigned.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

/// The code of a result: the reply byte and the exit status.
constexpr std::int32_t code(AutomationResult result) { return static_cast<std::int32_t>(result); }

/// The result with this code; none for 1, 4, negative numbers and numbers above 11.
std::optional<AutomationResult> resultFromCode(std::int32_t code);

/// The person-facing text of a result in English: the key its translations are found by.
std::string_view messageText(AutomationResult result);
/// The person-facing text of a result, in the current language.
std::string message(AutomationResult result);

}  // namespace sliverine
