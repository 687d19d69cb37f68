#pragma once
// One item of the recommended-settings checklist. The checklist is built by the application
// shell; the settings window only shows it, so the record is declared here on its own.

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
