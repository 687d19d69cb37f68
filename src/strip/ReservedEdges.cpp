/*
 * Brings four edge values to whole numbers from 0 to 400, each on its own, and converts them to
 * and from a JSON object with one key per edge.
 */
#include "strip/ReservedEdges.hpp"

#include <cmath>

namespace sliverine {

namespace {

double sanitizedEdge(double v) {
    // Tested before the upper bound, so infinity gives 0 rather than 400.
    if (!std::isfinite(v)) return 0;
    // Rounding comes before the bounds, with halves away from zero: 0.4 gives 0, 0.5 gives 1 and
    // 400.4 gives 400.
    const double r = std::round(v);
    if (r <= 0) return 0;
    if (r > 400) return 400;
    return r;
}

}  // namespace

ReservedEdges sanitizedReservedEdges(double top, double bottom, double left, double right) {
    return {sanitizedEdge(top), sanitizedEdge(bottom), sanitizedEdge(left), sanitizedEdge(right)};
}

}  // namespace sliverine

platform::Json platform::JsonCodec<sliverine::ReservedEdges>::encode(const sliverine::ReservedEdges& e) {
    Json j = Json::object();
    j["top"] = e.top;
    j["bottom"] = e.bottom;
    j["left"] = e.left;
    j["right"] = e.right;
    return j;
}

std::optional<sliverine::ReservedEdges> platform::JsonCodec<sliverine::ReservedEdges>::decode(const Json& j,
                                                                                               JsonContext& ctx) {
    sliverine::ReservedEdges e;
    JsonObjectReader r(j, ctx);
    // The first edge that cannot be read ends the reading, and no partly filled value is returned.
    if (!r.required("top", e.top) || !r.required("bottom", e.bottom) || !r.required("left", e.left) ||
        !r.required("right", e.right))
        return std::nullopt;
    return e;
}
