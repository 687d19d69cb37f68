// The panel on what the real windows need.

#include "app/TutorialView.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/ax/AXElement.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/services/SettingsPanes.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::localized;

namespace {

// Lays out one row: a symbol in a fixed width of 18, so that the texts of both rows start at the
// same place, then the title above its button. The symbol is hidden from accessibility because the
// title already says the state in words.
forms::Node readinessRow(forms::Node symbol, std::string title, forms::Node button) {
    return forms::hstack({std::move(symbol).sized(18, std::nullopt).hiddenFromAccessibility(),
                          forms::vstack({forms::text(std::move(title)).withStyle(platform::TextStyle::callout), std::move(button)}, 4,
                                        forms::Alignment::leading)
                              .fillWidth()},
                         8, forms::Alignment::top);
}

}  // namespace

void ReadinessPanel::grantAccess() {
    platform::ValueDictionary options;
    // With this option the trust call may show the system's own prompt; without it the call would
    // only answer the current state.
    options.emplace(std::string(platform::kAXTrustedCheckOptionPrompt), platform::Value(true));
    platform::axIsProcessTrustedWithOptions(options);
    platform::Workspace::openURL(platform::settingsPaneURL(platform::SettingsPane::accessibility).text);
}

forms::Node ReadinessPanel::body() const {
    // Both states use the same row layout; once the permission is granted an empty node takes the
    // place of the button.
    forms::Node access = accessibilityGranted
                             ? readinessRow(forms::symbolImage("checkmark.circle.fill", forms::Ink::green(), 15),
                                            localized("Accessibility permission granted"), forms::none())
                             : readinessRow(forms::symbolImage("exclamationmark.circle.fill", forms::Ink::orange(), 15),
                                            localized("Accessibility permission needed"),
                                            forms::button(localized("Grant Access…"), [] { grantAccess(); }).small());
    // The closure gets its own copy of the callback, so the button does not depend on this panel
    // still existing when it is pressed.
    auto show = showSetupSettings;
    // This row has no state of its own: the symbol stays neutral and the button is offered
    // whatever the settings are.
    forms::Node setup = readinessRow(forms::symbolImage("checklist", forms::Ink::secondary(), 15), localized("Recommended macOS settings"),
                                     forms::button(localized("Review Mac Setup…"), [show] {
                                         if (show) show();
                                     }).small());
    return forms::vstack({forms::text(localized("For your real windows")).withStyle(platform::TextStyle::headline),
                          forms::text(localized("The practice works without these."))
                              .withStyle(platform::TextStyle::caption)
                              .withInk(forms::Ink::secondary()),
                          std::move(access), std::move(setup)},
                         10, forms::Alignment::leading)
        .fillWidth()
        .padded(14)
        .behind([](platform::GraphicsContext& g, const platform::Rect& r) {
            // The ink is resolved while drawing, from the look of the context drawn into, rather
            // than fixed when the body is built.
            g.fill(platform::Path::roundedRect(r, 10), forms::Ink::primary().withOpacity(0.04).resolve(g.look()));
        });
}

}  // namespace sliverine
