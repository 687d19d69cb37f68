#pragma once
// The stored form of the remembered rule decisions: a flat JSON array [window id, decision, …].

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "settings/WindowRuleDecision.hpp"

namespace sliverine {

struct DecodedRuleDecisions {
    std::map<std::uint32_t, WindowRuleDecision> decisions;
    /// Not a JSON array of pairs at all: nothing of it is used.
    bool wholeUnreadable = false;
    /// Pairs that did not decode and were left out.
    std::int64_t droppedEntries = 0;
};

/// Reads each pair on its own: a pair whose id or decision does not decode is left out.
DecodedRuleDecisions decodeRuleDecisions(std::string_view text);
std::string encodeRuleDecisions(const std::map<std::uint32_t, WindowRuleDecision>& decisions);

}  // namespace sliverine
