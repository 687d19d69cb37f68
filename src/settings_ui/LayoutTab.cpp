/*
 * Assembles the layout form from plain sliders and toggles bound to settings, plus two sections
 * that are objects with state of their own. Those two are created on demand in body() and released
 * by their disappear handlers, so repeated calls to body() while they are shown reuse the same
 * objects. The handlers reach the tab through weak references, which requires the tab to be owned
 * by a shared_ptr.
 */
#include "settings_ui/LayoutTab.hpp"

#include <cmath>

#include "platform/foundation/Localization.hpp"
#include "settings_ui/ReservedSpaceSection.hpp"
#include "settings_ui/SharedControls.hpp"
#include "settings_ui/ValueTexts.hpp"
#include "settings_ui/WidthPresetsSection.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::localized;

LayoutTab::LayoutTab(AppSettings& settings) : settings_(settings) {}
LayoutTab::~LayoutTab() = default;

// Gaps run from 0 to 40 points in whole steps.
forms::Node LayoutTab::gapSlider(const std::string& label, SettingsProperty<double>& gap) {
    return valueSliderRow(label, bind(gap), 0, 40, 1, pointsValueText(gap));
}

forms::Node LayoutTab::carouselSlider(const std::string& label, SettingsProperty<double>& size, double lower, double upper) {
    // Whole hundredths, so that a step of the slider stores 0.57 and not a neighbour of it.
    forms::Binding<double> value{[&size] { return size.get(); }, [&size](double v) { size = std::round(v * 100) / 100; }};
    return valueSliderRow(label, std::move(value), lower, upper, 0.01, percentValueText(size));
}

forms::Node LayoutTab::body() {
    std::weak_ptr<LayoutTab> weak = weak_from_this();
    // Each section's state lives while the section is shown: made when it is built and
    // dropped when it disappears (after the section has stored what was pending).
    if (!reserved_) reserved_ = std::make_shared<ReservedSpaceSection>(settings_);
    // An object that already exists is kept, so building the form again in the middle of an edit
    // does not lose the section's pending state.
    if (!widths_) widths_ = std::make_shared<WidthPresetsSection>(settings_);
    // The handler remembers which object it was made for. If a newer section has already replaced
    // that one, a late disappear event finds a different pointer and leaves the newer state alone.
    auto reserved = reserved_->body().onDisappear([weak, shown = std::weak_ptr<ReservedSpaceSection>(reserved_)] {
        auto self = weak.lock();
        if (self && self->reserved_ == shown.lock()) self->reserved_.reset();
    });
    auto widths = widths_->body().onDisappear([weak, shown = std::weak_ptr<WidthPresetsSection>(widths_)] {
        auto self = weak.lock();
        if (self && self->widths_ == shown.lock()) self->widths_.reset();
    });

    auto gaps = forms::section({gapSlider(localized("Between windows"), settings_.innerGap),
                                gapSlider(localized("At screen edges"), settings_.outerGap)})
                    .withHeader(localized("Gaps"));

    // Read once for this build; with the mode off both size sliders are disabled but still show
    // their stored values.
    const bool carouselOn = settings_.carouselMode;
    auto carousel =
        forms::section({forms::toggle(localized("Carousel mode"), bind(settings_.carouselMode)),
                        carouselSlider(localized("Focused window width"), settings_.carouselCenterWidth, 0.5, 0.95).disabledIf(!carouselOn),
                        carouselSlider(localized("Side window height"), settings_.carouselSideHeight, 0.4, 0.9).disabledIf(!carouselOn)})
            .withHeader(localized("Carousel mode"))
            .withFooter(calloutText(localized("The focused window stands in the middle; the windows on its left and right stand smaller "
                                              "behind it, peeking out at the screen edges. Click one, swipe or use the focus shortcuts "
                                              "to bring it to the middle. Apps that can't get that small keep their minimum size. "
                                              "Pairs well with dimming in Appearance.")));

    auto stacks = forms::section({calloutText(localized("Use the shortcuts under Stacks to stack or pop out a window on either side. "
                                                        "Stack heights are equal by default. You can resize the focused member or reset "
                                                        "all heights in its stack.")),
                                  calloutText(localized("Toggle tabbed columns and switch tabs with the shortcuts under Stacks, or "
                                                        "click a tab above its window. These tabs group windows managed by Sliverine."))})
                      .withHeader(localized("Stacks"));

    return forms::form({std::move(gaps), std::move(reserved), std::move(widths), std::move(carousel), std::move(stacks)});
}

}  // namespace sliverine
