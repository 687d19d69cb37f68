// "Apply rules now": the current app rules are applied again to the open windows of the Spaces the
// managed displays show. Every window with a rule gets the current one in its decision; tiled
// windows whose placement a rule shapes leave their columns and are admitted again by their rules,
// and windows that now tile are admitted by the reconciliation that follows.

#include <algorithm>

#include "platform/ax/AXElement.hpp"
#include "strip/OffscreenParking.hpp"
#include "strip/RectOverlap.hpp"
#include "system/CurrentSpaces.hpp"
#include "system/WindowServer.hpp"
#include "window_manager/WindowManager.hpp"
#include "window_manager/tracking/StripAdmission.hpp"

namespace sliverine {

namespace {

/// The display that holds the largest part of `frame`; none when no display holds any part of it
/// (the nearest display does not count).
std::optional<DisplayInfo> holdingDisplay(const std::vector<DisplayInfo>& displays, const platform::Rect& frame) {
    auto best = bestDisplay(displays, frame);
    if (best && !overlap::of(frame, best->frame).meets()) best.reset();
    return best;
}

}  // namespace

std::optional<std::int64_t> WindowManager::applyRulesNow() {
    if (!isRunning || !settings.enabled.get() || !accessibilityAllowsManagement || !platform::axIsProcessTrusted() ||
        !startupDone || isPracticing || mouseDown || mouseDragging || !heldForDrag.empty() || interactiveScroll) {
        return std::nullopt;
    }
    reconcileDisplays(currentSpaces(connectedDisplays), false);

    std::vector<std::shared_ptr<DisplayState>> eligible;
    for (const auto& state : activeDisplayStates()) {
        if (!isManaged(*state)) continue;
        if (!state->hasReconciledCurrentSpace) return std::nullopt;
        eligible.push_back(state);
    }

    const auto frames = WindowServer::framesByID();
    std::set<WindowID> onScreen;
    for (const auto& [id, frame] : frames) onScreen.insert(id);

    // The first eligible display whose shown strip holds each window.
    std::map<WindowID, std::shared_ptr<DisplayState>> shownOn;
    for (const auto& state : eligible) {
        const auto strip = state->currentStrip();
        if (!strip) continue;
        for (const WindowID id : strip->allWindows()) shownOn.emplace(id, state);
    }

    std::int64_t count = 0;
    std::map<const DisplayState*, std::vector<RuleAdmission>> admissions;
    for (const auto& [id, window] : windows) {
        if (restoreInFlight.contains(id)) continue;
        const auto recorded = windowRuleDecisions.find(id);
        if (recorded == windowRuleDecisions.end()) continue;
        auto rule = settings.rule(window->bundleID);
        if (!rule && !recorded->second.rule) continue;

        const auto shown = shownOn.find(id);
        std::shared_ptr<DisplayState> state = shown == shownOn.end() ? nullptr : shown->second;
        const bool inStrip = state != nullptr;
        bool presentAsTab = false;
        if (inStrip) {
            const auto tab = tabTargets.find(id);
            presentAsTab = tab != tabTargets.end() && tab->second.owner == state->currentKey();
        }
        if (!qualifiesForStrip(*window, onScreen, presentAsTab)) continue;

        const auto listed = frames.find(id);
        const std::optional<platform::Rect> onScreenFrame =
            listed == frames.end() ? std::nullopt : std::optional(listed->second);
        const auto frame = onScreenFrame ? onScreenFrame : window->lastKnownFrame;
        if (inStrip) {
            // A window the person moved onto another display is that display's to take.
            if (onScreenFrame && !parkedTargets.contains(id)) {
                const auto holder = holdingDisplay(connectedDisplays, *onScreenFrame);
                if (holder && displayStateForDisplayID(holder->id) != state) continue;
            }
        } else {
            const auto holder = frame ? holdingDisplay(connectedDisplays, *frame) : std::nullopt;
            if (!holder) continue;
            state = displayStateForDisplayID(holder->id);
            if (!state) continue;
        }
        if (!isManaged(*state)) continue;

        WindowRuleDecision decision = recorded->second;
        const bool readmit = decision.updateRule(std::move(rule), inStrip);
        const bool tiles = decision.effectiveDisposition() == AppRule::Disposition::tile;
        if (!inStrip && tiles && frame) window->lastKnownFrame = frame;
        windowRuleDecisions.at(id) = std::move(decision);
        ++count;

        if (!inStrip || !readmit) continue;
        const auto strip = stripFor(state->currentKey(), *state);
        const auto column = strip->columnIndex(id);
        if (column && strip->columns[static_cast<std::size_t>(*column)]->pin) continue;
        std::optional<platform::Rect> placeFrom = frame;
        if (!placeFrom) {
            const auto laid = layoutFrames.find(id);
            if (laid == layoutFrames.end()) continue;
            placeFrom = laid->second;
        }
        const auto canvas = layoutMetricsFor(*state);
        admissions[state.get()].push_back({window, canvas.canvasRect(*placeFrom), stripKeyForFrame(*state, *placeFrom)});
    }
    if (count == 0) return 0;

    for (const auto& state : eligible) {
        if (const auto own = admissions.find(state.get()); own != admissions.end()) {
            const auto strip = stripFor(state->currentKey(), *state);
            std::optional<WindowID> focus;
            if (const auto column = strip->focusedColumn()) focus = column->activeWindow();
            const auto metrics = makeLayoutMetrics(layoutMetricsFor(*state));
            changeStripAnimated(*state, [&] { readmitWindows(own->second, *strip, *state, metrics, focus); });
            revealFocusedColumn(*state, true, false);
        }
        reconcileStrip(*state, onScreen);
    }
    if (!eligible.empty()) animator->start();
    syncFocusWithFrontmostApp(false);
    scheduleSave();
    return count;
}

}  // namespace sliverine
