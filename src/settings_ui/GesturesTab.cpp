/*
 * Builds the form for trackpad swipes, modifier scrolling and what happens when a swipe ends.
 * body() reads the swipe and carousel switches first and uses them to decide which rows are
 * disabled. The controls hold bindings to the shared AppSettings, so a change goes straight to the
 * setting with no apply step. Navigation is separate: the link under the trackpad section only
 * changes the selected tab.
 */
#include "settings_ui/GesturesTab.hpp"

#include "platform/foundation/Localization.hpp"
#include "settings_ui/SharedControls.hpp"
#include "settings_ui/ValueTexts.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::localized;

void GesturesTab::openMacSetup() { navigation_.tab.set(SettingsTab::setup); }

// The text beside the slider is worked out here from the stored multiplier, while the binding
// carries changes back. The slider runs from 0.5 to 4.0 in steps of 0.1.
forms::Node GesturesTab::speedSlider() {
    return valueSliderRow(localized("Speed"), bind(settings_.swipeSensitivity), 0.5, 4.0, 0.1,
                          multiplierValueText(settings_.swipeSensitivity));
}

forms::Node GesturesTab::body() {
    // Both switches are copied as plain values, so the disabled states below reflect the settings
    // at the moment body() ran.
    const bool swipe = settings_.swipeEnabled;
    const bool carousel = settings_.carouselMode;

    // Finger count and speed depend on swiping being on and are disabled without it. Disabling
    // leaves their stored values alone, so they are back in effect when swiping is turned on
    // again. The direction toggle stays usable either way.
    auto trackpad =
        forms::section({
                           forms::toggle(localized("Swipe the trackpad to scroll the strip"), bind(settings_.swipeEnabled)),
                           forms::picker<std::int64_t>(localized("Fingers"), bind(settings_.swipeFingers),
                                                       {{localized("Three fingers"), 3}, {localized("Four fingers"), 4}},
                                                       forms::PickerStyle::segmented)
                               .disabledIf(!swipe),
                           speedSlider().disabledIf(!swipe),
                           forms::toggle(localized("Reverse direction"), bind(settings_.invertSwipe)),
                       })
            .withHeader(localized("Trackpad"))
            .withFooter(forms::vstack({calloutText(localized("The strip follows your fingers. macOS listens to the same swipe, "
                                                             "so turn off its “Swipe between full-screen applications” gesture "
                                                             "for the finger count you use here.")),
                                       forms::button(localized("Check Mac Setup"), [weak = weak_from_this()] {
                                           // The button holds only a weak reference, so a form
                                           // that outlives the tab neither keeps it alive nor
                                           // calls into a destroyed object. This needs the tab to
                                           // be owned by a shared_ptr; otherwise the lock yields
                                           // null and the click does nothing.
                                           if (auto self = weak.lock()) self->openMacSetup();
                                       })
                                           .styled(forms::ButtonStyle::link)},
                                      6, forms::Alignment::leading));

    auto scroll = forms::section({forms::toggle(localized("⌃⌥ + scroll moves the strip"), bind(settings_.modifierScroll))})
                      .withHeader(localized("Mouse & two-finger scroll"))
                      .withFooter(localized("Hold Control-Option while scrolling: a trackpad scrolls smoothly, a mouse wheel "
                                            "jumps one window per notch. Works with any mouse."));

    // In carousel mode the picker is disabled but keeps showing the stored choice, and a note
    // explains why. With the mode off, an empty node takes the place of the note, so the section
    // has the same two entries in both cases.
    auto release =
        forms::section({
                           forms::picker<SwipeRelease>(localized("When you let go"), bind(settings_.swipeRelease),
                                                       {{localized("Snap to a window"), SwipeRelease::snap},
                                                        {localized("Stop where released"), SwipeRelease::free}},
                                                       forms::PickerStyle::inlineList)
                               .disabledIf(carousel),
                           carousel ? forms::label(localized("Carousel mode is on. A swipe there always brings the next window "
                                                             "to the middle, so this choice applies again once Carousel mode "
                                                             "is off."),
                                                   "info.circle")
                                          .withStyle(platform::TextStyle::callout)
                                          .withInk(forms::Ink::secondary())
                                    : forms::none(),
                       })
            .withHeader(localized("End of a swipe"))
            .withFooter(localized("For trackpad swipes and smooth ⌃⌥ + scroll. Snap lines the nearest window up with the "
                                  "screen edge, or the middle with “Always center”. Stop where released leaves the strip "
                                  "where you let go, within its usual range. A mouse wheel still moves one window per "
                                  "notch, and keyboard navigation always brings the focused window into view."));

    return forms::form({std::move(trackpad), std::move(scroll), std::move(release)});
}

}  // namespace sliverine
