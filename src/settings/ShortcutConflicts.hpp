#pragma once
// What the binding store answers about a candidate combination for a command.

#include <optional>

#include "settings/Action.hpp"

namespace sliverine {

struct ShortcutConflicts {
    /// Another command that holds the combination now.
    std::optional<Action> action;
    /// The command itself already holds the combination.
    bool alreadyAssigned = false;
    /// The combination is an enabled system shortcut.
    bool isSystemShortcut = false;

    friend bool operator==(const ShortcutConflicts&, const ShortcutConflicts&) = default;
};

/// The outcome of adding a combination to a command.
struct BindingAddResult {
    enum class Outcome {
        /// Another command holds the combination; nothing was added.
        taken,
        added,
        /// The command already had it; nothing changed.
        alreadyBound,
    };

    Outcome outcome = Outcome::added;
    /// The command that holds the combination, for `taken`.
    std::optional<Action> holder;

    static BindingAddResult taken(Action by) { return {Outcome::taken, by}; }
    static BindingAddResult added() { return {Outcome::added, std::nullopt}; }
    static BindingAddResult alreadyBound() { return {Outcome::alreadyBound, std::nullopt}; }

    friend bool operator==(const BindingAddResult&, const BindingAddResult&) = default;
};

}  // namespace sliverine
