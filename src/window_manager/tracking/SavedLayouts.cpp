// The saved strips ("layout.v2", with the older per-Space "layout.v1" converted when read) and
// the pinned columns saved per scope ("layout.pins").
//
// Reading never writes: an entry that does not decode is left out of what is read, and the stored
// value is kept aside whole under "<key>.unreadable" just before a save first writes over it.

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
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
    if (!writtenLayout->stored.isHeld(*defaults, kLayoutKey)) return std::nullopt;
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
    const auto finite = [](const auto& table) {
        return std::all_of(table.begin(), table.end(), [](const auto& entry) { return std::isfinite(entry.second); });
    };
    if (strip.preferredHeights && !finite(*strip.preferredHeights)) return false;
    return std::all_of(strip.columns.begin(), strip.columns.end(), [&](const SavedColumn& column) {
        return std::isfinite(column.proportion) && (!column.stackHeightRatios || finite(*column.stackHeightRatios));
    });
}

/// The index of the column of `last` that equals `column`: looked for first at `index` and beside
/// it (a move shifts columns by one), then by the column's first window (`byFirstWindow`, made on
/// first use).
std::optional<std::size_t> unchangedColumn(const SavedStrip& last, const SavedColumn& column, std::size_t index,
                                           std::optional<std::unordered_map<WindowID, std::size_t>>& byFirstWindow) {
    if (column.windows.empty()) return std::nullopt;
    const auto same = [&](std::size_t i) {
        return i < last.columns.size() && !last.columns[i].windows.empty() &&
               last.columns[i].windows.front() == column.windows.front() && last.columns[i] == column;
    };
    for (const std::size_t i : {index, index + 1, index - 1}) {
        if (same(i)) return i;
    }
    if (!byFirstWindow) {
        byFirstWindow.emplace();
        for (std::size_t i = 0; i < last.columns.size(); ++i) {
            if (!last.columns[i].windows.empty()) byFirstWindow->emplace(last.columns[i].windows.front(), i);
        }
    }
    const auto found = byFirstWindow->find(column.windows.front());
    if (found != byFirstWindow->end() && same(found->second)) return found->second;
    return std::nullopt;
}

/// The text of `dumpJson(toJson(strip))`, with the text of each column and of the remembered
/// heights that `last` holds unchanged taken from it; `entry` gets the text and where its parts
/// lie.
void encodeStrip(const SavedStrip& strip, const WindowManager::WrittenLayoutEntry* last,
                 WindowManager::WrittenLayoutEntry& entry) {
    if (last && last->columnEnds.size() != last->source.columns.size()) last = nullptr;
    std::optional<std::unordered_map<WindowID, std::size_t>> byFirstWindow;
    constexpr std::string_view head = R"({"columns":[)";
    std::string& text = entry.text;
    text.clear();
    text.reserve(last ? last->text.size() + 64 : 256);
    text += head;
    entry.columnEnds.clear();
    entry.columnEnds.reserve(strip.columns.size());
    for (std::size_t i = 0; i < strip.columns.size(); ++i) {
        const auto& column = strip.columns[i];
        if (i > 0) text += ',';
        const auto kept = last ? unchangedColumn(last->source, column, i, byFirstWindow) : std::nullopt;
        if (kept) {
            const std::size_t end = last->columnEnds[*kept];
            const std::size_t start = *kept == 0 ? head.size() : last->columnEnds[*kept - 1] + 1;
            text.append(last->text, start, end - start);
        } else {
            text += platform::dumpJson(platform::toJson(column));
        }
        entry.columnEnds.push_back(text.size());
    }
    text += ']';
    // The other members follow in the order an object's members are written, by name.
    const auto member = [&](std::string_view name) {
        text += ",\"";
        text += name;
        text += "\":";
    };
    member("focusedIndex");
    text += platform::dumpJson(strip.focusedIndex);
    if (strip.focusedWindow) {
        member("focusedWindow");
        text += platform::dumpJson(*strip.focusedWindow);
    }
    if (strip.lastFocusedWindows) {
        member("lastFocusedWindows");
        text += platform::dumpJson(platform::toJson(*strip.lastFocusedWindows));
    }
    entry.heightsStart = entry.heightsEnd = 0;
    if (strip.preferredHeights) {
        member("preferredHeights");
        entry.heightsStart = text.size();
        if (last && last->heightsEnd > last->heightsStart && last->source.preferredHeights == strip.preferredHeights) {
            text.append(last->text, last->heightsStart, last->heightsEnd - last->heightsStart);
        } else {
            text += platform::dumpJson(platform::toJson(*strip.preferredHeights));
        }
        entry.heightsEnd = text.size();
    }
    if (strip.scrollPosition) {
        member("scrollPosition");
        text += platform::dumpJson(*strip.scrollPosition);
    }
    text += '}';
}

