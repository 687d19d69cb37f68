// Admission of new windows into a strip by their applications' rules: which windows may tile, the
// strip key a window is meant for, and where, how wide and in which group column each one enters.

#include <algorithm>

#include "window_manager/WindowManager.hpp"
#include "window_manager/tracking/StripAdmission.hpp"

namespace sliverine {

// An admission without a window is ordered as if its id were 0, so this comparison never
// dereferences an empty reference.
bool WindowManager::admissionOrder(const RuleAdmission& a, const RuleAdmission& b) {
    return admissionPrecedes(a.frame, a.window ? a.window->id : 0, b.frame, b.window ? b.window->id : 0);
}

// The window must qualify by itself first; a rule can only exclude it further. A window with no
// decision yet may tile.
bool WindowManager::ruleAllowsTiling(const ManagedWindow& window, const OnScreenWindows& onScreen,
                                     bool acceptOffScreen) const {
    if (!qualifiesForStrip(window, onScreen, acceptOffScreen)) return false;
    const auto decision = windowRuleDecisions.find(window.id);
    return decision == windowRuleDecisions.end() || decision->second.effectiveDisposition() == AppRule::Disposition::tile;
}

// The two lookups differ: the first finds the active state that covers a display, which may be one
// spanning several, and the second finds the display's own record. Both hand out plain pointers,
// which stay valid because the displays map holds the states.
std::optional<DisplayStripKey> WindowManager::stripKeyForFrame(const DisplayState& state, const platform::Rect& frame) const {
    return sliverine::stripKeyForFrame(
        state, frame, connectedDisplays,
        [this](const std::string& id) -> const DisplayState* { return displayStateForDisplayID(id).get(); },
        [this](const std::string& id) -> const DisplayState* {
            const auto it = displays.find(id);
            return it == displays.end() ? nullptr : it->second.get();
        });
}

namespace {

/// Whether `group` is the column where the rule gathers its application's windows of `scope`
/// (the stack test of room apart).
bool gathersFor(const WindowManager& wm, const Column& group, const AppRule& rule, const DisplayStripKey& scope,
                const DisplayState& state, const std::set<WindowID>& admitted,
                const std::map<WindowID, DisplayStripKey>& scopeOf) {
    // The tag must match in both application and scope, so a column gathered on another display or
    // Space is not joined.
    if (!group.appRuleGroup || group.appRuleGroup->bundleID != rule.bundleID || !(group.appRuleGroup->scope == scope)) {
        return false;
    }
    const auto wanted = rule.grouping == AppRule::Grouping::tabbed ? ColumnPresentation::tabbed : ColumnPresentation::stack;
    // A column since switched between tabs and stack no longer counts as the rule's group.
    if (group.presentation != wanted) return false;
    for (const WindowID member : group.windows) {
        const auto tracked = wm.windows.find(member);
        // One untracked window or one of another application is enough to rule the column out.
        if (tracked == wm.windows.end() || tracked->second->bundleID != rule.bundleID) return false;
        // Windows of the current batch are judged by the scope they were admitted with, not by a
        // frame.
        if (admitted.contains(member)) {
            const auto own = scopeOf.find(member);
            if (own == scopeOf.end() || !(own->second == scope)) return false;
            continue;
        }
        // A strip on a single display needs no look at the member's position.
        if (state.spanMembers.empty()) continue;
        // On a strip across displays, a member must still lie on the display and Space of this
        // group: where it is shown, or where it was last seen while hidden as a tab.
        std::optional<platform::Rect> frame = tracked->second->lastKnownFrame;
        const auto tab = wm.tabTargets.find(member);
        if (tab == wm.tabTargets.end() || !tab->second.hidden) {
            if (const auto laid = wm.layoutFrames.find(member); laid != wm.layoutFrames.end()) frame = laid->second;
        }
        frame = readableFrame(frame);
        // A member whose place is unknown cannot be shown to belong to the scope, so the column is
        // refused.
        if (!frame || frame->isNull()) return false;
        const auto key = wm.stripKeyForFrame(state, *frame);
        if (!key || !(*key == scope)) return false;
    }
    return true;
}

}  // namespace

// Places the admissions one after another, so each sees the columns and the focused index left by
// those before it. The order of the list therefore decides the order in the strip, and every
// admission must carry a window.
void WindowManager::admitWindows(const std::vector<RuleAdmission>& admissions, DisplayState& state, Strip& strip,
                                 const LayoutMetrics& metrics, bool stripWasEmpty, bool readmit) {
    if (admissions.empty()) return;
    // Both tables are filled before the first placement, because gathersFor asks about members of
    // this same batch that have already joined a column.
    std::set<WindowID> admitted;
    std::map<WindowID, DisplayStripKey> scopeOf;
    for (const auto& admission : admissions) {
        admitted.insert(admission.window->id);
        if (admission.scope) scopeOf.emplace(admission.window->id, *admission.scope);
    }
    const auto focused = actualFocusedWindow;
    const double newWindowWidth = settings.newWindowWidth.get();
    AdmissionCounters counters;

    for (const auto& admission : admissions) {
        const WindowID id = admission.window->id;
        const auto& frame = admission.frame;
        const auto decision = windowRuleDecisions.find(id);
        const bool decided = decision != windowRuleDecisions.end();
        // A window placed once comes back as a plain column; applying rules again places it anew.
        const bool placed = decided && !readmit && decision->second.hasPlaced;
        // Stays empty for an undecided window and for one placed before. Such a window enters
        // after the focus, without a rule's width and without joining a group.
        std::optional<AppRule> rule;
        if (decided && !placed) rule = decision->second.placementRule();

        // A height the strip already prefers for this window is kept; only a stack share below
        // replaces it.
        if (!strip.preferredHeights.contains(id)) strip.preferredHeights[id] = metrics.snappedHeight(frame.height());
        const double proportion =
            admissionProportion(frame.width(), metrics, newWindowWidth, placed && decision->second.rule.has_value(),
                                rule ? rule->initialWidth : std::nullopt);
        const auto position = rule ? rule->position : AppRule::Position::afterFocus;
        // The counters carry over from one admission to the next, so several windows with the same
        // position can be told apart when the index is worked out.
        const auto index = admissionIndex(position, static_cast<std::int64_t>(strip.columns.size()), strip.focusedIndex,
                                          stripWasEmpty, counters);

        std::optional<double> share;
        if (rule && rule->grouping == AppRule::Grouping::stack && rule->stackShare) {
            share = rule->stackShare;
            // A share of 0.5 with a usable height of 900 gives a preferred height of 450, whatever
            // height was stored before.
            strip.preferredHeights[id] = metrics.usableHeight() * *share;
        }

        // Made in advance and simply dropped when the window joins an existing group instead.
        auto column = Column::make({id}, proportion);
        bool joined = false;
        // Without a scope there is no group to look for, and the window gets a plain column even
        // if its rule asks for grouping.
        if (rule && admission.scope && rule->grouping != AppRule::Grouping::separate) {
            for (const auto& group : strip.columns) {
                if (!gathersFor(*this, *group, *rule, *admission.scope, state, admitted, scopeOf)) continue;
                if (rule->grouping == AppRule::Grouping::stack) {
                    // The stack is tested as if the newcomer were already in it, with the default
                    // minimum when its own is unknown.
                    auto minimums = strip.minimumHeights(*group);
                    const auto own = strip.minHeights.find(id);
                    minimums.push_back(own != strip.minHeights.end() ? own->second : kDefaultMinimumHeight);
                    // A full stack does not end the search. A later matching column may have room,
                    // and otherwise a second column with the same tag is started. Tabbed groups
                    // skip this test.
                    if (!stackTakesWindow(minimums, metrics)) continue;
                }
                group->appendWindow(id, share, focused == id);
                joined = true;
                break;
            }
            if (!joined) {
                column->presentation = rule->grouping == AppRule::Grouping::tabbed ? ColumnPresentation::tabbed
                                                                                   : ColumnPresentation::stack;
                // The tag is what lets the next windows of this application and scope find the
                // column through gathersFor.
                column->appRuleGroup = AppRuleGroup{rule->bundleID, *admission.scope};
            }
        }
        if (!joined) {
            strip.insertColumn(column, index);
            // Only a new column moves the counters; a window that joined a group took up no
            // position of its own.
            countAdmission(position, counters);
        }
        // Set even when no rule applied, so the window's next admission without readmit is a plain
        // one.
        if (decided) windowRuleDecisions.at(id).hasPlaced = true;
    }
}

// Takes the windows out and admits them again as if for the first time, so changed rules take
// effect. The list is a copy because it is sorted here.
void WindowManager::readmitWindows(std::vector<RuleAdmission> admissions, Strip& strip, DisplayState& state,
                                   const LayoutMetrics& metrics, std::optional<WindowID> focus) {
    for (const auto& admission : admissions) strip.removeWindow(admission.window->id);
    std::stable_sort(admissions.begin(), admissions.end(), admissionOrder);
    // The emptiness is read after the removals: a strip that held only these windows counts as
    // empty, and one with others does not.
    admitWindows(admissions, state, strip, metrics, strip.columns.empty(), true);
    if (focus) {
        // The focus is looked up by window, since insertions have shifted the indexes. If the
        // window is no longer in the strip, the focus stays where admission left it.
        if (const auto index = strip.columnIndex(*focus)) {
            strip.focusedIndex = *index;
            auto& column = *strip.columns[static_cast<std::size_t>(*index)];
            column.activeIndex = column.indexOf(*focus).value_or(0);
        }
    }
    // Comes last, when all windows are in their columns and each stack's minimum heights can be
    // added up.
    strip.splitOverfullStacks(metrics);
}

}  // namespace sliverine
