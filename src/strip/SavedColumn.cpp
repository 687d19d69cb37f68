/*
 * Turns one saved column into a JSON object and back. Encoding always writes the window list and
 * the proportion, and an optional field just when it is set, so an unset field is still unset
 * after a round trip. Decoding reads the fields, then removes repeated windows.
 */
#include "strip/SavedColumn.hpp"

#include <unordered_set>

platform::Json platform::JsonCodec<sliverine::SavedColumn>::encode(const sliverine::SavedColumn& c) {
    Json j = Json::object();
    j["windows"] = toJson(c.windows);
    j["proportion"] = c.proportion;
    if (c.fillsCarouselWidth) j["fillsCarouselWidth"] = *c.fillsCarouselWidth;
    if (c.stackHeightRatios) j["stackHeightRatios"] = toJson(*c.stackHeightRatios);
    if (c.presentation) j["presentation"] = toJson(*c.presentation);
    if (c.selectedWindow) j["selectedWindow"] = *c.selectedWindow;
    if (c.appRuleGroup) j["appRuleGroup"] = toJson(*c.appRuleGroup);
    if (c.pin) j["pin"] = toJson(*c.pin);
    return j;
}

std::optional<sliverine::SavedColumn> platform::JsonCodec<sliverine::SavedColumn>::decode(const Json& j,
                                                                                           JsonContext& ctx) {
    sliverine::SavedColumn c;
    JsonObjectReader r(j, ctx);
    // The chain stops at the first field that cannot be read, and the half-filled column is given
    // up.
    if (!r.required("windows", c.windows) || !r.required("proportion", c.proportion) ||
        !r.optional("fillsCarouselWidth", c.fillsCarouselWidth) ||
        !r.optional("stackHeightRatios", c.stackHeightRatios) || !r.optional("presentation", c.presentation) ||
        !r.optional("selectedWindow", c.selectedWindow) || !r.optional("appRuleGroup", c.appRuleGroup) ||
        !r.optional("pin", c.pin))
        return std::nullopt;
    // A hand-edited or damaged record may list a window twice; it has one place in a column.
    std::unordered_set<sliverine::WindowID> seen;
    // `insert` reports false for a window already seen, so the first place counts and the order is
    // kept: 7, 9, 7 is read as 7, 9.
    std::erase_if(c.windows, [&seen](sliverine::WindowID w) { return !seen.insert(w).second; });
    return c;
}
