#pragma once

#include <cstddef>
#include <optional>

#include "platform/foundation/Json.hpp"
#include "strip/DisplayStripKey.hpp"
#include "strip/EdgeSide.hpp"

namespace sliverine {

/// A column's pin to a screen edge within one strip scope. One column per side and scope holds
/// a given pin.
struct ColumnPin {
    EdgeSide side = EdgeSide::left;
    DisplayStripKey scope;

    friend bool operator==(const ColumnPin&, const ColumnPin&) = default;
};

}  // namespace sliverine

template <>
struct std::hash<sliverine::ColumnPin> {
    std::size_t operator()(const sliverine::ColumnPin& p) const noexcept;
};

/// {"side": "left" | "right", "scope": scope}, both required.
template <>
struct platform::JsonCodec<sliverine::ColumnPin> {
    static Json encode(const sliverine::ColumnPin& p);
    static std::optional<sliverine::ColumnPin> decode(const Json& j, JsonContext& ctx);
};
