#pragma once
// What the window manager remembers of one window's rule: the rule that applied when the window
// was admitted, a disposition chosen by hand, and whether the rule's placement was carried out.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/Json.hpp"
#include "settings/AppRule.hpp"

namespace sliverine {

struct WindowRuleDecision {
    /// The application instance that owned the window.
    struct Owner {
        std::int32_t pid = 0;
        std::optional<std::string> bundleID;
        /// When the application instance was launched.
        std::optional<platform::Date> launchDate;

        friend bool operator==(const Owner&, const Owner&) = default;
    };

    Owner owner;
    std::optional<AppRule> rule;
    /// Chosen by hand for this window; overrides the rule.
    std::optional<AppRule::Disposition> manual;
    /// The rule's placement options have been carried out for the window.
    bool hasPlaced = false;

    friend bool operator==(const WindowRuleDecision&, const WindowRuleDecision&) = default;

    /// The hand-chosen disposition, else the rule's, else tile.
    AppRule::Disposition effectiveDisposition() const;
    /// The rule when it tiles and the window was not floated by hand; otherwise none.
    std::optional<AppRule> placementRule() const;

    /// Replaces the rule. With `reportPlacement`: whether the window, still tiled, has (or had)
    /// placement options to carry out; `hasPlaced` is left alone. Without it: a tiled window is
    /// marked for placement again, and the result is false.
    bool updateRule(std::optional<AppRule> newRule, bool reportPlacement);
};

}  // namespace sliverine

/// {"pid", "bundleID"?, "launchDate"? (seconds since 2001-01-01 UTC)}.
template <>
struct platform::JsonCodec<sliverine::WindowRuleDecision::Owner> {
    static Json encode(const sliverine::WindowRuleDecision::Owner& o);
    static std::optional<sliverine::WindowRuleDecision::Owner> decode(const Json& j, JsonContext& ctx);
};

/// {"owner", "rule"?, "manual"?, "hasPlaced"}.
template <>
struct platform::JsonCodec<sliverine::WindowRuleDecision> {
    static Json encode(const sliverine::WindowRuleDecision& d);
    static std::optional<sliverine::WindowRuleDecision> decode(const Json& j, JsonContext& ctx);
};
