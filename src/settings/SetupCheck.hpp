#pragma once
// One item of the recommended-settings checklist. The application builds the checklist and the
// settings window shows it; the record lies below both, beside the settings it speaks of.

#include <optional>
#include <string>

#include "platform/foundation/PropertyList.hpp"

namespace sliverine {

struct SetupCheck {
    /// Only `warning` counts as a check to fix.
    enum class State { ok, warning, info };

    std::string id;
    std::string title;
    std::string detail;
    State state = State::ok;
    /// The caption of the button that opens the place to fix it.
    std::optional<std::string> fixTitle;
    /// The System Settings location that button opens.
    std::optional<platform::Url> fixURL;

    friend bool operator==(const SetupCheck&, const SetupCheck&) = default;
};

}  // namespace sliverine
