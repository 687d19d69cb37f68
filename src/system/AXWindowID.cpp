/*
 * Asks a platform function, looked up on first use, for a window's number and folds a missing
 * function, a failed call and a zero answer into one empty result.
 */
#include "system/AXWindowID.hpp"

#include "system/ResolvedOnce.hpp"

namespace sliverine {

namespace {

// The function-local static gives all calls one shared lookup.
ResolvedOnce<platform::AXWindowNumberFunction>& windowNumberLookup() {
    static ResolvedOnce<platform::AXWindowNumberFunction> lookup(&platform::axResolveWindowNumberFunction);
    return lookup;
}

}  // namespace

std::optional<std::uint32_t> axWindowID(const platform::AXElement& element) {
    const auto lookup = windowNumberLookup().get();
    if (!lookup) return std::nullopt;
    std::uint32_t number = 0;
    if (lookup(element, &number) != platform::AXError::success || number == 0) return std::nullopt;
    return number;
}

}  // namespace sliverine
