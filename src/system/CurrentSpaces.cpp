/*
 * Matches displays to the entries of a window server answer and extracts an id and a full-screen
 * flag from each match. The answer is fetched once per call and checked as a whole before any
 * matching. Every requested display gets a map entry, with a default record when the service or a
 * match is absent.
 */
#include "system/CurrentSpaces.hpp"

#include <algorithm>
#include <cctype>

#include "platform/windowserver/Displays.hpp"
#include "system/ExactNumber.hpp"
#include "system/ResolvedOnce.hpp"

namespace sliverine {

using platform::Value;

namespace {

constexpr int kFullScreenSpaceType = 4;

ResolvedOnce<platform::MainConnectionIDFunction>& mainConnection() {
    static ResolvedOnce<platform::MainConnectionIDFunction> f(&platform::resolveMainConnectionIDFunction);
    return f;
}

ResolvedOnce<platform::CopyManagedDisplaySpacesFunction>& managedDisplaySpaces() {
    static ResolvedOnce<platform::CopyManagedDisplaySpacesFunction> f(&platform::resolveCopyManagedDisplaySpacesFunction);
    return f;
}

// The four-iterator form of equal also compares lengths, so a prefix does not match and neither
// string is read past its end.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

const std::string* displayIdentifier(const Value& entry) {
    const Value* v = entry.member("Display Identifier");
    return v ? v->text() : nullptr;
}

// The entry of the service's answer that describes a display, or null.
const Value* entryFor(const DisplayInfo& display, const platform::ValueArray& entries) {
    for (const Value& e : entries) {
        const std::string* identifier = displayIdentifier(e);
        if (identifier && equalIgnoringCase(*identifier, display.id)) return &e;
    }
    // Some single-display systems name the menu-bar display "Main" instead of by its UUID.
    if (display.isPrimary) {
        for (const Value& e : entries) {
            const std::string* identifier = displayIdentifier(e);
            if (identifier && *identifier == "Main") return &e;
        }
    }
    // The last resort ignores the identifier: with one entry and two displays, both can receive
    // the same Space.
    if (entries.size() == 1) return &entries.front();
    return nullptr;
}

SpaceInfo spaceOf(const Value& entry) {
    SpaceInfo info;
    const Value* current = entry.member("Current Space");
    if (!current || !current->dictionary()) return info;
    auto integer = [&](std::string_view key) -> std::optional<std::int64_t> {
        const Value* v = current->member(key);
        return v ? exactInteger<std::int64_t>(*v) : std::nullopt;
    };
    // ManagedSpaceID wins whenever it reads as an integer, and id64 is consulted only otherwise.
    // With no ManagedSpaceID, an id64 of 7 and a type of 4, the result is id 7 and full screen.
    if (auto id = integer("ManagedSpaceID")) {
        info.id = *id;
    } else if (auto id64 = integer("id64")) {
        info.id = *id64;
    }
    // A missing or unreadable type is an empty optional, which compares unequal to 4 and so gives
    // false.
    info.isFullscreen = integer("type") == kFullScreenSpaceType;
    return info;
}

// The service's answer when it is a non-empty array of dictionaries.
std::optional<platform::ValueArray> managedSpaces() {
    const auto connectionID = mainConnection().get();
    const auto copySpaces = managedDisplaySpaces().get();
    if (!connectionID || !copySpaces) return std::nullopt;
    const auto answer = copySpaces(connectionID());
    if (!answer || !answer->array() || answer->array()->empty()) return std::nullopt;
    // One entry that is not a dictionary rejects the whole answer, so all displays then get the
    // default record.
    for (const Value& e : *answer->array()) {
        if (!e.dictionary()) return std::nullopt;
    }
    return *answer->array();
}

}  // namespace

std::map<std::string, SpaceInfo> currentSpaces(const std::vector<DisplayInfo>& displays) {
    std::map<std::string, SpaceInfo> out;
    // This local copy must outlive the loop, because entryFor returns pointers into it.
    const auto entries = managedSpaces();
    for (const DisplayInfo& display : displays) {
        const Value* e = entries ? entryFor(display, *entries) : nullptr;
        out[display.id] = e ? spaceOf(*e) : SpaceInfo{};
    }
    return out;
}

}  // namespace sliverine
