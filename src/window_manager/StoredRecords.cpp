/*
 * Moves record text between strings and the data values of the defaults database, and sets aside
 * values that cannot be read. Reading answers none both for an absent key and for a value that is
 * not data, moving the latter away first. The storing paths that compare first look at the user's
 * value and write only when its bytes differ from the text. StoredRecordText also keeps the value
 * it stored or found, so a later check can compare pointers before bytes.
 */
#include "window_manager/StoredRecords.hpp"

#include <cstring>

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

namespace {

bool holdsText(const platform::Bytes& data, std::string_view text) {
    // Sizes are compared first so that memcmp stays within both buffers: for the text "ab", three
    // stored bytes fail here at once. Empty text skips memcmp, as an empty buffer's pointer may be
    // null.
    return data.size() == text.size() && (text.empty() || std::memcmp(data.data(), text.data(), text.size()) == 0);
}

}  // namespace

bool holdsRecordText(const platform::Defaults& defaults, std::string_view key, std::string_view text) {
    auto value = defaults.userValue(key);
    const platform::Bytes* data = value ? value->data() : nullptr;
    return data && holdsText(*data, text);
}

void storeChangedRecordText(platform::Defaults& defaults, std::string_view key, const std::string& text) {
    if (!holdsRecordText(defaults, key, text)) storeRecordText(defaults, key, text);
}

void StoredRecordText::store(platform::Defaults& defaults, std::string_view key, std::string_view text) {
    auto value = defaults.userValue(key);
    // A key that already holds the text is not written; the database's own value is adopted
    // instead, so that isHeld can later match it by pointer.
    if (const platform::Bytes* data = value ? value->data() : nullptr; data && holdsText(*data, text)) {
        value_ = std::move(value);
        return;
    }
    platform::Value stored(platform::bytesOf(text));
    defaults.set(key, stored);
    value_ = std::move(stored);
}

bool StoredRecordText::isHeld(const platform::Defaults& defaults, std::string_view key) const {
    // Both paths of store leave value_ holding data, so past this check its data() can be
    // dereferenced.
    if (!value_) return false;
    auto value = defaults.userValue(key);
    const platform::Bytes* data = value ? value->data() : nullptr;
    // The database's value is immutable data shared with ours: the same bytes are the same text.
    return data && (data == value_->data() || *data == *value_->data());
}

}  // namespace sliverine
