#include "window_manager/StoredRecords.hpp"

#include <algorithm>

#include "platform/foundation/PropertyList.hpp"

namespace sliverine {

std::optional<std::string> keepStoredValueAside(platform::Defaults& defaults, std::string_view key,
                                                const platform::Log& log, std::string_view why) {
    // The readable part stays under the key until the next save writes the record whole: the
    // shared keep-aside moves the value, so it is put back.
    auto value = defaults.objectForKey(key);
    if (!defaults.hasValue(key) || !value) return std::nullopt;
    auto aside = platform::keepUnreadableValue(defaults, key, why, "what could be read", log);
    if (aside) defaults.set(key, *value);
    return aside;
}

std::optional<std::string> keepUnreadableRecord(platform::Defaults& defaults, std::string_view key,
                                                const platform::Log& log, std::string_view why) {
    return platform::keepUnreadableValue(defaults, key, why, "an empty record", log);
}

std::optional<std::string> storedRecordText(platform::Defaults& defaults, std::string_view key, const platform::Log& log) {
    if (!defaults.hasValue(key)) return std::nullopt;
    auto value = defaults.objectForKey(key);
    if (!value) return std::nullopt;
    const platform::Bytes* data = value->data();
    if (!data) {
        keepUnreadableRecord(defaults, key, log, "not data");
        return std::nullopt;
    }
    return platform::textOf(*data);
}

void storeRecordText(platform::Defaults& defaults, std::string_view key, const std::string& text) {
    defaults.set(key, platform::bytesOf(text));
}

bool holdsRecordText(const platform::Defaults& defaults, std::string_view key, std::string_view text) {
    auto value = defaults.userValue(key);
    const platform::Bytes* data = value ? value->data() : nullptr;
    return data && std::equal(data->begin(), data->end(), text.begin(), text.end(),
                              [](auto byte, char c) { return static_cast<unsigned char>(byte) == static_cast<unsigned char>(c); });
}

void storeChangedRecordText(platform::Defaults& defaults, std::string_view key, const std::string& text) {
    if (!holdsRecordText(defaults, key, text)) storeRecordText(defaults, key, text);
}

}  // namespace sliverine
