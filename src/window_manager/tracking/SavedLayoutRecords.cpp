#include "window_manager/tracking/SavedLayoutRecords.hpp"

#include <charconv>
#include <optional>

#include "platform/foundation/Json.hpp"

namespace sliverine {

namespace {

template <class V>
DecodedTable<V> decodeTable(std::string_view text, bool legacyKeys) {
    DecodedTable<V> out;
    auto json = platform::parseJson(text);
    if (!json || !json->is_object()) {
        out.unreadable = "not a JSON object";
        return out;
    }
    std::size_t dropped = 0;
    for (const auto& [key, value] : json->items()) {
        std::optional<std::string> name = key;
        if (legacyKeys) name = canonicalSpaceID(key);
        auto entry = platform::fromJson<V>(value);
        if (!name || !entry) {
            ++dropped;
            continue;
        }
        out.entries.insert_or_assign(*name, std::move(*entry));
    }
    if (dropped > 0) out.unreadable = std::to_string(dropped) + (dropped == 1 ? " entry" : " entries") + " left out";
    return out;
}

}  // namespace

std::optional<std::string> canonicalSpaceID(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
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
