#pragma once
// What one reconciliation of every managed display learns once and each strip of it reuses, so
// that a pass costs the tracked windows once rather than once per display.

#include <optional>
#include <vector>

#include "strip/WindowID.hpp"

namespace sliverine {

struct ReconcilePass {
    /// The tracked windows with a readable frame, by the connected display that holds most of the
    /// frame (its index in the manager's `connectedDisplays`); a window on none is in none. Taken
    /// for the first strip: nothing a strip change of the pass does moves a frame or a display.
    std::optional<std::vector<std::vector<WindowID>>> byDisplay;
    /// The windows whose rule decision does not tile them (floated by their rule or by hand),
    /// ascending: the manager's `floatedDecisions`, brought up to date at the first question. A
    /// strip change only marks decisions placed.
    const std::vector<WindowID>* floated = nullptr;
};

}  // namespace sliverine
