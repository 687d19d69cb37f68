// The saved strips ("layout.v2", with the older per-Space "layout.v1" converted when read) and
// the pinned columns saved per scope ("layout.pins").
//
// Reading never writes: an entry that does not decode is left out of what is read, and the stored
// value is kept aside whole under "<key>.unreadable" just before a save first writes over it.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/foundation/Json.hpp"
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

/// The entries of the stored layout that `fresh` does not replace, read from what this program
/// last wrote while the database still holds that text and no older layout waits to be
/// converted; none when the stored layout has to be read whole.
std::optional<std::map<std::string, SavedStrip>> WindowManager::keptWrittenEntries(
    const std::map<std::string, SavedStrip>& fresh) {
    if (!writtenLayout) return std::nullopt;
    if (primaryConnected(connectedDisplays) && defaults->hasValue(kLegacyLayoutKey)) return std::nullopt;
    if (!holdsRecordText(*defaults, kLayoutKey, writtenLayout->text)) return std::nullopt;
    std::map<std::string, SavedStrip> kept;
    for (auto& [key, entry] : writtenLayout->entries) {
        if (fresh.contains(key)) continue;
        if (!entry.read) {
            auto json = platform::parseJson(entry.text);
            auto strip = json ? platform::fromJson<SavedStrip>(*json) : std::nullopt;
            if (!strip) return std::nullopt;
            entry.read = std::move(strip);
        }
        kept.emplace(key, *entry.read);
    }
    return kept;
}

std::map<std::string, SavedStrip> WindowManager::savedLayoutWith(std::map<std::string, SavedStrip> fresh) {
    auto layout = keptWrittenEntries(fresh);
    if (!layout) layout = savedLayout();
    for (auto& [key, strip] : fresh) layout->insert_or_assign(key, std::move(strip));
    return std::move(*layout);
}

namespace {

/// JSON has no not-a-number or infinity: such a number is written as null, and a strip whose
/// proportion or remembered heights are null does not read back.
bool readsBack(const SavedStrip& strip) {
    const auto finite = [](const std::map<WindowID, double>& table) {
        return std::all_of(table.begin(), table.end(), [](const auto& entry) { return std::isfinite(entry.second); });
    };
    if (strip.preferredHeights && !finite(*strip.preferredHeights)) return false;
    return std::all_of(strip.columns.begin(), strip.columns.end(), [&](const SavedColumn& column) {
        return std::isfinite(column.proportion) && (!column.stackHeightRatios || finite(*column.stackHeightRatios));
    });
}

/// The text of `dumpJson(toJson(strip))`, with the text of each column that `last` holds unchanged
/// taken from it; `columnTexts` gets the text of every column.
std::string encodedStrip(const SavedStrip& strip, const WindowManager::WrittenLayoutEntry* last,
                         std::vector<std::string>& columnTexts) {
    std::unordered_map<WindowID, std::size_t> lastColumns;  // a column's first window → its index
    if (last && last->columnTexts.size() == last->source.columns.size()) {
        for (std::size_t i = 0; i < last->source.columns.size(); ++i) {
            const auto& windows = last->source.columns[i].windows;
            if (!windows.empty()) lastColumns.emplace(windows.front(), i);
        }
    }
    columnTexts.clear();
    columnTexts.reserve(strip.columns.size());
    std::size_t length = 0;
    for (const auto& column : strip.columns) {
        const auto found = column.windows.empty() ? lastColumns.end() : lastColumns.find(column.windows.front());
        if (found != lastColumns.end() && last->source.columns[found->second] == column) {
            columnTexts.push_back(last->columnTexts[found->second]);
        } else {
            columnTexts.push_back(platform::dumpJson(platform::toJson(column)));
        }
        length += columnTexts.back().size() + 1;
    }
    // Every member but the columns; "columns" sorts first, so the columns open the object.
    SavedStrip rest;
    rest.focusedIndex = strip.focusedIndex;
    rest.preferredHeights = strip.preferredHeights;
    rest.lastFocusedWindows = strip.lastFocusedWindows;
    rest.focusedWindow = strip.focusedWindow;
    rest.scrollPosition = strip.scrollPosition;
    const std::string tail = platform::dumpJson(platform::toJson(rest));
    constexpr std::string_view head = R"({"columns":[)";
    std::string text;
    text.reserve(length + tail.size());
    text += head;
    for (std::size_t i = 0; i < columnTexts.size(); ++i) {
        if (i > 0) text += ',';
        text += columnTexts[i];
    }
    text.append(tail, head.size());
    return text;
}

}  // namespace

bool WindowManager::writtenLayoutStoredWhole() const {
    if (!writtenLayout) return false;
    const auto& entries = writtenLayout->entries;
    return std::all_of(entries.begin(), entries.end(),
                       [](const auto& e) { return e.second.read || readsBack(e.second.source); }) &&
           holdsRecordText(*defaults, kLayoutKey, writtenLayout->text);
}

void WindowManager::saveLayout(std::map<std::string, SavedStrip> layout) {
    // The stored layout is kept aside when part of it cannot be read; what this program wrote
    // itself reads back whole, so it is not decoded for that.
    if (!writtenLayoutStoredWhole()) {
        const auto& stored = decodedStoredLayout(*defaults, lastReadLayout);
        if (!stored.unreadable.empty()) keepUnreadableRecord(*defaults, kLayoutKey, log, stored.unreadable);
    }

    // The text is the one of the whole table encoded at once; an entry that did not change keeps
    // the text it was written as.
    WrittenLayout written;
    written.text = "{";
    for (auto& [key, strip] : layout) {
        WrittenLayoutEntry* last = nullptr;
        if (writtenLayout) {
            if (auto it = writtenLayout->entries.find(key); it != writtenLayout->entries.end()) last = &it->second;
        }
        WrittenLayoutEntry entry;
        if (last && last->source == strip) {
            entry = std::move(*last);
        } else {
            entry.text = encodedStrip(strip, last, entry.columnTexts);
            entry.source = std::move(strip);
            if (last && last->text == entry.text) entry.read = std::move(last->read);
        }
        if (written.text.size() > 1) written.text += ',';
        written.text += platform::dumpJson(platform::Json(key));
        written.text += ':';
        written.text += entry.text;
        written.entries.emplace(key, std::move(entry));
    }
    written.text += '}';
    storeChangedRecordText(*defaults, kLayoutKey, written.text);
    writtenLayout = std::move(written);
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

void WindowManager::savePins(const StripSnapshots* taken) {
    auto pins = loadedScopedPins();
    for (const auto& state : activeDisplayStates()) {
        if (!state->hasReconciledCurrentSpace || state->space.isFullscreen) continue;
        auto strip = state->currentStrip();
        if (!strip || strip->pendingRestore) continue;
        std::vector<SavedColumn> pinned;
        const auto found = taken ? taken->find(strip.get()) : StripSnapshots::const_iterator{};
        if (taken && found != taken->end()) {
            for (const auto& column : found->second->columns) {
                if (column.pin) pinned.push_back(column);
            }
        } else {
            for (auto& column : strip->snapshot().columns) {
                if (column.pin) pinned.push_back(std::move(column));
            }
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
