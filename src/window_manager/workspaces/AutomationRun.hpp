#pragma once
// What the confirmation of one automation command carries from pass to pass: everything decided
// on the main queue right after the dispatch. Shared by the passes and the deadline; never changed.

#include <map>
#include <set>
#include <string>

#include "window_manager/WindowManager.hpp"

namespace sliverine {

struct WindowManager::AutomationCheck {
    /// The request's token: a pass whose token is no longer in flight stops without answering.
    std::string token;
    /// The dispatcher's generation the command produced: any later command makes it unconfirmable.
    std::int64_t generation = 0;
    Action action = Action::focusLeft;
    bool sizing = false;
    std::optional<AutomationTransfer> transfer;
    std::optional<WindowID> expectedFocus;
    std::map<WindowID, AutomationPlacement> placementsBefore;
    std::set<WindowID> checkSet;
    std::set<DisplayStripKey, DisplayStripKeyOrder> affectedScopes;
    std::map<WindowID, AutomationLayout::Member> afterMembers;
    /// The wrapped completion: it ends the request only while the token is still in flight.
    std::function<void(AutomationResult)> completion;

    std::optional<AutomationPlacement> placementBefore(WindowID window) const {
        const auto it = placementsBefore.find(window);
        return it == placementsBefore.end() ? std::nullopt : std::optional<AutomationPlacement>(it->second);
    }
};

/// The confirmation's pace: the deadline after the dispatch, the next pass while the animator
/// runs, and the next pass after a failed evaluation.
inline constexpr double kAutomationDeadline = 4.0;
inline constexpr double kAutomationAnimationPass = 0.08;
inline constexpr double kAutomationRetryPass = 0.12;

/// Commands that change sizes: confirmed only when some probed window changed its placement.
bool isSizingCommand(Action action);
/// Commands that move the focus: confirmed by the focused window of the frontmost application.
bool isFocusCommand(Action action);

}  // namespace sliverine
