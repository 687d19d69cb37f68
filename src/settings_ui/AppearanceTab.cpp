#include "settings_ui/AppearanceTab.hpp"

#include "platform/foundation/Localization.hpp"
#include "settings/InterfaceLanguage.hpp"
#include "settings_ui/FocusIndicatorPreview.hpp"
#include "settings_ui/IndicatorColorPicker.hpp"
#include "platform/foundation/Locale.hpp"
#include "settings_ui/SharedControls.hpp"
#include "settings_ui/ValueTexts.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::localized;

std::string languageDisplayName(std::string_view code) {
    return platform::languageNameInItself(code).value_or(std::string(code));
}

std::string AppearanceTab::minimapFooterText() const {
    std::string text = localized(
        "The minimap appears above the Dock while you swipe, scroll or navigate with shortcuts (not when an app comes "
        "forward from the Dock or ⌘-Tab): one block per window with its app's icon, the focused one in the indicator "
        "color, and a frame for what's on screen. Point at a block to see its window's name; click it to jump there, or "
        "drag it to reorder. Edge arrows show up at the same time or when you push the pointer against the side of the "
        "screen.");
    const auto& bindings = settings_.bindings.get();
    if (auto it = bindings.find(Action::showMinimap); it != bindings.end() && !it->second.empty()) {
        text += " ";
        text += localized("Press ");
        text += it->second.front().displayText();
        text += localized(" to show the minimap any time, even with the option above off. It stays while you hold the "
                          "modifier keys or use it with the pointer.");
    }
    return text;
}

forms::Node AppearanceTab::windowsSection() {
    return forms::section({forms::picker<AppAppearance>(localized("Appearance"), bind(settings_.appearance),
                                                        {{localized("System"), AppAppearance::system},
                                                         {localized("Light"), AppAppearance::light},
                                                         {localized("Dark"), AppAppearance::dark}},
                                                        forms::PickerStyle::segmented)})
        .withHeader(localized("Sliverine windows"))
        .withFooter(localized("Applies to Settings, the tutorial and the edge arrows right away. Other apps keep their own "
                              "appearance."));
}

forms::Node AppearanceTab::focusIndicatorSection() {
    const bool on = settings_.showFocusBorder;
    FocusIndicatorPreview preview{settings_.focusIndicatorStyle, settings_.indicatorColor, settings_.focusBorderWidth, on};
    return forms::section(
               {
                   forms::toggle(localized("Show a focus indicator"), bind(settings_.showFocusBorder)),
                   forms::picker<FocusIndicatorStyle>(localized("Style"), bind(settings_.focusIndicatorStyle),
                                                      {{localized("Outline"), FocusIndicatorStyle::outline},
                                                       {localized("Soft halo"), FocusIndicatorStyle::halo}},
                                                      forms::PickerStyle::segmented)
                       .disabledIf(!on),
                   forms::labeledRow(localized("Color"), indicatorColorPicker(bind(settings_.indicatorColor))),
                   valueSliderRow(localized("Thickness"), bind(settings_.focusBorderWidth), 1, 8, 1,
                                                                         pointsValueText(settings_.focusBorderWidth))
                       .disabledIf(!on),
                   preview.view(),
               })
        .withHeader(localized("Focus indicator"))
        .withFooter(localized("The outline is drawn just outside the focused window; the halo glows softly around it. "
                              "Thickness sets the outline's width or how far the halo spreads. The color also marks the "
                              "focused window in the minimap."));
}

forms::Node AppearanceTab::indicatorsSection() {
    const bool dimming = settings_.dimInactive;
    return forms::section({
                              forms::toggle(localized("Show the strip minimap while scrolling"), bind(settings_.showMinimap))
                                  .disabledIf(settings_.wideloomDock.get().enabled),
                              forms::toggle(localized("Show arrows at the screen edges"), bind(settings_.showEdgeArrows)),
                              forms::toggle(localized("Dim windows behind the focused one"), bind(settings_.dimInactive)),
                              valueSliderRow(localized("Dimming"), bind(settings_.dimAmount), 0.1, 0.8, 0.05,
                                                                                  percentValueText(settings_.dimAmount))
                                  .disabledIf(!dimming),
                          })
        .withHeader(localized("Indicators"))
        .withFooter(minimapFooterText());
}

forms::Node AppearanceTab::languageSection() {
    using Code = std::optional<std::string>;
    std::vector<forms::Choice<Code>> choices;
    choices.emplace_back(localized("Same as macOS"), std::nullopt);
    choices.push_back(forms::Choice<Code>::separator());
    for (auto code : kInterfaceLanguages) choices.emplace_back(languageDisplayName(code), std::string(code));

    std::vector<forms::Node> rows;
    rows.push_back(forms::picker<Code>(localized("Language"), bind(settings_.language), std::move(choices)));
    if (settings_.language.get() != launchLanguage()) {
        std::weak_ptr<AppearanceTab> weak = weak_from_this();
        rows.push_back(forms::hstack({forms::text(localized("Restart Sliverine to use the new language.")),
                                      forms::spacer(),
                                      forms::button(localized("Restart Now"), [weak] {
                                          if (auto self = weak.lock()) self->services_.relaunchApp();
                                      })}));
    }
    return forms::section(std::move(rows))
        .withHeader(localized("Language"))
        .withFooter(localized("By default Sliverine follows your macOS language. Text that isn't translated yet appears in "
                              "English."));
}

forms::Node AppearanceTab::body() {
    return forms::form({windowsSection(), focusIndicatorSection(), indicatorsSection(), languageSection()});
}

}  // namespace sliverine
