// The saved strips ("layout.v2", with the older per-Space "layout.v1" converted when read) and
// the pinned columns saved per scope ("layout.pins").
//
// Reading never writes: an entry that does not decode is left out of what is read, and the stored
// value is kept aside whole under "<key>.unreadable" just before a save first writes over it.

#include "window_manager/StoredRecords.hpp"
#include "window_manager/WindowManager.hpp"
#include "window_manager/tracking/SavedLayoutRecords.hpp"

namespace sliverine {

namespace {

/// The JSON text stored as data under `key`: none when absent; "not data" sets `notData`.
std::optional<std::string> storedData(const platform::Defaults& defaults, std::string_view key, bool& notData) {
    notData = false;
    if (!defaults.hasValue(key)) return std::nullopt;
    auto value = defaults.objectForKey(key);
    if (!value) return std::nullopt;
    if (const platform::Bytes* data = value->data()) return platform::textOf(*data);
    notData = true;
    return std::nullopt;
}

template <class V>
DecodedTable<V> readTable(const platform::Defaults& defaults, std::string_view key,
                          DecodedTable<V> (*decode)(std::string_view)) {
    bool notData = false;
    auto text = storedData(defaults, key, notData);
    if (notData) return {{}, "not data"};
    if (!text) return {};
    return decode(*text);
}

bool primaryConnected(const std::vector<DisplayInfo>& displays) {
    return std::any_of(displays.begin(), displays.end(), [](const DisplayInfo& d) { return d.isPrimary; });
}

/// Moves the stored table aside when any of it cannot be read, just before it is written over.
template <class V>
void keepUnreadableAside(platform::Defaults& defaults, const platform::Log& log, std::string_view key,
                         DecodedTable<V> (*decode)(std::string_view)) {
    auto stored = readTable(defaults, key, decode);
    if (!stored.unreadable.empty()) keepUnreadableRecord(defaults, key, log, stored.unreadable);
}

/// The stored layout decoded, taken from the last read while the stored text is the same.
const WindowManager::DecodedLayout& decodedStoredLayout(const platform::Defaults& defaults,
                                                        std::optional<WindowManager::DecodedLayout>& last) {
    bool notData = false;
    auto text = storedData(defaults, WindowManager::kLayoutKey, notData);
    if (last && last->notData == notData && last->text == text) return *last;
    WindowManager::DecodedLayout read;
    read.notData = notData;
    if (notData) {
        read.unreadable = "not data";
    } else if (text) {
        auto table = decodeSavedLayout(*text);
        read.entries = std::move(table.entries);
        read.unreadable = std::move(table.unreadable);
    }
    read.text = std::move(text);
    last = std::move(read);
    return *last;
}

}  // namespace

std::map<std::string, SavedStrip> WindowManager::savedLayout() {
    auto layout = decodedStoredLayout(*defaults, lastReadLayout).entries;
    if (!primaryConnected(connectedDisplays)) return layout;
    const auto& primary = *std::find_if(connectedDisplays.begin(), connectedDisplays.end(),
                                        [](const DisplayInfo& d) { return d.isPrimary; });
    for (auto& [space, strip] : readTable(*defaults, kLegacyLayoutKey, decodeLegacyLayout).entries) {
        layout.try_emplace(primary.id + "/" + space, std::move(strip));
    }
    return layout;
}

void WindowManager::saveLayout(const std::map<std::string, SavedStrip>& layout) {
    const std::string text = platform::dumpJson(platform::toJson(layout));
    const auto& stored = decodedStoredLayout(*defaults, lastReadLayout);
    if (!stored.unreadable.empty()) keepUnreadableRecord(*defaults, kLayoutKey, log, stored.unreadable);
    storeRecordText(*defaults, kLayoutKey, text);
    if (primaryConnected(connectedDisplays) && defaults->hasValue(kLegacyLayoutKey)) {
        keepUnreadableAside(*defaults, log, kLegacyLayoutKey, decodeLegacyLayout);
        defaults->remove(kLegacyLayoutKey);
    }
}

const std::map<std::string, std::vector<SavedColumn>>& WindowManager::loadedScopedPins() {
    if (!scopedPins) scopedPins = readTable(*defaults, kPinsKey, decodeSavedPins).entries;
    return *scopedPins;
}

void WindowManager::storePins(const std::map<std::string, std::vector<SavedColumn>>& pins) {
    const std::string text = platform::dumpJson(platform::toJson(pins));
    keepUnreadableAside(*defaults, log, kPinsKey, decodeSavedPins);
    storeRecordText(*defaults, kPinsKey, text);
}

void WindowManager::savePins() {
    auto pins = loadedScopedPins();
    for (const auto& state : activeDisplayStates()) {
        if (!state->hasReconciledCurrentSpace || state->space.isFullscreen) continue;
        auto strip = state->currentStrip();
        if (!strip || strip->pendingRestore) continue;
        std::vector<SavedColumn> pinned;
        for (auto& column : strip->snapshot().columns) {
            if (column.pin) pinned.push_back(std::move(column));
        }
        for (const auto& [member, key] : memberStripKeys(*state)) {
            std::vector<SavedColumn> own;
            for (const auto& column : pinned) {
                if (column.pin->scope == key) own.push_back(column);
            }
            const std::string text = key.storageKey();
            if (own.empty() && !pins.contains(text)) continue;
            pins[text] = std::move(own);
        }
    }
    if (pins == *scopedPins) return;
    storePins(pins);
    scopedPins = std::move(pins);
}

}  // namespace sliverine
