#pragma once
// The persisted form of a column.

#include <map>
#include <optional>
#include <vector>

#include "platform/foundation/Json.hpp"
#include "strip/AppRuleGroup.hpp"
#include "strip/ColumnPin.hpp"
#include "strip/ColumnPresentation.hpp"
#include "strip/WindowID.hpp"

namespace sliverine {

struct SavedColumn {
    std::vector<WindowID> windows;
    double proportion = 0;
    /// Written only as true; absent means false.
    std::optional<bool> fillsCarouselWidth;
    /// Absent for equal shares.
    std::optional<std::map<WindowID, double>> stackHeightRatios;
    /// Written only for tabbed columns; absent means stack.
    std::optional<ColumnPresentation> presentation;
    /// The active tab; written only for tabbed columns.
    std::optional<WindowID> selectedWindow;
    std::optional<AppRuleGroup> appRuleGroup;
    std::optional<ColumnPin> pin;

    /// All eight fields equal; a not-a-number proportion equals nothing.
    friend bool operator==(const SavedColumn&, const SavedColumn&) = default;
};

}  // namespace sliverine

/// A JSON object keyed by the field names; "windows" and "proportion" are required, an absent
/// optional field is left out. A window repeated within the column is read once.
template <>
struct platform::JsonCodec<sliverine::SavedColumn> {
    static Json encode(const sliverine::SavedColumn& c);
    static std::optional<sliverine::SavedColumn> decode(const Json& j, JsonContext& ctx);
};
