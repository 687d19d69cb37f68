#pragma once
// The persisted form of a strip.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.hpp"
#include "strip/HeightRows.hpp"
#include "strip/LayoutMetrics.hpp"
#include "strip/SavedColumn.hpp"
#include "strip/WindowID.hpp"

namespace sliverine {

struct SavedStrip {
    std::vector<SavedColumn> columns;
    /// May point past the saved columns; clamp it before it focuses a live strip.
    std::int64_t focusedIndex = 0;
    std::optional<HeightRows> preferredHeights;
    /// Keyed by display id.
    std::optional<std::map<std::string, WindowID>> lastFocusedWindows;
    /// The active window of the focused column when the strip was saved.
    std::optional<WindowID> focusedWindow;
    /// The scroll target when the strip was saved.
    std::optional<double> scrollPosition;

    /// Every field equal. The focus and scroll, which a key changes most often, are compared
    /// before the columns and heights, which are long.
    friend bool operator==(const SavedStrip& a, const SavedStrip& b) {
        return a.focusedIndex == b.focusedIndex && a.focusedWindow == b.focusedWindow && a.scrollPosition == b.scrollPosition &&
               a.lastFocusedWindows == b.lastFocusedWindows && a.columns == b.columns && a.preferredHeights == b.preferredHeights;
    }

    /// Rescales the remembered heights from one usable height to another.
    void rescalePreferredHeights(const LayoutMetrics& oldMetrics, const LayoutMetrics& newMetrics);

    /// Puts pinned columns saved apart, by scope storage text, back into the strip: every pin of
    /// those scopes comes from the pinned columns alone, and each pinned column takes the place of
    /// the first column that held one of its windows.
    SavedStrip remappingScopes(const std::map<std::string, std::vector<SavedColumn>>& pinnedColumns) const;
};

}  // namespace sliverine

/// The remembered heights as a window-keyed table: a flat array [id, height, id, height, ...].
template <>
struct platform::JsonCodec<sliverine::HeightRows> {
    static Json encode(const sliverine::HeightRows& rows);
    static std::optional<sliverine::HeightRows> decode(const Json& j, JsonContext& ctx);
};

/// A JSON object keyed by the field names; "columns" and "focusedIndex" are required. A stored
/// strip that repeats itself is read so that no window sits in two columns (a later column loses
/// the repeated window and is dropped when nothing is left) and no two columns carry one pin.
template <>
struct platform::JsonCodec<sliverine::SavedStrip> {
    static Json encode(const sliverine::SavedStrip& s);
    static std::optional<sliverine::SavedStrip> decode(const Json& j, JsonContext& ctx);
};
