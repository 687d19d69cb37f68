#include "window_manager/StoredRecords.hpp"

#include "platform/foundation/PropertyList.hpp"

namespace sliverine {

std::optional<std::string> keepStoredValueAside(platform::Defaults& defaults, std::string_view key,
                                                const platform::Log& log, std::string_view why) {
    if (!defaults.hasValue(key)) return std::nullopt;
    auto value = defaults.objectForKey(key);
    if (!value) return std::nullopt;
    std::string aside = std::string(key) + ".unreadable";
    for (int n = 2; defaults.hasValue(aside); ++n) aside = std::string(key) + ".unreadable." + std::to_string(n);
    defaults.set(aside, *value);
    log.error("The stored record {} could not be read in full ({}); it is kept as {}", key, why, aside);
    return aside;
}

std::optional<std::string> storedRecordText(platform::Defaults& defaults, std::string_view key, const platform::Log& log) {
    if (!defaults.hasValue(key)) return std::nullopt;
    auto value = defaults.objectForKey(key);
    if (!value) return std::nullopt;
    const platform::Bytes* data = value->data();
    if (!data) {
        keepStoredValueAside(defaults, key, log, "not data");
        return std::nullopt;
    }
    return platform::textOf(*data);
}

void storeRecordText(platform::Defaults& defaults, std::string_view key, const std::string& text) {
    defaults.set(key, platform::bytesOf(text));
}

}  // namespace sliverine
