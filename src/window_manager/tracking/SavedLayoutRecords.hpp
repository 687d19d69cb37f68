#pragma once
// The stored forms of the saved strips and pins: JSON objects keyed by a strip scope's storage
// text. Every entry decodes on its own, so that one broken entry costs only itself.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "strip/SavedColumn.hpp"
#include "strip/SavedStrip.hpp"

namespace sliverine {

/// What reading one stored table came to.
template <class V>
struct DecodedTable {
    std::map<std::string, V> entries;
    /// Why the stored value cannot be kept whole ("not a JSON object", "2 entries left out");
    /// empty when every entry was read.
    std::string unreadable;
};

/// "layout.v2": storage text → saved strip.
DecodedTable<SavedStrip> decodeSavedLayout(std::string_view text);
/// "layout.pins": storage text → the pinned columns of that scope.
DecodedTable<std::vector<SavedColumn>> decodeSavedPins(std::string_view text);
/// The older per-Space "layout.v1": Space id text → saved strip. Keys come back in canonical
/// decimal form; a key that is no signed 64-bit integer counts as unreadable.
DecodedTable<SavedStrip> decodeLegacyLayout(std::string_view text);

/// The canonical decimal text of an optionally signed decimal integer within 64 bits; none for
/// anything else (blanks, other characters, out of range).
std::optional<std::string> canonicalSpaceID(std::string_view text);

}  // namespace sliverine
