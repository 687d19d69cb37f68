/*
 * Reads and writes saved strips as JSON, and adapts a saved strip to a new usable height or to
 * pinned columns kept apart from it. Decoding settles repeated windows and pins before it returns
 * the strip, while remapping works on a copy and leaves the original as it was. Both can drop
 * columns, so both also correct the focused index.
 */
#include "strip/SavedStrip.hpp"

#include <algorithm>
#include <unordered_set>

namespace sliverine {

void SavedStrip::rescalePreferredHeights(const LayoutMetrics& oldMetrics, const LayoutMetrics& newMetrics) {
    if (!preferredHeights) return;
    // By the rule a live strip's heights follow; displays change seldom, so the rows go through a map.
    auto heights = preferredHeights->toMap();
    rescaleRememberedHeights(heights, oldMetrics, newMetrics);
    *preferredHeights = HeightRows(heights);
}

SavedStrip SavedStrip::remappingScopes(const std::map<std::string, std::vector<SavedColumn>>& pinnedColumns) const {
    if (pinnedColumns.empty()) return *this;
    SavedStrip result = *this;
    auto& list = result.columns;

    // Inserting and dropping columns shifts the indexes, so the focus is carried as a window: the
    // selected one, or the column's first when none is selected. An index out of range carries
    // nothing.
    std::optional<WindowID> focusWindow;
    if (focusedIndex >= 0 && focusedIndex < static_cast<std::int64_t>(list.size())) {
        const SavedColumn& focused = list[static_cast<std::size_t>(focusedIndex)];
        if (focused.selectedWindow) {
            focusWindow = focused.selectedWindow;
        } else if (!focused.windows.empty()) {
            focusWindow = focused.windows.front();
        }
    }

    // The pins of these scopes come from the pinned columns alone.
    for (auto& column : list) {
        // This has to run before the insertions, or it would also clear the pins that the incoming
        // columns bring.
        if (column.pin && pinnedColumns.count(column.pin->scope.storageKey())) column.pin.reset();
    }

    for (const auto& [scope, pinned] : pinnedColumns) {
        for (const SavedColumn& incoming : pinned) {
            const std::unordered_set<WindowID> taken(incoming.windows.begin(), incoming.windows.end());
            auto holds = [&taken](const SavedColumn& c) {
                return std::any_of(c.windows.begin(), c.windows.end(), [&taken](WindowID w) { return taken.count(w); });
            };
            // The place is looked up before the windows are taken out, since afterwards no column
            // would hold them. Without a holder it is the end of the list.
            const auto at = std::find_if(list.begin(), list.end(), holds) - list.begin();
            for (auto& column : list) {
                std::erase_if(column.windows, [&taken](WindowID w) { return taken.count(w) != 0; });
            }
            // Emptied columns are still in the list, so the place is still right. Columns (1), (2,
            // 3), (4) with an incoming (3) become (1), (3), (2), (4).
            list.insert(list.begin() + at, incoming);
        }
    }
    std::erase_if(list, [](const SavedColumn& c) { return c.windows.empty(); });

    // A window found in no column, such as a selected one its column did not list, leaves the
    // copied index alone.
    if (focusWindow) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& w = list[i].windows;
            if (std::find(w.begin(), w.end(), *focusWindow) != w.end()) {
                result.focusedIndex = static_cast<std::int64_t>(i);
                break;
            }
        }
    }
    return result;
}

}  // namespace sliverine

platform::Json platform::JsonCodec<sliverine::HeightRows>::encode(const sliverine::HeightRows& rows) {
    Json a = Json::array();
    // Windows 7 and 9 with heights 300 and 450 give 7, 300, 9, 450.
    for (const auto& [window, height] : rows) {
        a.push_back(window);
        a.push_back(height);
    }
    return a;
}

std::optional<sliverine::HeightRows> platform::JsonCodec<sliverine::HeightRows>::decode(const Json& j, JsonContext& ctx) {
    auto map = decodeJson<std::map<std::uint32_t, double>>(j, ctx);
    if (!map) return std::nullopt;
    return sliverine::HeightRows(*map);
}

platform::Json platform::JsonCodec<sliverine::SavedStrip>::encode(const sliverine::SavedStrip& s) {
    Json j = Json::object();
    j["columns"] = toJson(s.columns);
    j["focusedIndex"] = s.focusedIndex;
    if (s.preferredHeights) j["preferredHeights"] = toJson(*s.preferredHeights);
    if (s.lastFocusedWindows) j["lastFocusedWindows"] = toJson(*s.lastFocusedWindows);
    if (s.focusedWindow) j["focusedWindow"] = *s.focusedWindow;
    if (s.scrollPosition) j["scrollPosition"] = *s.scrollPosition;
    return j;
}

std::optional<sliverine::SavedStrip> platform::JsonCodec<sliverine::SavedStrip>::decode(const Json& j,
                                                                                         JsonContext& ctx) {
    using namespace sliverine;
    SavedStrip s;
    JsonObjectReader r(j, ctx);
    if (!r.required("columns", s.columns) || !r.required("focusedIndex", s.focusedIndex) ||
        !r.optional("preferredHeights", s.preferredHeights) ||
        !r.optional("lastFocusedWindows", s.lastFocusedWindows) || !r.optional("focusedWindow", s.focusedWindow) ||
        !r.optional("scrollPosition", s.scrollPosition))
        return std::nullopt;

    // A stored strip that repeats itself is read as the strip it can have been: a window keeps
    // its first column, a column left with nothing is dropped (the focus stays on its column),
    // and a pin held by an earlier column is dropped from a later one.
    std::unordered_set<WindowID> placed;
    std::unordered_set<ColumnPin> pins;
    std::vector<SavedColumn> kept;
    kept.reserve(s.columns.size());
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
        SavedColumn& c = s.columns[i];
        // A column stored empty is kept; just those emptied by the repeats are dropped.
        const bool wasEmpty = c.windows.empty();
        std::vector<WindowID> repeated;
        std::erase_if(c.windows, [&](WindowID w) {
            if (!placed.count(w)) return false;
            repeated.push_back(w);
            return true;
        });
        if (c.stackHeightRatios) {
            for (WindowID w : repeated) c.stackHeightRatios->erase(w);
        }
        if (c.windows.empty() && !wasEmpty) {
            // `kept.size()` is the index this column would have got, and the focus has already
            // been lowered for earlier drops, so the two are comparable. With columns (1), (1),
            // (2) and focus 2, dropping the second lowers the focus to 1, where (2) now sits. If
            // the focused column itself is dropped, the index stays and means the next one kept.
            if (static_cast<std::int64_t>(kept.size()) < s.focusedIndex) --s.focusedIndex;
            continue;
        }
        placed.insert(c.windows.begin(), c.windows.end());
        // A dropped column never gets here, so its pin does not count as taken.
        if (c.pin && !pins.insert(*c.pin).second) c.pin.reset();
        kept.push_back(std::move(c));
    }
    s.columns = std::move(kept);
    return s;
}