/// The text of the whole table: each entry's text under its key, in the keys' order.
std::string layoutText(const std::map<std::string, WindowManager::WrittenLayoutEntry>& entries) {
    std::size_t length = 2;
    for (const auto& [key, entry] : entries) length += key.size() + entry.text.size() + 8;
    std::string text;
    text.reserve(length);
    text += '{';
    for (const auto& [key, entry] : entries) {
        if (text.size() > 1) text += ',';
        text += platform::dumpJson(platform::Json(key));
        text += ':';
        text += entry.text;
    }
    text += '}';
    return text;
}

}  // namespace

bool WindowManager::writtenLayoutStoredWhole() const {
    if (!writtenLayout) return false;
    const auto& entries = writtenLayout->entries;
    return std::all_of(entries.begin(), entries.end(), [](const auto& e) { return e.second.read || e.second.finite; }) &&
           writtenLayout->stored.isHeld(*defaults, kLayoutKey);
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
    for (auto& [key, strip] : layout) {
        WrittenLayoutEntry* last = nullptr;
        if (writtenLayout) {
            if (auto it = writtenLayout->entries.find(key); it != writtenLayout->entries.end()) last = &it->second;
        }
        WrittenLayoutEntry entry;
        if (last && last->source == strip) {
            entry = std::move(*last);
        } else {
            encodeStrip(strip, last, entry);
            entry.source = std::move(strip);
            entry.finite = readsBack(entry.source);
            if (last && last->text == entry.text) entry.read = std::move(last->read);
        }
        written.entries.emplace(key, std::move(entry));
    }
    if (writtenLayout) written.stored = std::move(writtenLayout->stored);
    written.stored.store(*defaults, kLayoutKey, layoutText(written.entries));
    writtenLayout = std::move(written);
    if (primaryConnected(connectedDisplays) && defaults->hasValue(kLegacyLayoutKey)) {
        keepUnreadableAside(*defaults, log, kLegacyLayoutKey, decodeLegacyLayout);
        defaults->remove(kLegacyLayoutKey);
    }
}

bool WindowManager::saveTakenStripsOverWritten(const std::set<std::string_view>& untouched) {
    if (!writtenLayout) return false;
    if (primaryConnected(connectedDisplays) && defaults->hasValue(kLegacyLayoutKey)) return false;
    if (!writtenLayoutStoredWhole()) return false;
    auto& entries = writtenLayout->entries;
    // An entry kept must read back as the strip it was written from; otherwise the save starts
    // from what it reads back.
    for (auto& [key, entry] : entries) {
        if (entry.readIsSource || takenStrips.contains(key)) continue;
        if (!entry.read) {
            auto json = platform::parseJson(entry.text);
            auto strip = json ? platform::fromJson<SavedStrip>(*json) : std::nullopt;
            if (!strip) return false;
            entry.read = std::move(strip);
        }
        if (!(*entry.read == entry.source)) return false;
        entry.readIsSource = true;
    }

    bool changed = false;
    for (auto& [key, strip] : takenStrips) {
        auto it = entries.find(key);
        if (it != entries.end()) {
            auto& written = it->second;
            if (written.sourceTaken && untouched.contains(key)) continue;
            written.sourceTaken = written.source == strip;
            if (written.sourceTaken) continue;
        }
        changed = true;
        WrittenLayoutEntry entry;
        WrittenLayoutEntry* last = it != entries.end() ? &it->second : nullptr;
        encodeStrip(strip, last, entry);
        if (last && last->text == entry.text) entry.read = std::move(last->read);
        // The strip taken goes to the entry, and the next save takes its strip over the storage
        // of the one written before.
        entry.source = std::move(strip);
        if (last) strip = std::move(last->source);
        entry.finite = readsBack(entry.source);
        entries.insert_or_assign(key, std::move(entry));
    }
    if (changed) writtenLayout->stored.store(*defaults, kLayoutKey, layoutText(entries));
    return true;
}

void WindowManager::saveStrips() {
    // Each strip's saved form, taken once for the pins and the layout over the one taken last time.
    auto previous = std::move(takenStrips);
    takenStrips.clear();
    StripSnapshots taken;
    std::set<std::string_view> untouched;
    const auto take = [&](const std::string& key, const StripRef& strip) {
        if (strip->pendingRestore) return;
        auto it = takenStrips.find(key);
        if (it != takenStrips.end()) {
            // A second strip under one key: the later one is saved.
            untouched.erase(it->first);
            strip->snapshot(it->second);
        } else {
            auto node = previous.extract(key);
            const bool kept = !node.empty();
            it = kept ? takenStrips.insert(std::move(node)).position : takenStrips.try_emplace(key).first;
            if (!strip->snapshot(it->second) && kept) untouched.insert(it->first);
        }
        taken[strip.get()] = &it->second;
    };
    for (const auto& [id, state] : displays) {
        for (const auto& [space, strip] : state->strips) take(id + "/" + std::to_string(space), strip);
        for (const auto& [key, strip] : state->extraStrips) take(key.storageKey(), strip);
    }
    savePins(&taken);
    if (!saveTakenStripsOverWritten(untouched)) saveLayout(savedLayoutWith(takenStrips));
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
