#pragma once
// Points kept free at the edges of a display.

#include <optional>

#include "platform/foundation/Json.hpp"

namespace sliverine {

struct ReservedEdges {
    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;

    friend bool operator==(const ReservedEdges&, const ReservedEdges&) = default;
};

/// Each edge independently: not finite gives 0, otherwise rounded to a whole point (halves away
/// from zero) and kept within 0 to 400.
ReservedEdges sanitizedReservedEdges(double top, double bottom, double left, double right);
inline ReservedEdges sanitizedReservedEdges(const ReservedEdges& e) {
    return sanitizedReservedEdges(e.top, e.bottom, e.left, e.right);
}

}  // namespace sliverine

/// {"top", "bottom", "left", "right"}, all four required.
template <>
struct platform::JsonCodec<sliverine::ReservedEdges> {
    static Json encode(const sliverine::ReservedEdges& e);
    static std::optional<sliverine::ReservedEdges> decode(const Json& j, JsonContext& ctx);
};
