/*
 * Writes the dock settings to a JSON object and reads them back; both directions must use the same
 * key names, or stored settings no longer decode.
 */
#include "settings/WideloomDockSettings.hpp"

platform::Json platform::JsonCodec<sliverine::WideloomDockSettings>::encode(const sliverine::WideloomDockSettings& s) {
    Json j = Json::object();
    j["enabled"] = s.enabled;
    j["source"] = toJson(s.source);
    j["placement"] = toJson(s.placement);
    j["scrolling"] = toJson(s.scrolling);
    j["groupByApp"] = s.groupByApp;
    j["showFavorites"] = s.showFavorites;
    j["favorites"] = toJson(s.favorites);
    return j;
}

std::optional<sliverine::WideloomDockSettings> platform::JsonCodec<sliverine::WideloomDockSettings>::decode(
    const Json& j, JsonContext& ctx) {
    sliverine::WideloomDockSettings s;
    JsonObjectReader r(j, ctx);
    // Reading stops at the first field that fails, and the partly filled record is dropped, so
    // defaults never stand in for a missing field.
    if (!r.required("enabled", s.enabled) || !r.required("source", s.source) || !r.required("placement", s.placement) ||
        !r.required("scrolling", s.scrolling) || !r.required("groupByApp", s.groupByApp) ||
        !r.required("showFavorites", s.showFavorites) || !r.required("favorites", s.favorites))
        return std::nullopt;
    return s;
}
