/*
 * Turns the window server's loosely typed rows into checked entries, frames or bare numbers. The
 * listing functions ask the server anew each time, so two calls in a row can disagree about what
 * is on screen. They go through rows() and the field readers below it, except that
 * onScreenNumbers() tries the server's plain number list first. windowAtPoint() fetches no list:
 * it works on the entries handed to it and relies on their front-to-back order.
 */
#include "system/WindowServer.hpp"

#include "platform/windowserver/WindowLevel.hpp"
#include "platform/windowserver/WindowList.hpp"
#include "system/ExactNumber.hpp"

namespace sliverine::WindowServer {

using platform::Value;

namespace {

constexpr std::uint32_t kOnScreenRows = platform::kWindowListOptionOnScreenOnly | platform::kWindowListExcludeDesktopElements;

// The on-screen rows; a missing answer, or one that is not an array of dictionaries, is empty.
std::vector<Value> rows() {
    auto answer = platform::copyWindowInfo(kOnScreenRows, platform::kNullWindowID);
    if (!answer || !answer->array()) return {};
    for (const Value& row : *answer->array()) {
        // One row of the wrong kind discards the whole answer, while a dictionary with unusable
        // fields costs only itself, later, in the callers.
        if (!row.dictionary()) return {};
    }
    return *answer->array();
}

std::optional<std::uint32_t> numberOf(const Value& row) {
    const Value* v = row.member(platform::kWindowNumberKey);
    return v ? exactInteger<std::uint32_t>(*v) : std::nullopt;
}

std::optional<platform::Rect> boundsOf(const Value& row) {
    const Value* v = row.member(platform::kWindowBoundsKey);
    if (!v || !v->dictionary()) return std::nullopt;
    return platform::rectFromDictionary(*v);
}

}  // namespace

std::optional<Entry> entry(const Value& row) {
    const auto id = numberOf(row);
    if (!id) return std::nullopt;
    const Value* owner = row.member(platform::kWindowOwnerPIDKey);
    const auto pid = owner ? exactInteger<std::int32_t>(*owner) : std::nullopt;
    if (!pid) return std::nullopt;
    const Value* level = row.member(platform::kWindowLayerKey);
    const auto layer = level ? exactInteger<std::int32_t>(*level) : std::nullopt;
    if (!layer) return std::nullopt;
    const auto frame = boundsOf(row);
    if (!frame) return std::nullopt;
    Entry e;
    e.id = *id;
    e.pid = *pid;
    e.layer = *layer;
    e.frame = *frame;
    const Value* alpha = row.member(platform::kWindowAlphaKey);
    // Unlike the fields above, a missing or non-numeric alpha does not reject the row; at 1.0,
    // windowAtPoint() treats the window as visible.
    e.alpha = alpha ? alpha->numberValue().value_or(1.0) : 1.0;
    return e;
}

std::vector<Entry> entries() {
    std::vector<Entry> out;
    for (const Value& row : rows()) {
        if (auto e = entry(row)) out.push_back(*e);
    }
    return out;
}

std::unordered_map<std::uint32_t, platform::Rect> framesByID() {
    std::unordered_map<std::uint32_t, platform::Rect> out;
    for (const Value& row : rows()) {
        const auto id = numberOf(row);
        if (!id) continue;
        const auto frame = boundsOf(row);
        if (!frame) continue;
        out.emplace(*id, *frame);  // keeps the first, frontmost, frame
    }
    return out;
}

std::vector<std::uint32_t> onScreenNumbers() {
    if (auto numbers = platform::copyWindowNumbers(kOnScreenRows, platform::kNullWindowID)) return std::move(*numbers);
    std::vector<std::uint32_t> out;
    for (const Value& row : rows()) {
        // Only the number has to be readable here, so a row numbered 7 without bounds is listed
        // although entries() drops it.
        if (auto id = numberOf(row)) out.push_back(*id);
    }
    return out;
}

std::unordered_set<std::uint32_t> onScreenIDs() {
    const auto numbers = onScreenNumbers();
    return {numbers.begin(), numbers.end()};
}

PointHit windowAtPoint(const std::vector<Entry>& entries, const std::unordered_set<std::int32_t>& pids,
                       const std::unordered_set<std::uint32_t>& ignoring, platform::Point point) {
    const std::int32_t popUpMenuLevel = platform::windowLevelForKey(platform::WindowLevelKey::popUpMenu);
    bool menuOpen = false;
    // The menu needs a pass of its own: the search below returns at its first hit and would miss a
    // menu listed after that window.
    for (const Entry& e : entries) {
        // Written as a negation so that a NaN alpha is skipped along with zero and negative ones.
        if (!(e.alpha > 0) || ignoring.count(e.id)) continue;
        if (e.layer == popUpMenuLevel && pids.count(e.pid)) {
            menuOpen = true;
            break;
        }
    }
    for (const Entry& e : entries) {
        if (!(e.alpha > 0) || ignoring.count(e.id)) continue;
        // Windows on other levels do not block the point: with a layer 3 window in front of a
        // layer 0 one, the latter is returned.
        if (e.layer == 0 && e.frame.contains(point)) return PointHit{menuOpen, e.id};
    }
    return PointHit{menuOpen, std::nullopt};
}

}  // namespace sliverine::WindowServer
