// A row of the step list and the shortcut chips it shows.

#include "app/TutorialView.hpp"
#include "platform/foundation/Localization.hpp"
#include "settings/AppSettings.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::GraphicsContext;
using platform::Path;
using platform::Rect;

// Gathers the combos in the order of `actions`, at most two per action, so three actions give at
// most six chips. An action without bindings adds nothing.
forms::Node ShortcutChips::body() const {
    std::vector<KeyCombo> combos;
    const auto& bindings = settings.bindings.get();
    for (Action action : actions) {
        const auto it = bindings.find(action);
        if (it == bindings.end()) continue;
        for (std::size_t i = 0; i < it->second.size() && i < 2; ++i) combos.push_back(it->second[i]);
    }
    // Reached when no action has an entry and also when the entries found are empty lists. The row
    // then shows a pointer to the settings instead of a blank line.
    if (combos.empty()) {
        return forms::hstack({forms::text(platform::localized("No shortcut set. Add one in Settings › Shortcuts."))
                                  .withStyle(platform::TextStyle::caption)
                                  .withInk(forms::Ink::orange())},
                             4);
    }
    std::vector<forms::Node> chips;
    for (const auto& combo : combos) {
        const platform::Font font = platform::Font::of(platform::TextStyle::caption)
                                        .withDesign(platform::FontDesign::rounded)
                                        .withMonospacedDigits()
                                        .withWeight(platform::FontWeight::medium);
        chips.push_back(forms::text(combo.displayText())
                            .withFont(font)
                            .lines(1)
                            .padded(forms::EdgeInsets::symmetric(6, 2))
                            .behind([](GraphicsContext& g, const Rect& r) {
                                // The look is read while drawing, so the translucent inks resolve
                                // for the appearance being drawn in.
                                const auto& look = g.look();
                                g.fill(Path::roundedRect(r, 5), forms::Ink::primary().withOpacity(0.08).resolve(look));
                                // A one-point stroke spreads half a point to each side of its
                                // path. Insetting by 0.5 and using radius 4.5 puts its outer edge
                                // on the fill's edge, with radius 5.
                                g.stroke(Path::roundedRect(r.insetBy(0.5, 0.5), 4.5), forms::Ink::primary().withOpacity(0.15).resolve(look),
                                         platform::StrokeStyle::ofWidth(1));
                            }));
    }
    return forms::hstack(std::move(chips), 4);
}

// Done is tested before next, so a finished step shows the checkmark whatever `isNext` says. The
// symbol is hidden from accessibility because the row's value below speaks the same state.
forms::Node StepRow::body() const {
    forms::Node symbol = (isDone   ? forms::symbolImage("checkmark.circle.fill", forms::Ink::green(), 20)
                          : isNext ? forms::symbolImage("circle.dotted", forms::Ink::accent(), 20)
                                   : forms::symbolImage("circle", forms::Ink::secondary(), 20))
                             .sized(22, std::nullopt)
                             .hiddenFromAccessibility();
    // The chips are built here from a temporary `ShortcutChips`; the resulting node keeps no
    // reference to it, since the drawing closure captures nothing.
    forms::Node texts = forms::vstack({forms::text(title(step))
                                           .withStyle(platform::TextStyle::body)
                                           .weight(isNext ? platform::FontWeight::semibold : platform::FontWeight::medium),
                                       forms::text(hint(step)).withStyle(platform::TextStyle::callout).withInk(forms::Ink::secondary()),
                                       ShortcutChips{shortcutActions(step), settings}.body()},
                                      4, forms::Alignment::leading);
    // The identifier uses the step's raw text, as in "step-fullWidth", so it stays the same in
    // every language, unlike the label.
    return forms::hstack({std::move(symbol), std::move(texts).fillWidth()}, 10, forms::Alignment::top)
        .labelled(title(step))
        .valued(platform::localized(isDone ? "Done" : "Not done yet"))
        .withID(std::string("step-") + std::string(rawValue(step)));
}

}  // namespace sliverine
