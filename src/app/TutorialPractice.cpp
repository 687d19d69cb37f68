/*
 * Runs the tutorial's commands on a private strip and publishes what the views show. Static
 * tables, indexed by step, say which commands finish a step and which shortcuts are displayed for
 * it. A command first edits the strip's columns or focus, then marks its step, and last has the
 * scroll, frames and focused window derived again from the strip. Starting over takes the same
 * final path, so published frames come from one place. Settings are read when needed, so a changed
 * gap or preset counts from the next recomputation.
 */
#include "app/TutorialPractice.hpp"

#include <algorithm>

#include "platform/foundation/Localization.hpp"
#include "settings/AppSettings.hpp"

namespace sliverine {

namespace {

struct StepTexts {
    const char* title;
    const char* hint;
};

// Rows follow the order of `TutorialStep`, as do the two tables below, because the enum value is
// the subscript. The texts are English keys, localized on each call of `title` or `hint`.
constexpr StepTexts kStepTexts[] = {
    {"Move between windows", "Focus the window on the left or right. The strip scrolls to show it."},
    {"Move a window", "Swap the focused window with its neighbor."},
    {"Change the width", "Step through your preset widths, or make the window a little wider or narrower."},
    {"Fill the screen", "Make the focused window as wide as the screen. Press it again to go back."},
    {"Center the window", "Bring the focused window to the middle of the screen."},
};

// No action appears under two steps, which lets `perform` stop at the first match.
const std::vector<std::vector<Action>> kCompleting{
    {Action::focusLeft, Action::focusRight, Action::focusFirst, Action::focusLast, Action::focusColumn1, Action::focusColumn2,
     Action::focusColumn3, Action::focusColumn4, Action::focusColumn5, Action::focusColumn6, Action::focusColumn7,
     Action::focusColumn8, Action::focusColumn9},
    {Action::moveLeft, Action::moveRight, Action::moveToFirst, Action::moveToLast},
    {Action::cycleWidth, Action::cycleWidthBack, Action::widen, Action::narrow},
    {Action::fullWidth},
    {Action::center},
};

// A subset of the completing actions: `cycleWidthBack`, for instance, finishes the resize step but
// is not displayed there.
const std::vector<std::vector<Action>> kShortcuts{
    {Action::focusLeft, Action::focusRight},
    {Action::moveLeft, Action::moveRight},
    {Action::cycleWidth, Action::widen, Action::narrow},
    {Action::fullWidth},
    {Action::center},
};

std::size_t indexOf(TutorialStep step) { return static_cast<std::size_t>(step); }

// Names the commands whose cases in `perform` dereference the focused column. A new command that
// does so belongs here too, or it would get past the null check.
bool isWidthCommand(Action a) {
    return a == Action::cycleWidth || a == Action::cycleWidthBack || a == Action::widen || a == Action::narrow ||
           a == Action::fullWidth;
}

}  // namespace

std::string title(TutorialStep step) { return platform::localized(kStepTexts[indexOf(step)].title); }
std::string hint(TutorialStep step) { return platform::localized(kStepTexts[indexOf(step)].hint); }
const std::vector<Action>& completingActions(TutorialStep step) { return kCompleting[indexOf(step)]; }
const std::vector<Action>& shortcutActions(TutorialStep step) { return kShortcuts[indexOf(step)]; }

// The windows must be in place before `reset`, which makes one column from each of their ids.
TutorialPractice::TutorialPractice(AppSettings& settings)
    : settings_(settings),
      windows_{{1, "Draft", "note.text", 0.12},
               {2, "Inbox", "tray", 0.58},
               {3, "Web page", "globe", 0.36},
               {4, "Gallery", "photo", 0.83},
               {5, "Code", "chevron.left.forwardslash.chevron.right", 0.0}} {
    reset();
}

LayoutMetrics TutorialPractice::practiceMetrics() const {
    LayoutMetrics m;
    m.area = platform::Rect(0, 0, area.width, area.height);
    m.innerGap = settings_.innerGap.get();
    m.outerGap = settings_.outerGap.get();
    m.segments = 1;
    return m;
}

// Focus starts at index 1, so there is a neighbor on both sides. The frames are refreshed last
// because they depend on the new columns, focus and scroll.
void TutorialPractice::reset() {
    const double setting = settings_.newWindowWidth.get();
    // A setting of zero or less becomes 0.5; others are held to a quarter to three quarters of the
    // area, so 0.9 gives 0.75.
    const double width = std::clamp(setting > 0 ? setting : 0.5, 0.25, 0.75);
    strip_->columns.clear();
    for (const auto& w : windows_) strip_->columns.push_back(Column::make({w.id}, width));
    strip_->focusedIndex = 1;
    strip_->scroll = Spring{};
    completed = {};
    notice = std::nullopt;
    refreshFrames(settings_.centerMode.get());
}

// Goes by enum order, not by the order of completion: with navigate and resize done, the answer is
// move.
std::optional<TutorialStep> TutorialPractice::currentStep() const {
    for (auto step : allCases<TutorialStep>()) {
        if (!completed.get().count(step)) return step;
    }
    return std::nullopt;
}

void TutorialPractice::refreshFrames(CenterMode centerMode) {
    const LayoutMetrics metrics = practiceMetrics();
    const auto n = static_cast<std::int64_t>(strip_->columns.size());
    // Commands may leave the index out of range, such as -1 from `n - 1` on an empty strip; it is
    // corrected here before anything uses it.
    strip_->focusedIndex = n == 0 ? 0 : std::clamp<std::int64_t>(strip_->focusedIndex, 0, n - 1);
    const double x = strip_->centeringScroll(strip_->focusedIndex, metrics, centerMode, strip_->scroll.target);
    // Value and target are set alike with no velocity, so the model's spring is at rest at once.
    // The visible movement is left to `StageMotion`.
    strip_->scroll.value = x;
    strip_->scroll.target = x;
    strip_->scroll.velocity = 0;
    // Filled locally and assigned once, so observers never see a half-built map.
    std::map<WindowID, platform::Rect> laidOut;
    for (const auto& f : strip_->windowFrames(metrics, true, x)) laidOut[f.window] = f.frame;
    frames = std::move(laidOut);
    const auto column = strip_->focusedColumn();
    focusedWindow = column ? column->activeWindow() : std::nullopt;
}

// A practised command counts toward its step even if it changes nothing, such as `focusLeft` at
// the first column. An unknown one returns early, leaving strip, steps and frames alone.
void TutorialPractice::perform(Action action) {
    const std::int64_t i = strip_->focusedIndex;
    const auto n = static_cast<std::int64_t>(strip_->columns.size());
    CenterMode mode = settings_.centerMode.get();
    const auto column = strip_->focusedColumn();
    if (isWidthCommand(action) && !column) return;

    switch (action) {
        case Action::focusLeft: strip_->focusedIndex = std::max<std::int64_t>(i - 1, 0); break;
        case Action::focusRight: strip_->focusedIndex = std::min<std::int64_t>(i + 1, n - 1); break;
        case Action::focusFirst: strip_->focusedIndex = 0; break;
        case Action::focusLast: strip_->focusedIndex = n - 1; break;
        case Action::moveLeft: strip_->moveColumn(i, i - 1); break;
        case Action::moveRight: strip_->moveColumn(i, i + 1); break;
        case Action::moveToFirst: strip_->moveColumn(i, 0); break;
        case Action::moveToLast: strip_->moveColumn(i, n - 1); break;
        case Action::cycleWidth:
        case Action::cycleWidthBack:
            column->proportion = nextPresetWidth(settings_.widthPresets.get(), action == Action::cycleWidth, column->proportion);
            break;
        case Action::widen: column->proportion = std::clamp(column->proportion + 0.05, 0.1, 1.0); break;
        case Action::narrow: column->proportion = std::clamp(column->proportion - 0.05, 0.1, 1.0); break;
        case Action::fullWidth:
            // From 0.6 the first press stores 0.6 and sets 1.0; the second restores 0.6. A column
            // that reached full width by widening has nothing stored and falls back to 0.5.
            if (column->proportion >= 0.999) {
                column->proportion = column->proportionBeforeFullWidth.value_or(0.5);
                column->proportionBeforeFullWidth.reset();
            } else {
                column->proportionBeforeFullWidth = column->proportion;
                column->proportion = 1.0;
            }
            break;
        // Overrides the centring mode for this command only; the next one uses the setting again.
        case Action::center: mode = CenterMode::always; break;
        default:
            // Column numbers start at 1 and stop at the last column: with five columns,
            // `focusColumn7` focuses index 4.
            if (const auto number = columnNumber(action)) {
                strip_->focusedIndex = std::min<std::int64_t>(*number - 1, n - 1);
                break;
            }
            // Not part of the practice: nothing changes, the user is told so.
            notice = platform::localizedFormat("“%@” isn't part of this practice. Nothing was changed.", title(action));
            return;
    }

    for (auto step : allCases<TutorialStep>()) {
        const auto& actions = completingActions(step);
        if (std::find(actions.begin(), actions.end(), action) == actions.end()) continue;
        if (!completed.get().count(step)) {
            // The set is copied and assigned whole, so the change passes through the published
            // property.
            auto done = completed.get();
            done.insert(step);
            completed = std::move(done);
        }
        break;
    }
    notice = std::nullopt;
    refreshFrames(mode);
}

}  // namespace sliverine
