/*
 * Builds per-application rules, titles them for the rule editor, cleans lists of them and converts
 * them to and from JSON. A rule's placement options stay at their declared defaults unless
 * something sets them. Decoding checks the members' kinds, not their ranges, so a decoded list
 * still has to pass through sanitizedRules to get trimmed, unique identifiers and widths and
 * shares within bounds.
 */
#include "settings/AppRule.hpp"

#include "platform/foundation/Localization.hpp"
#include "settings/TextTools.hpp"

namespace sliverine {

AppRule AppRule::tiling(std::string bundleID) {
    AppRule r;
    r.bundleID = std::move(bundleID);
    return r;
}

AppRule AppRule::floatingRule(std::string bundleID) {
    AppRule r;
    r.bundleID = std::move(bundleID);
    r.disposition = Disposition::floating;
    return r;
}

bool AppRule::hasPlacementOptions() const {
    return initialWidth.has_value() || grouping != Grouping::separate || position != Position::afterFocus;
}

std::string title(AppRule::Disposition d) {
    switch (d) {
        case AppRule::Disposition::tile: return platform::localized("Include in strip");
        case AppRule::Disposition::floating: return platform::localized("Keep floating");
    }
    return std::string(rawValue(d));
}

std::string title(AppRule::Grouping g) {
    switch (g) {
        case AppRule::Grouping::separate: return platform::localized("Separate columns");
        case AppRule::Grouping::stack: return platform::localized("Stack");
        case AppRule::Grouping::tabbed: return platform::localized("Tabbed column");
    }
    return std::string(rawValue(g));
}

std::string title(AppRule::Position p) {
    switch (p) {
        case AppRule::Position::afterFocus: return platform::localized("After focused column");
        case AppRule::Position::start: return platform::localized("Start of strip");
        case AppRule::Position::end: return platform::localized("End of strip");
    }
    return std::string(rawValue(p));
}

// The first rule for an identifier wins and the order of the kept rules is unchanged. Identifiers
// are compared after trimming, so " a.b" followed by "a.b" leaves one rule, stored as "a.b".
std::vector<AppRule> sanitizedRules(const std::vector<AppRule>& rules) {
    std::vector<AppRule> out;
    for (const auto& rule : rules) {
        std::string id = platform::trimmingWhitespaceAndNewlines(rule.bundleID);
        if (id.empty() || containsWhitespaceOrNewline(id)) continue;
        bool taken = false;
        for (const auto& kept : out) taken = taken || kept.bundleID == id;
        if (taken) continue;
        AppRule copy = rule;
        copy.bundleID = std::move(id);
        // The range test is negated so that NaN, which fails both comparisons, is cleared too. A
        // width of 1.2 is cleared but the rule itself stays.
        if (copy.initialWidth && !(*copy.initialWidth >= 0.1 && *copy.initialWidth <= 1.0)) copy.initialWidth.reset();
        if (copy.stackShare && !(*copy.stackShare >= 0.1 && *copy.stackShare <= 0.9)) copy.stackShare.reset();
        out.push_back(std::move(copy));
    }
    return out;
}

}  // namespace sliverine

platform::Json platform::JsonCodec<sliverine::AppRule>::encode(const sliverine::AppRule& r) {
    Json j = Json::object();
    j["bundleID"] = r.bundleID;
    j["disposition"] = toJson(r.disposition);
    // Absent options are left out of the object, not written as null.
    if (r.initialWidth) j["initialWidth"] = *r.initialWidth;
    j["grouping"] = toJson(r.grouping);
    if (r.stackShare) j["stackShare"] = *r.stackShare;
    j["position"] = toJson(r.position);
    return j;
}

std::optional<sliverine::AppRule> platform::JsonCodec<sliverine::AppRule>::decode(const Json& j, JsonContext& ctx) {
    sliverine::AppRule r;
    JsonObjectReader reader(j, ctx);
    // The chain stops at the first member that does not read, and the whole rule is then refused.
    if (!reader.required("bundleID", r.bundleID) || !reader.required("disposition", r.disposition) ||
        !reader.optional("initialWidth", r.initialWidth) || !reader.required("grouping", r.grouping) ||
        !reader.optional("stackShare", r.stackShare) || !reader.required("position", r.position))
        return std::nullopt;
    return r;
}
