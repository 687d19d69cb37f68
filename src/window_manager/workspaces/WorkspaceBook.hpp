#pragma once
// The workspace state that survives a restart: which workspace each display and Space shows, and
// which workspace every managed window belongs to. Stored as JSON under "workspaces.v1".
//
// Plus the two small records of a running switch that the window manager holds: the windows
// being brought back for a workspace, and (inside a transition) the scope being switched.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "strip/DisplayStripKey.hpp"

namespace sliverine {

struct WorkspaceBook {
    /// The workspace of one window together with the identity of its owning application.
    struct Membership {
        /// Display, Space and workspace (absent for workspace 1).
        DisplayStripKey scope;
        std::int32_t pid = 0;
        std::optional<platform::Date> launchDate;
        friend bool operator==(const Membership&, const Membership&) = default;
    };

    /// "display/space" → the workspace shown there; workspace 1 is never stored.
    std::map<std::string, std::int64_t> selected;
    std::map<std::uint32_t, Membership> windows;
    /// The workspace setting last applied.
    std::optional<bool> enabled;
    /// The workspace count last applied.
    std::optional<std::int64_t> configuredCount;
    std::optional<std::set<std::string>> migratedSpans;
    std::optional<std::set<std::string>> migratedSpaces;

    friend bool operator==(const WorkspaceBook&, const WorkspaceBook&) = default;

    /// The workspace shown on a display and Space; 1 when none is recorded.
    std::int64_t selectedWorkspace(const std::string& displayID, std::int64_t spaceID) const;

    /// The book as JSON text.
    std::string encoded() const;

    static struct DecodedWorkspaceBook decode(std::string_view text);
};

/// What reading a stored book came to: the book (empty when nothing could be used) and the
/// parts that could not be read, each as JSON text.
struct DecodedWorkspaceBook {
    WorkspaceBook book;
    /// The stored value is not a JSON object with "selected" and "windows": nothing of it is used.
    bool wholeUnreadable = false;
    /// Entries of "selected" or "windows" (and optional members) that did not decode and were
    /// left out, each as {"key": …, "value": …} JSON text.
    std::vector<std::string> droppedEntries;
};

/// Windows being brought back on screen for a workspace, each with its scope and deadline.
struct WorkspaceReveals {
    struct Entry {
        DisplayStripKey scope;
        /// Media-clock seconds.
        double deadline = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::map<std::uint32_t, Entry> pending;
    friend bool operator==(const WorkspaceReveals&, const WorkspaceReveals&) = default;
    /// The window waits to be shown in `scope` and its deadline is still ahead of `now`. An entry
    /// of that scope that is due, or that `force` ends, is dropped and answers false.
    bool isPending(std::uint32_t window, const DisplayStripKey& scope, bool force, double now);
};

/// How one minimize for a workspace ended.
enum class HideOutcome {
    /// Minimized by this hide.
    hidden,
    /// It was minimized already, by somebody else.
    alreadyMinimized,
    failed,
};

/// The window mover's hide report (false: minimized by it, true: already minimized, none: failed).
HideOutcome hideOutcome(std::optional<bool> report);

/// The windows a running switch still has to hide, and whether one of them failed.
struct WorkspaceHideBatch {
    enum class Answer { wait, done, failed };

    std::set<std::uint32_t> pending;
    bool failed = false;
    friend bool operator==(const WorkspaceHideBatch&, const WorkspaceHideBatch&) = default;

    /// Takes one window's outcome: failed once any hide failed; done when the last window is
    /// hidden; wait otherwise (also for a window that is not in the batch).
    Answer finishHide(std::uint32_t window, HideOutcome outcome);
};

/// The workspace a command aims at from workspace `current` of `count`: a relative `value` steps
/// around (next on the last gives 1), any other value must lie in 1…count. None when no workspace
/// can be named (also for a count below 1).
std::optional<std::int64_t> resolveWorkspaceNumber(std::int64_t current, std::int64_t count, std::int64_t value,
                                                   bool relative);

}  // namespace sliverine
