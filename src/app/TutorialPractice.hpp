#pragma once
// The model behind the tutorial window: a practice strip of five sample windows laid out in a
// fixed practice area. Every practised command changes that strip the way the real command
// would, the frames are recomputed, and the steps the user has completed are recorded. The strip
// is the practice's own: it is never handed to the window manager and never saved. Main queue.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Publisher.hpp"
#include "platform/geometry/Geometry.hpp"
#include "settings/Action.hpp"
#include "strip/CenterMode.hpp"
#include "strip/LayoutMetrics.hpp"
#include "strip/RawEnum.hpp"
#include "strip/Strip.hpp"

namespace sliverine {

class AppSettings;

/// The steps of the practice, in the order they are shown and the next one is chosen.
enum class TutorialStep { navigate, move, resize, fullWidth, center };

template <>
struct RawTexts<TutorialStep> {
    static constexpr std::array<std::string_view, 5> values{"navigate", "move", "resize", "fullWidth", "center"};
};

/// The step's localized title and hint.
std::string title(TutorialStep step);
std::string hint(TutorialStep step);
/// The commands that mark the step done when practised.
const std::vector<Action>& completingActions(TutorialStep step);
/// The commands whose key bindings the step's row shows.
const std::vector<Action>& shortcutActions(TutorialStep step);

class TutorialPractice : public platform::ObservableObject {
public:
    using Step = TutorialStep;

    struct SampleWindow {
        WindowID id = 0;
        /// English; shown localized.
        std::string title;
        std::string symbol;
        double hue = 0;
        friend bool operator==(const SampleWindow&, const SampleWindow&) = default;
    };

    /// The practice area, in points, origin at the top left.
    static constexpr platform::Size area{1200, 480};

    explicit TutorialPractice(AppSettings& settings);

    platform::Published<std::set<TutorialStep>> completed{*this, {}};
    /// Every sample window's frame in practice coordinates.
    platform::Published<std::map<WindowID, platform::Rect>> frames{*this, {}};
    /// The active window of the focused column.
    platform::Published<std::optional<WindowID>> focusedWindow{*this, std::nullopt};
    /// About the last command that was not part of the practice.
    platform::Published<std::optional<std::string>> notice{*this, std::nullopt};

    const std::vector<SampleWindow>& windows() const { return windows_; }
    const Strip& strip() const { return *strip_; }
    AppSettings& settings() const { return settings_; }

    /// Starts over: five columns of the new-window width, focus on the second, nothing completed.
    void reset();
    /// Applies one command to the practice.
    void perform(Action action);
    /// The first step not yet completed; none when all are.
    std::optional<TutorialStep> currentStep() const;
    /// Recomputes the scroll, the frames and the focused window under a centring mode.
    void refreshFrames(CenterMode centerMode);
    /// The layout metrics of the practice area under the current gaps.
    LayoutMetrics practiceMetrics() const;

private:
    AppSettings& settings_;
    std::vector<SampleWindow> windows_;
    std::shared_ptr<Strip> strip_ = std::make_shared<Strip>();
};

}  // namespace sliverine
