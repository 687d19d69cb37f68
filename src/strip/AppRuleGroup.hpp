#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Json.hpp"
#include "strip/DisplayStripKey.hpp"

namespace sliverine {

/// Marks the column in which an app rule collects one application's windows within one scope.
struct AppRuleGroup {
    std::string bundleID;
    DisplayStripKey scope;

    friend bool operator==(const AppRuleGroup&, const AppRuleGroup&) = default;
};

}  // namespace sliverine

/// {"bundleID": text, "scope": scope}, both required.
template <>
struct platform::JsonCodec<sliverine::AppRuleGroup> {
    static Json encode(const sliverine::AppRuleGroup& g);
    static std::optional<sliverine::AppRuleGroup> decode(const Json& j, JsonContext& ctx);
};
