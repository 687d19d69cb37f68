// The editing operations of the settings object: app rules, managed displays, reserved space,
// width lists and key bindings.
#include <algorithm>
#include <cmath>

#include "settings/AppSettings.hpp"
#include "platform/foundation/Localization.hpp"
#include "settings/TextTools.hpp"

namespace sliverine {

namespace {

/// Ascending; a value that is not a number (only a direct assignment can put one in) sorts last
/// instead of breaking the ordering.
void sortAscending(std::vector<double>& list) {
    // With a bare a < b, a NaN would count as equal to every number while those numbers differ
    // among themselves, which breaks the strict weak ordering std::sort requires. Testing a first
    // also makes two NaNs equal.
    std::sort(list.begin(), list.end(), [](double a, double b) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    });
}

double widthOf(std::int64_t percentage) { return static_cast<double>(percentage) / 100.0; }

// Both ends are allowed, so the widths that can be added run from 0.1 to 1.0.
bool percentageInRange(std::int64_t percentage) { return percentage >= 10 && percentage <= 100; }

}  // namespace

// ---- app rules -----------------------------------------------------------------------------

std::optional<AppRule> AppSettings::rule(const std::optional<std::string>& bundleID) const {
    if (!bundleID) return std::nullopt;
    for (const auto& r : appRules.get()) {
        if (r.bundleID == *bundleID) return r;
    }
    return std::nullopt;
}

std::optional<std::string> AppSettings::addRule(std::string_view text) {
    std::string id = platform::trimmingWhitespaceAndNewlines(text);
    // The checks see the trimmed text, so white space around the identifier neither rejects it nor
    // counts towards the length.
    if (id.empty() || containsWhitespaceOrNewline(id) || id.size() > kLongestBundleID) return std::nullopt;
    // An existing rule is left as it is, even if it isn't a tiling one, and nothing is written.
    if (rule(id)) return id;
    // Edits here work on a copy and hand it back through set, because the assignment is what
    // stores and publishes the list.
    auto rules = appRules.get();
    rules.push_back(AppRule::tiling(id));
    appRules.set(std::move(rules));
    return id;
}

// ---- displays -------------------------------------------------------------------------------

void AppSettings::setDisplayManaged(const std::string& displayID, bool managed) {
    auto ids = managedDisplayIDs.get();
    if (managed) {
        // Keeps the list free of duplicates and skips the write when nothing would change. A new
        // display goes to the end.
        if (std::find(ids.begin(), ids.end(), displayID) != ids.end()) return;
        ids.push_back(displayID);
    } else {
        std::erase(ids, displayID);
    }
    managedDisplayIDs.set(std::move(ids));
}

void AppSettings::seedManagedDisplays(const std::optional<std::string>& displayID) {
    // Tests whether the key is stored, not whether the list is empty: a user who has unmanaged
    // every display keeps the empty list.
    if (!displayID || defaults_->hasValue("managedDisplayIDs.v1")) return;
    managedDisplayIDs.set({*displayID});
}

ReservedEdges AppSettings::reservedEdgesForDisplay(const std::string& displayID) const {
    const auto& table = displayReservedEdges.get();
    // An own entry replaces the shared edges as a whole; the two are not merged edge by edge.
    if (auto it = table.find(displayID); it != table.end()) return it->second;
    return reservedEdges.get();
}

bool AppSettings::customReservedEdges(const std::string& displayID) const {
    return displayReservedEdges.get().count(displayID) > 0;
}

void AppSettings::setReservedEdges(const ReservedEdges& edges, const std::string& displayID) {
    auto table = displayReservedEdges.get();
    // The cleaning has to happen here, since an assignment stores what it is given and limits
    // apply only while loading.
    table[displayID] = sanitizedReservedEdges(edges);
    displayReservedEdges.set(std::move(table));
}

// ---- widths -----------------------------------------------------------------------------------

std::vector<double> AppSettings::availableWidths() const {
    std::vector<double> all(kBuiltInWidths.begin(), kBuiltInWidths.end());
    const auto& customs = customWidths.get();
    all.insert(all.end(), customs.begin(), customs.end());
    sortAscending(all);
    return all;
}

bool AppSettings::isCustomWidth(double width) const { return containsSameWidth(customWidths.get(), width); }

bool AppSettings::isPresetWidth(double width) const { return containsSameWidth(widthPresets.get(), width); }

std::optional<WidthEditError> AppSettings::canAddWidth(std::int64_t percentage, std::optional<double> replacing) const {
    if (!percentageInRange(percentage)) return WidthEditError::outOfRange;
    const double w = widthOf(percentage);
    for (double m : availableWidths()) {
        // Skips the width being edited so that it doesn't clash with itself: replacing 0.45 with
        // 45 percent passes, while adding 45 percent next to it is a duplicate.
        if (replacing && sameWidth(m, *replacing)) continue;
        if (sameWidth(m, w)) return WidthEditError::duplicate;
    }
    return std::nullopt;
}

std::optional<WidthEditError> AppSettings::addCustomWidth(std::int64_t percentage) {
    // Validation comes before the first set, so a refused percentage leaves both lists untouched.
    if (auto error = canAddWidth(percentage, std::nullopt)) return error;
    const double w = widthOf(percentage);
    auto customs = customWidths.get();
    customs.push_back(w);
    sortAscending(customs);
    customWidths.set(std::move(customs));
    // canAddWidth compares with the built-in and custom widths only, so the presets may already
    // hold this one and must not get it twice.
    if (!isPresetWidth(w)) {
        auto presets = widthPresets.get();
        presets.push_back(w);
        sortAscending(presets);
        widthPresets.set(std::move(presets));
    }
    return std::nullopt;
}

