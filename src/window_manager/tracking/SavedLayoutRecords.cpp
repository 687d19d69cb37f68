/*
 * Decodes stored strips and pins into tables that carry both the readable entries and a text
 * telling what was lost. The public decoders share decodeTable, which reads entry by entry. For
 * the older layout it also takes the keys in text order and passes them through canonicalSpaceID,
 * so that different spellings of one Space meet under one key.
 */
#include "window_manager/tracking/SavedLayoutRecords.hpp"

#include <charconv>
#include <optional>
#include <vector>

#include "platform/foundation/Json.hpp"

namespace sliverine {

namespace {

/// The member names of a JSON object in the order the text holds them.
std::vector<std::string> memberNamesInTextOrder(std::string_view text) {
    // ordered_json keeps the members in text order. Malformed text throws nothing here and gives
    // no names.
    const auto ordered = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    std::vector<std::string> names;
    if (!ordered.is_object()) return names;
    for (const auto& [name, value] : ordered.items()) names.push_back(name);
    return names;
}

/// Reads the entries of a stored table. Older per-Space keys are brought to their canonical form;
/// when several name one Space ("5", "+5", "05"), the first in the text is read.
template <class V>
DecodedTable<V> decodeTable(std::string_view text, bool legacyKeys) {
    DecodedTable<V> out;
    auto json = platform::parseJson(text);
    if (!json || !json->is_object()) {
        out.unreadable = "not a JSON object";
        return out;
    }
    std::vector<std::string> names;
    if (legacyKeys) {
        names = memberNamesInTextOrder(text);
    } else {
        for (const auto& [name, value] : json->items()) names.push_back(name);
    }
    std::size_t dropped = 0;
    for (const auto& key : names) {
        std::optional<std::string> name = key;
        if (legacyKeys) name = canonicalSpaceID(key);
        auto entry = platform::fromJson<V>(json->at(key));
        if (!name || !entry) {
            ++dropped;
            continue;
        }
        // emplace keeps the first: with "+5" before "5", the strip of "+5" stays and the other is
        // not counted as dropped. If the first did not decode, the second is used.
        out.entries.emplace(*name, std::move(*entry));
    }
    if (dropped > 0) out.unreadable = std::to_string(dropped) + (dropped == 1 ? " entry" : " entries") + " left out";
    return out;
}

}  // namespace

std::optional<std::string> canonicalSpaceID(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    // Only one sign is taken off, so "+-5" fails here; after the plus is removed below it would
    // otherwise read as -5.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // from_chars accepts a minus but no plus. "+05" becomes "05", reads as 5 and returns "5".
    std::string plain(text.front() == '+' ? text.substr(1) : text);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
    return std::to_string(value);
}

DecodedTable<SavedStrip> decodeSavedLayout(std::string_view text) { return decodeTable<SavedStrip>(text, false); }

DecodedTable<std::vector<SavedColumn>> decodeSavedPins(std::string_view text) {
    return decodeTable<std::vector<SavedColumn>>(text, false);
}

DecodedTable<SavedStrip> decodeLegacyLayout(std::string_view text) { return decodeTable<SavedStrip>(text, true); }

}  // namespace sliverine
