/*
 * Lets GoogleTest show these records as values instead of raw bytes when an expectation fails. It
 * picks the overloads up by argument-dependent lookup, so they have to stay in the namespace of
 * the type they print, not in a test namespace.
 */
#pragma once
// Readable test output for geometry and strip records.

#include <ostream>

#include "platform/geometry/Geometry.hpp"
#include "strip/Strip.hpp"

namespace platform {
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}
inline void PrintTo(const Size& s, std::ostream* os) { *os << "(" << s.width << " x " << s.height << ")"; }
}  // namespace platform

namespace sliverine {
inline void PrintTo(const WindowFrame& f, std::ostream* os) {
    *os << "window " << f.window << " at ";
    platform::PrintTo(f.frame, os);
}
inline void PrintTo(const DisplayStripKey& k, std::ostream* os) { *os << k.storageKey(); }
inline void PrintTo(const ScrollRange& r, std::ostream* os) { *os << r.lo << "…" << r.hi; }
}  // namespace sliverine
