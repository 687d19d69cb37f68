/*
 * Hashes a column pin for unordered containers and converts it to and from JSON, where a missing
 * or undecodable side or scope yields no pin.
 */
#include "strip/ColumnPin.hpp"

#include <functional>

std::size_t std::hash<sliverine::ColumnPin>::operator()(const sliverine::ColumnPin& p) const noexcept {
    std::size_t h = std::hash<sliverine::DisplayStripKey>{}(p.scope);
    // Only the two fields that equality compares enter the hash, so equal pins hash alike.
    return h ^ (static_cast<std::size_t>(p.side) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

platform::Json platform::JsonCodec<sliverine::ColumnPin>::encode(const sliverine::ColumnPin& p) {
    Json j = Json::object();
    j["side"] = toJson(p.side);
    j["scope"] = toJson(p.scope);
    return j;
}

std::optional<sliverine::ColumnPin> platform::JsonCodec<sliverine::ColumnPin>::decode(const Json& j,
                                                                                       JsonContext& ctx) {
    sliverine::ColumnPin p;
    JsonObjectReader r(j, ctx);
    if (!r.required("side", p.side) || !r.required("scope", p.scope)) return std::nullopt;
    return p;
}
