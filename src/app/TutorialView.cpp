/*
 * Builds the tutorial window's content from the practice, the settings and the last known
 * Accessibility permission. Each build takes a fresh count of completed steps, which decides the
 * rows' state and which buttons are available. User input leaves through callbacks or goes to the
 * practice model. The permission is the one value kept here between builds, in shared storage that
 * a timer refreshes.
 */
#include "app/TutorialView.hpp"

#include "platform/appkit/ApplicationIcon.hpp"
#include "platform/ax/AXElement.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/foundation/Process.hpp"
#include "settings/AppSettings.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::localized;

// Once all steps are done `next` is empty, so no row is marked as next. A row is never both done
// and next, since `currentStep` skips completed steps.
StepRow TutorialView::stepRow(TutorialStep step) const {
    const auto next = practice.currentStep();
    return StepRow{step, practice.completed.get().count(step) > 0, next && *next == step, settings};
}

// Can be const because it writes through the shared pointer, not to the view itself; copies of the
// view see the new value.
void TutorialView::refreshAccessibilityGranted() const { *accessibilityGranted = platform::axIsProcessTrusted(); }

forms::Node TutorialView::body() const {
    // Only an empty optional triggers a read here, so a stored false is not asked for again on
    // each build.
    if (!accessibilityGranted->has_value()) refreshAccessibilityGranted();
    const std::size_t done = practice.completed.get().size();
    const std::size_t all = allCases<TutorialStep>().size();

    // 1. The header.
    auto icon = platform::applicationIcon(platform::processIdentifier());
    // Without an application icon a symbol stands in, and both get the same 48-point frame, so the
    // header's layout does not shift.
    forms::Node iconView = icon ? forms::image(*icon, platform::Size{48, 48}) : forms::symbolImage("rectangle.split.3x1", forms::Ink::accent(), 40);
    forms::Node header = forms::hstack(
        {std::move(iconView).sized(48, 48).hiddenFromAccessibility(),
         forms::vstack({forms::text(localized("Welcome to Sliverine")).withStyle(platform::TextStyle::title2).weight(platform::FontWeight::semibold),
                        forms::text(localized("Practice the essentials on sample windows with your own shortcuts. Your real windows "
                                              "stay where they are."))
                            .withInk(forms::Ink::secondary())},
                       3, forms::Alignment::leading)
             .fillWidth()},
        14);

    // 2. The practice area and 3. the notice.
    const double stageWidth = width - 2 * padding;
    // The stage gets the width left inside the padding: 860 - 2 × 24 = 812 points.
    forms::Node stage = PracticeStage{practice, windowState.isKey.get(), settings, *motion}.body(stageWidth);
    forms::Node notice = practice.notice.get()
                             ? forms::label(*practice.notice.get(), "info.circle").withStyle(platform::TextStyle::callout).withInk(forms::Ink::secondary())
                             : forms::none();

    // 4. The steps beside the readiness panel.
    std::vector<forms::Node> rows;
    for (auto step : allCases<TutorialStep>()) rows.push_back(stepRow(step).body());
    forms::Node steps = forms::hstack({forms::vstack(std::move(rows), 10, forms::Alignment::leading).fillWidth(),
                                       ReadinessPanel{accessibilityGranted->value_or(false), onReviewSetup}.body().sized(250, std::nullopt)},
                                      20, forms::Alignment::top);

    // 5. The buttons.
    auto skip = onSkip;
    auto doneAction = onDone;
    // The closures hold copies of the callbacks but only a pointer to the practice, which must
    // outlive the nodes built here.
    TutorialPractice* model = &practice;
    // With three of five steps done, Skip and Start Over both show and Done is disabled. At zero
    // Start Over is hidden; at five Skip is hidden and Done enabled.
    forms::Node buttons = forms::hstack(
        {forms::button(localized("Skip Tutorial"), [skip] { if (skip) skip(); }).hiddenIf(done >= all),
         forms::button(localized("Start Over"), [model] { model->reset(); }).hiddenIf(done == 0), forms::spacer(),
         forms::text(localized("Open it again from the menu bar icon or Settings › General."))
             .withStyle(platform::TextStyle::caption)
             .withInk(forms::Ink::secondary())
             .aligned(forms::Alignment::trailing),
         forms::button(localized("Done"), [doneAction] { if (doneAction) doneAction(); })
             .shortcutKey(forms::KeyboardShortcut::defaultAction)
             .disabledIf(done < all)})
            .pinnedToBottom();

    std::vector<forms::Node> children;
    children.push_back(std::move(header));
    children.push_back(std::move(stage));
    children.push_back(std::move(notice));
    children.push_back(std::move(steps));
    children.push_back(std::move(buttons));
    // The timer's copy shares the permission storage, but its practice, window state and settings
    // are still references that must stay alive as long as the timer.
    auto self = *this;
    return forms::vstack(std::move(children), 16, forms::Alignment::leading)
        .padded(padding)
        .sized(width, std::nullopt)
        .onTimer(1.0, [self] { self.refreshAccessibilityGranted(); });
}

}  // namespace sliverine
