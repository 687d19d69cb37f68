/*
 * Decides which actions automation may name, with `isInternalCommand` as the one test behind both
 * parsing and listing, so the two agree.
 */
#include "automation/CommandNames.hpp"

#include "platform/foundation/Process.hpp"

namespace sliverine {

namespace {
constexpr std::size_t kLongestName = 64;
}  // namespace

bool isInternalCommand(Action action) {
    switch (action) {
        case Action::toggleFloat:
        case Action::retile:
        case Action::togglePause:
        case Action::toggleCarousel:
        case Action::showMinimap:
            return true;
        // An action added to the enum becomes public unless it is named above.
        default:
            return false;
    }
}

std::optional<Action> parseCommandName(std::string_view name) {
    // The length is checked before the lookup, so an overlong name is never compared.
    if (name.size() > kLongestName) return std::nullopt;
    const auto action = fromRaw<Action>(name);
    if (!action || isInternalCommand(*action)) return std::nullopt;
    return action;
}

std::vector<Action> listCommands() {
    std::vector<Action> commands;
    for (const Action action : allCases<Action>())
        if (!isInternalCommand(action)) commands.push_back(action);
    return commands;
}

const platform::Log& automationLog() {
    // Built on the first call and shared by later ones.
    static const platform::Log log(platform::bundleIdentifier(), "automation");
    return log;
}

std::string automationPortName() {
    return platform::bundleIdentifier() + ".automation.v1." + std::to_string(platform::realUserID());
}

}  // namespace sliverine
