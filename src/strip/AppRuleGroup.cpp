/*
 * Turns an application and scope pair into a JSON object and back; reading gives nothing unless
 * both members decode, so a half-filled group is not handed to the caller.
 */
#include "strip/AppRuleGroup.hpp"

platform::Json platform::JsonCodec<sliverine::AppRuleGroup>::encode(const sliverine::AppRuleGroup& g) {
    Json j = Json::object();
    j["bundleID"] = g.bundleID;
    j["scope"] = toJson(g.scope);
    return j;
}

std::optional<sliverine::AppRuleGroup> platform::JsonCodec<sliverine::AppRuleGroup>::decode(const Json& j,
                                                                                             JsonContext& ctx) {
    sliverine::AppRuleGroup g;
    JsonObjectReader r(j, ctx);
    if (!r.required("bundleID", g.bundleID) || !r.required("scope", g.scope)) return std::nullopt;
    return g;
}
