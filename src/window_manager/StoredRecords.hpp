#pragma once
// Reading and writing the window manager's own JSON records in the defaults database, and
// keeping aside a stored value that cannot be read before anything is written over it.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"

namespace sliverine {

/// For a record read in part: copies the stored value of `key` to the first free "<key>.unreadable",
/// "<key>.unreadable.2", … and logs why, leaving `key` as it is; nothing when the key holds no
/// value. Answers the key it was kept under.
std::optional<std::string> keepStoredValueAside(platform::Defaults& defaults, std::string_view key,
                                                const platform::Log& log, std::string_view why);

/// For a record that cannot be read at all, or one about to be written over: moves the stored
/// value of `key` to the first free "<key>.unreadable", … and logs why. Answers the key it was
/// kept under; none when the key holds no value.
std::optional<std::string> keepUnreadableRecord(platform::Defaults& defaults, std::string_view key,
                                                const platform::Log& log, std::string_view why);

/// The JSON text stored as data under `key`; none when the key is absent. A stored value that is
/// not data is moved aside (and read as none).
std::optional<std::string> storedRecordText(platform::Defaults& defaults, std::string_view key, const platform::Log& log);

/// Stores JSON text as data under `key`.
void storeRecordText(platform::Defaults& defaults, std::string_view key, const std::string& text);

/// Whether the user's value of `key` is data holding exactly `text`.
bool holdsRecordText(const platform::Defaults& defaults, std::string_view key, std::string_view text);

/// Stores JSON text as data under `key` unless the key holds that text already: storing the same
/// record again changes nothing, so it costs no write of the database's file either.
void storeChangedRecordText(platform::Defaults& defaults, std::string_view key, const std::string& text);

/// The record text this program last stored under one key, sharing its bytes with the database's
/// value: while nobody wrote over the key, whether the database still holds the text is answered
/// without reading it, and otherwise by comparing the bytes.
class StoredRecordText {
public:
    /// Stores `text` under `key` unless the key holds that text already.
    void store(platform::Defaults& defaults, std::string_view key, std::string_view text);
    /// Whether the user's value of `key` is data holding exactly the text last stored here.
    bool isHeld(const platform::Defaults& defaults, std::string_view key) const;
    /// Whether anything was stored here.
    bool empty() const { return !value_; }

private:
    std::optional<platform::Value> value_;
};

/// How a memo keeps the value it stored: as it is, and a table as its entries in a row, which
/// compares with the table without walking a second tree.
template <class V>
struct StoredCopy {
    using Type = V;
    static Type of(const V& value) { return value; }
    static bool same(const Type& copy, const V& value) { return copy == value; }
};
template <class K, class T>
struct StoredCopy<std::map<K, T>> {
    using Type = std::vector<std::pair<K, T>>;
    static Type of(const std::map<K, T>& value) { return Type(value.begin(), value.end()); }
    static bool same(const Type& copy, const std::map<K, T>& value) {
        return copy.size() == value.size() &&
               std::equal(value.begin(), value.end(), copy.begin(),
                          [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; });
    }
};

/// The value last stored under one key and the text it was stored as, so that a save of a value
/// that did not change neither encodes it again nor writes it. The database is asked whether it
/// still holds that text, so a value that another hand changed or moved aside is written again.
template <class V>
class StoredRecordMemo {
public:
    /// Stores `encode(value)` under `key` unless `value` equals the value last stored here and
    /// the key still holds its text. A value that counts its changes gives the count: while it
    /// stands where it stood at the last store, the value is the same without comparing it.
    template <class Encode>
    void store(platform::Defaults& defaults, std::string_view key, const V& value, Encode&& encode,
               std::optional<std::uint64_t> changes = std::nullopt) {
        const bool same = value_ && ((changes && changes == changes_) || StoredCopy<V>::same(*value_, value));
        changes_ = changes;
        if (same && text_.isHeld(defaults, key)) return;
        text_.store(defaults, key, encode(value));
        if (!same) value_ = StoredCopy<V>::of(value);
    }

private:
    std::optional<typename StoredCopy<V>::Type> value_;
    /// The change count `value_` was taken or last compared at, when the value has one.
    std::optional<std::uint64_t> changes_;
    StoredRecordText text_;
};

}  // namespace sliverine
