// Stored records read back from the defaults database: whatever the bytes, decoding either fails
// cleanly or gives a record that encodes and decodes again.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Json.hpp"
#include "settings/AppRule.hpp"
#include "settings/Bindings.hpp"
#include "settings/WideloomDockSettings.hpp"
#include "settings/WindowRuleDecision.hpp"
#include "strip/DisplayStripKey.hpp"
#include "strip/ReservedEdges.hpp"
#include "strip/SavedStrip.hpp"
#include "window_manager/tracking/RuleDecisionRecords.hpp"
#include "window_manager/tracking/SavedLayoutRecords.hpp"
#include "window_manager/workspaces/SavedStripFolding.hpp"
#include "window_manager/workspaces/WorkspaceBook.hpp"

namespace {
template <class T>
void roundTrip(const platform::Json& j) {
    auto decoded = platform::fromJson<T>(j);
    if (!decoded) return;
    auto again = platform::fromJson<T>(platform::toJson(*decoded));
    if (!again) __builtin_trap();  // a decoded record must survive its own encoding
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)sliverine::DisplayStripKey::fromStorageKey(std::string(text));
    // The window manager's records are read entry by entry; what they keep must read back whole.
    auto decisions = sliverine::decodeRuleDecisions(text);
    auto decisionsAgain = sliverine::decodeRuleDecisions(sliverine::encodeRuleDecisions(decisions.decisions));
    if (decisionsAgain.wholeUnreadable || decisionsAgain.droppedEntries != 0 || decisionsAgain.decisions != decisions.decisions)
        __builtin_trap();
    auto book = sliverine::WorkspaceBook::decode(text);
    if (!book.wholeUnreadable) {
        auto bookAgain = sliverine::WorkspaceBook::decode(book.book.encoded());
        if (bookAgain.wholeUnreadable || !bookAgain.droppedEntries.empty() || !(bookAgain.book == book.book)) __builtin_trap();
    }
    // Saved strips, pins and the older per-Space strips: the kept entries read back whole, and
    // folding them to any count leaves every window in some strip.
    auto layout = sliverine::decodeSavedLayout(text);
    auto layoutAgain = sliverine::decodeSavedLayout(platform::dumpJson(platform::toJson(layout.entries)));
    if (!layoutAgain.unreadable.empty() || layoutAgain.entries != layout.entries) __builtin_trap();
    auto pins = sliverine::decodeSavedPins(text);
    auto pinsAgain = sliverine::decodeSavedPins(platform::dumpJson(platform::toJson(pins.entries)));
    if (!pinsAgain.unreadable.empty() || pinsAgain.entries != pins.entries) __builtin_trap();
    auto legacy = sliverine::decodeLegacyLayout(text);
    for (const auto& [space, strip] : legacy.entries) {
        if (sliverine::canonicalSpaceID(space) != space) __builtin_trap();
    }
    std::set<sliverine::WindowID> before;
    for (const auto& [key, strip] : layout.entries) {
        for (const auto& column : strip.columns) before.insert(column.windows.begin(), column.windows.end());
    }
    for (std::int64_t count : {1, 2}) {
        auto folded = layout.entries;
        sliverine::WorkspaceBook scratch;
        sliverine::foldWorkspacesBeyondCount(count, folded, scratch);
        std::set<sliverine::WindowID> after;
        for (const auto& [key, strip] : folded) {
            for (const auto& column : strip.columns) after.insert(column.windows.begin(), column.windows.end());
        }
        if (after != before) __builtin_trap();
    }

    auto json = platform::parseJson(text);
    if (!json) return 0;
    roundTrip<sliverine::SavedStrip>(*json);
    roundTrip<std::map<std::string, sliverine::SavedStrip>>(*json);
    roundTrip<std::vector<sliverine::AppRule>>(*json);
    roundTrip<std::map<std::uint32_t, sliverine::WindowRuleDecision>>(*json);
    roundTrip<sliverine::WideloomDockSettings>(*json);
    roundTrip<sliverine::ReservedEdges>(*json);
    roundTrip<std::map<std::string, sliverine::ReservedEdges>>(*json);
    (void)sliverine::decodeStoredBindings(*json);
    return 0;
}
