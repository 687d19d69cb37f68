#include "settings/WindowRuleDecision.hpp"

namespace sliverine {

AppRule::Disposition WindowRuleDecision::effectiveDisposition() const {
    if (manual) return *manual;
    if (rule) return rule->disposition;
    return AppRule::Disposition::tile;
}

std::optional<AppRule> WindowRuleDecision::placementRule() const {
    if (rule && rule->disposition == AppRule::Disposition::tile && manual != AppRule::Disposition::floating) return rule;
    return std::nullopt;
}

bool WindowRuleDecision::updateRule(std::optional<AppRule> newRule, bool reportPlacement) {
    const auto before = placementRule();
    const bool oldOptions = before && before->hasPlacementOptions();
    rule = std::move(newRule);
    if (reportPlacement) {
        if (effectiveDisposition() == AppRule::Disposition::floating) return false;
        if (oldOptions) return true;
        const auto after = placementRule();
        return after && after->hasPlacementOptions();
    }
    if (effectiveDisposition() == AppRule::Disposition::tile) hasPlaced = false;
    return false;
}

}  // namespace sliverine

platform::Json platform::JsonCodec<sliverine::WindowRuleDecision::Owner>::encode(
    const sliverine::WindowRuleDecision::Owner& o) {
    Json j = Json::object();
    j["pid"] = o.pid;
    if (o.bundleID) j["bundleID"] = *o.bundleID;
    if (o.launchDate) j["launchDate"] = toJson(*o.launchDate);
    return j;
}

std::optional<sliverine::WindowRuleDecision::Owner> platform::JsonCodec<sliverine::WindowRuleDecision::Owner>::decode(
    const Json& j, JsonContext& ctx) {
    sliverine::WindowRuleDecision::Owner o;
    JsonObjectReader r(j, ctx);
    if (!r.required("pid", o.pid) || !r.optional("bundleID", o.bundleID) || !r.optional("launchDate", o.launchDate))
        return std::nullopt;
    return o;
}

platform::Json platform::JsonCodec<sliverine::WindowRuleDecision>::encode(const sliverine::WindowRuleDecision& d) {
    Json j = Json::object();
    j["owner"] = toJson(d.owner);
    if (d.rule) j["rule"] = toJson(*d.rule);
    if (d.manual) j["manual"] = toJson(*d.manual);
    j["hasPlaced"] = d.hasPlaced;
    return j;
}

std::optional<sliverine::WindowRuleDecision> platform::JsonCodec<sliverine::WindowRuleDecision>::decode(
    const Json& j, JsonContext& ctx) {
    sliverine::WindowRuleDecision d;
    JsonObjectReader r(j, ctx);
    if (!r.required("owner", d.owner) || !r.optional("rule", d.rule) || !r.optional("manual", d.manual) ||
        !r.required("hasPlaced", d.hasPlaced))
        return std::nullopt;
    return d;
}
