/*
 * Converts remembered rule decisions to and from JSON text, counting broken pairs instead of
 * failing on them.
 */
#include "window_manager/tracking/RuleDecisionRecords.hpp"

#include "platform/foundation/Json.hpp"

namespace sliverine {

DecodedRuleDecisions decodeRuleDecisions(std::string_view text) {
    DecodedRuleDecisions out;
    auto json = platform::parseJson(text);
    // An odd length leaves an id without its decision: [41, d, 57] has three elements and is
    // refused whole.
    if (!json || !json->is_array() || json->size() % 2 != 0) {
        out.wholeUnreadable = true;
        return out;
    }
    for (std::size_t i = 0; i + 1 < json->size(); i += 2) {
        auto id = platform::fromJson<std::uint32_t>((*json)[i]);
        auto decision = platform::fromJson<WindowRuleDecision>((*json)[i + 1]);
        if (id && decision) {
            // If an id occurs twice, the later readable pair wins.
            out.decisions[*id] = std::move(*decision);
        } else {
            ++out.droppedEntries;
        }
    }
    return out;
}

std::string encodeRuleDecisions(const std::map<std::uint32_t, WindowRuleDecision>& decisions) {
    return platform::dumpJson(platform::toJson(decisions));
}

}  // namespace sliverine
