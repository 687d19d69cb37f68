#pragma once
// The views of the tutorial window: a welcome header, the practice area with the five sample
// windows at their practice frames and the user's own focus indicator, the notice about commands
// outside the practice, the step list with the user's shortcuts, a panel on what the real windows
// need, and the Skip, Start Over and Done buttons. The views only read the practice and the
// settings; every change of the practice goes through `TutorialPractice`. Main queue.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/StageMotion.hpp"
#include "app/TutorialPractice.hpp"
#include "platform/forms/Node.hpp"
#include "settings/Action.hpp"
#include "settings/FocusIndicatorStyle.hpp"
#include "settings/IndicatorColor.hpp"

namespace sliverine {

class AppSettings;

/// Whether the tutorial window is the key window, for the view.
class TutorialWindowState : public platform::ObservableObject {
public:
    platform::Published<bool> isKey{*this, false};
};

/// The practice's focus indicator, drawn like the user's real one around a card.
struct PracticeFocus {
    static constexpr double cornerRadius = 10;

    bool isFocused = false;
    FocusIndicatorStyle style = FocusIndicatorStyle::outline;
    IndicatorColor color = IndicatorColor::accent();
    /// How strongly it shows while the focus moves (0 to 1).
    double strength = 1;

    /// Adds the halo behind or the ring over the card; nothing when not focused.
    platform::forms::Node apply(platform::forms::Node card) const;
};

/// The practice area: the practice's 1200 × 480 points scaled to the width it is given.
struct PracticeStage {
    const TutorialPractice& practice;
    bool isKey = false;
    const AppSettings& settings;
    /// Where the cards are drawn while they move toward the practice frames.
    const StageMotion& motion;

    /// The stage at its laid-out width (the host reads it built at `nominalWidth`).
    platform::forms::Node body(double nominalWidth) const;
    /// One sample window's card at the scale `s`; nothing for a window without a frame.
    platform::forms::Node sampleWindowCard(const TutorialPractice::SampleWindow& window, double s,
                                           const std::map<WindowID, platform::Rect>& frames) const;
};

/// The first two key combinations of each command, as chips.
struct ShortcutChips {
    std::vector<Action> actions;
    const AppSettings& settings;

    platform::forms::Node body() const;
};

struct StepRow {
    TutorialStep step;
    bool isDone = false;
    bool isNext = false;
    const AppSettings& settings;

    platform::forms::Node body() const;
};

/// What the real windows need: the Accessibility permission and the recommended settings.
struct ReadinessPanel {
    bool accessibilityGranted = false;
    /// Shows the settings window at its setup tab.
    std::function<void()> showSetupSettings;

    platform::forms::Node body() const;
    /// Asks for the permission with the system's prompt, then opens its pane of the settings.
    static void grantAccess();
};

struct TutorialView {
    /// The view's width; its height follows the content.
    static constexpr double width = 860;
    static constexpr double padding = 24;

    TutorialPractice& practice;
    const TutorialWindowState& windowState;
    const AppSettings& settings;
    /// The permission as last read; read on first use, then once a second.
    std::shared_ptr<std::optional<bool>> accessibilityGranted;
    std::shared_ptr<const StageMotion> motion;
    std::function<void()> onSkip;
    std::function<void()> onDone;
    std::function<void()> onReviewSetup;

    platform::forms::Node body() const;
    StepRow stepRow(TutorialStep step) const;
    void refreshAccessibilityGranted() const;
};

}  // namespace sliverine