std::optional<WidthEditError> AppSettings::replaceCustomWidth(double oldWidth, std::int64_t percentage) {
    // Checked first, so an unknown old width gives notCustom even when the percentage is out of
    // range too.
    if (!isCustomWidth(oldWidth)) return WidthEditError::notCustom;
    if (auto error = canAddWidth(percentage, oldWidth)) return error;
    const double w = widthOf(percentage);

    // Changes the first match only and reports whether there was one. Sorting inside the loop is
    // sound because the function returns right after it, before the iteration goes on.
    auto replaceFirst = [&](std::vector<double>& list) {
        for (double& m : list) {
            if (sameWidth(m, oldWidth)) {
                m = w;
                sortAscending(list);
                return true;
            }
        }
        return false;
    };
    auto customs = customWidths.get();
    // The result can be ignored: isCustomWidth has already found a match in this list.
    replaceFirst(customs);
    customWidths.set(std::move(customs));
    auto presets = widthPresets.get();
    // The presets are written only if they held the old width. With customs {0.42}, presets {0.42,
    // 0.45} and a new-window width of 0.42, replacing 0.42 with 47 percent gives {0.47}, {0.45,
    // 0.47} and 0.47.
    if (replaceFirst(presets)) widthPresets.set(std::move(presets));
    if (sameWidth(newWindowWidth.get(), oldWidth)) newWindowWidth.set(w);
    return std::nullopt;
}

std::optional<WidthEditError> AppSettings::removeCustomWidth(double width) {
    if (!isCustomWidth(width)) return WidthEditError::notCustom;
    // Refused whenever the presets would be left empty, also when they hold several widths
    // that are all the same as this one.
    const auto& current = widthPresets.get();
    // all_of is true for an empty list, so emptiness is ruled out first; otherwise a custom width
    // could not be removed while there are no presets.
    const bool allSame =
        !current.empty() && std::all_of(current.begin(), current.end(), [&](double m) { return sameWidth(m, width); });
    if (allSame) return WidthEditError::lastPreset;

    auto customs = customWidths.get();
    // Erases every matching entry, unlike replaceCustomWidth, which changes just the first.
    std::erase_if(customs, [&](double m) { return sameWidth(m, width); });
    customWidths.set(std::move(customs));
    auto presets = widthPresets.get();
    std::erase_if(presets, [&](double m) { return sameWidth(m, width); });
    widthPresets.set(std::move(presets));
    return std::nullopt;
}

void AppSettings::togglePresetWidth(double width) {
    auto presets = widthPresets.get();
    auto it = std::find_if(presets.begin(), presets.end(), [&](double m) { return sameWidth(m, width); });
    if (it != presets.end()) {
        // Returns before any write, so the attempt to deselect the last preset publishes nothing.
        if (presets.size() < 2) return;
        presets.erase(it);
    } else {
        presets.push_back(width);
        sortAscending(presets);
    }
    widthPresets.set(std::move(presets));
}

// ---- bindings ---------------------------------------------------------------------------------

std::optional<Action> AppSettings::actionFor(const KeyCombo& combo) const { return actionHolding(bindings.get(), combo); }

BindingAddResult AppSettings::addBinding(const KeyCombo& combo, Action action) {
    const auto& current = bindings.get();
    // The command's own list is searched before the others; otherwise a combination it already
    // holds would be reported as taken, by itself.
    if (auto it = current.find(action); it != current.end()) {
        if (std::find(it->second.begin(), it->second.end(), combo) != it->second.end())
            return BindingAddResult::alreadyBound();
    }
    if (auto holder = actionFor(combo)) return BindingAddResult::taken(*holder);
    auto next = current;
    next[action].push_back(combo);
    bindings.set(std::move(next));
    return BindingAddResult::added();
}

void AppSettings::assignBinding(const KeyCombo& combo, Action action) {
    auto next = bindings.get();
    for (auto& [other, combos] : next) {
        // Other commands lose the combination but keep their entries, even if these become empty.
        if (other != action) std::erase(combos, combo);
    }
    auto& own = next[action];
    // Keeps the combination at its present place when the command already has it, so assigning
    // twice adds no duplicate.
    if (std::find(own.begin(), own.end(), combo) == own.end()) own.push_back(combo);
    bindings.set(std::move(next));
}

void AppSettings::removeBinding(const KeyCombo& combo, Action action) {
    auto next = bindings.get();
    // The entry stays when its last combination goes. decodeStoredBindings takes a stored empty
    // list as the command's choice and gives it no defaults, so the removal isn't undone by them.
    if (auto it = next.find(action); it != next.end()) std::erase(it->second, combo);
    bindings.set(std::move(next));
}

ShortcutConflicts AppSettings::conflicts(const KeyCombo& combo, Action action,
                                         const std::unordered_set<KeyCombo>& systemShortcuts) const {
    const auto holder = actionFor(combo);
    ShortcutConflicts c;
    // Only the first holder counts. If another command comes before this one with the same
    // combination, that one is the conflict and alreadyAssigned is false.
    c.action = holder && *holder != action ? holder : std::nullopt;
    c.alreadyAssigned = holder == action;
    c.isSystemShortcut = systemShortcuts.count(combo) > 0;
    return c;
}

}  // namespace sliverine
