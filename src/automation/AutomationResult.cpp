/*
 * Turns a numeric code back into a result, and a result into text for a person. The two directions
 * are separate: resultFromCode checks a number from outside, while messageText expects a result
 * that is already valid and message localizes what it returns.
 */
#include "automation/AutomationResult.hpp"

#include "platform/foundation/Localization.hpp"

namespace sliverine {

std::optional<AutomationResult> resultFromCode(std::int32_t code) {
    switch (code) {
        // Only listed codes reach the cast: 3 passes, while 1, 4 or 12 give none, which
        // sendCommand reports as unconfirmed. A new result must be added here too.
        case 0: case 2: case 3: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
            return static_cast<AutomationResult>(code);
        default:
            return std::nullopt;
    }
}

std::string_view messageText(AutomationResult result) {
    // Without a default case, compilers can warn when a result has no text.
    switch (result) {
        case AutomationResult::completed:
            return "Sliverine confirmed the window operation.";
        case AutomationResult::invalidCommand:
            return "Unknown command or invalid arguments. Use sliverine --cli list to see the available commands.";
        case AutomationResult::noChange:
            return "The command made no applicable window change.";
        case AutomationResult::accessibilityRequired:
            return "Sliverine needs Accessibility access to run commands.";
        case AutomationResult::paused:
            return "Sliverine is paused.";
        case AutomationResult::practicing:
            return "Sliverine commands are unavailable during tutorial practice.";
        case AutomationResult::unavailable:
            return "Open Sliverine and wait for it to finish starting.";
        case AutomationResult::busy:
            return "Sliverine is handling another action. Try the command again.";
        case AutomationResult::unconfirmed:
            return "Sliverine could not confirm the window operation.";
        case AutomationResult::linksDisabled:
            return "Commands from sliverine:// links are turned off. Turn them on in Settings › General › Automation.";
    }
    return {};
}

// The English text is the lookup's input, so rewording it above also changes what is looked up.
std::string message(AutomationResult result) { return platform::localized(messageText(result)); }

}  // namespace sliverine
