/*
 * Answers window-list queries from the simulated desktop, either as full dictionaries or as bare
 * window numbers. Both forms get their rows from `queriedRows`, which turns the option bits into a
 * desktop query and cuts the result around the reference window, so the two agree on choice and
 * order. An override or extra rows set in the desktop's model take part in the full answer only;
 * the numbers-only form declines them. The file also converts rectangles to and from the
 * dictionary form that the rows use for their bounds.
 */
#include "platform/windowserver/WindowList.hpp"

#include <algorithm>
#include <mutex>

#include "platform/sim/AnsweringTime.hpp"
#include "platform/sim/DesktopModel.hpp"
#include "platform/sim/World.hpp"

namespace platform {

namespace {

Value rowValue(const sim::WindowListRow& r) {
    ValueDictionary d;
    d.emplace(std::string(kWindowNumberKey), static_cast<std::int64_t>(r.number));
    d.emplace(std::string(kWindowOwnerPIDKey), static_cast<std::int64_t>(r.pid));
    d.emplace(std::string(kWindowLayerKey), static_cast<std::int64_t>(r.layer));
    d.emplace(std::string(kWindowBoundsKey), dictionaryFromRect(r.bounds));
    d.emplace(std::string(kWindowAlphaKey), r.alpha);
    // The owner name, title and on-screen keys are left out when they do not apply: an off-screen
    // window has no on-screen key rather than a false one.
    if (r.ownerName) d.emplace(std::string(kWindowOwnerNameKey), *r.ownerName);
    if (r.title) d.emplace(std::string(kWindowNameKey), *r.title);
    if (r.onScreen) d.emplace(std::string(kWindowIsOnscreenKey), true);
    auto erase = [&](std::string_view key) { d.erase(std::string(key)); };
    auto replace = [&](std::string_view key, Value v) { d.insert_or_assign(std::string(key), std::move(v)); };
    // The row is built whole first and then spoiled in at most one way, so a defect changes just
    // the key it concerns. For example, `ownerNotANumber` with pid 412 leaves the text "412" where
    // the integer was, and `boundsIncomplete` keeps X and Y but drops Width and Height.
    switch (r.defect) {
        case sim::RowDefect::none:
            break;
        case sim::RowDefect::missingNumber:
            erase(kWindowNumberKey);
            break;
        case sim::RowDefect::missingOwner:
            erase(kWindowOwnerPIDKey);
            break;
        case sim::RowDefect::ownerNotANumber:
            replace(kWindowOwnerPIDKey, std::to_string(r.pid));
            break;
        case sim::RowDefect::missingLayer:
            erase(kWindowLayerKey);
            break;
        case sim::RowDefect::missingAlpha:
            erase(kWindowAlphaKey);
            break;
        case sim::RowDefect::alphaNotANumber:
            replace(kWindowAlphaKey, "opaque");
            break;
        case sim::RowDefect::missingBounds:
            erase(kWindowBoundsKey);
            break;
        case sim::RowDefect::boundsNotADictionary:
            replace(kWindowBoundsKey, "{{0, 0}, {0, 0}}");
            break;
        case sim::RowDefect::boundsIncomplete: {
            ValueDictionary b;
            b.emplace("X", r.bounds.minX());
            b.emplace("Y", r.bounds.minY());
            replace(kWindowBoundsKey, b);
            break;
        }
    }
    return Value(std::move(d));
}

}  // namespace

namespace {

/// The desktop's rows of a query, front to back.
std::vector<sim::WindowListRow> queriedRows(const sim::Desktop& desktop, std::uint32_t options,
                                            std::uint32_t relativeToWindow, bool withoutNames) {
    sim::WindowListQuery q;
    q.excludeDesktopElements = (options & kWindowListExcludeDesktopElements) != 0;
    q.withoutNames = withoutNames;
    const bool above = (options & kWindowListOptionOnScreenAboveWindow) != 0;
    const bool below = (options & kWindowListOptionOnScreenBelowWindow) != 0;
    const bool including = (options & kWindowListOptionIncludingWindow) != 0;
    // Without a direction, the including bit asks for one window. This returns before the
    // on-screen filter is set, so the query does not ask for on-screen windows only, even if that
    // bit was given too.
    if (including && !above && !below) {
        q.only = relativeToWindow;
        return desktop.windowList(q);
    }
    q.onScreenOnly = (options & (kWindowListOptionOnScreenOnly | kWindowListOptionOnScreenAboveWindow |
                                 kWindowListOptionOnScreenBelowWindow)) != 0;
    auto rows = desktop.windowList(q);
    // With no reference window, an above or below query stays uncut and yields the on-screen rows.
    if ((above || below) && relativeToWindow != kNullWindowID) {
        // Rows run front to back, so "above" keeps what precedes the reference window and "below"
        // what follows it. With rows 5, 7, 9 and reference 7, above gives 5, or 5, 7 with the
        // including bit; below gives 9, or 7, 9. If both directions are set, above wins. A
        // reference window that is not among the rows leaves nothing.
        auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.number == relativeToWindow; });
        if (it == rows.end()) {
            rows.clear();
        } else if (above) {
            rows.erase(including ? it + 1 : it, rows.end());
        } else {
            rows.erase(rows.begin(), including ? it : it + 1);
        }
    }
    return rows;
}

}  // namespace

std::optional<Value> copyWindowInfo(std::uint32_t options, std::uint32_t relativeToWindow) {
    const sim::AnsweringTime answering;
    sim::World* world = sim::World::current();
    if (!world) return std::nullopt;
    sim::Desktop& desktop = world->desktop();
    std::vector<Value> extra;
    {
        // The lock covers only the reading of the override and the extra rows; it is released
        // before `queriedRows` asks the desktop for its windows.
        std::lock_guard g(desktop.lock());
        const auto& m = desktop.model();
        if (m.windowListOverride) return *m.windowListOverride;
        extra = m.extraRows;
    }
    const auto rows = queriedRows(desktop, options, relativeToWindow, false);
    ValueArray out;
    out.reserve(rows.size() + extra.size());
    for (const auto& r : rows) out.push_back(rowValue(r));
    // Extra rows come after the desktop's own, whatever the options say: they pass through neither
    // the query's filters nor `rowValue`.
    for (auto& v : extra) out.push_back(std::move(v));
    return Value(std::move(out));
}

std::optional<std::vector<std::uint32_t>> copyWindowNumbers(std::uint32_t options, std::uint32_t relativeToWindow) {
    const sim::AnsweringTime answering;
    sim::World* world = sim::World::current();
    if (!world) return std::nullopt;
    sim::Desktop& desktop = world->desktop();
    {
        // An answer put in the desktop's place, or rows added to its own, are read whole.
        std::lock_guard g(desktop.lock());
        const auto& m = desktop.model();
        // Override and extra rows are ready-made values rather than desktop rows, so their numbers
        // cannot be taken from `queriedRows`. Returning nothing sends the caller to
        // `copyWindowInfo`, whereas an empty vector would mean that no window matched.
        if (m.windowListOverride || !m.extraRows.empty()) return std::nullopt;
    }
    std::vector<std::uint32_t> out;
    for (const auto& r : queriedRows(desktop, options, relativeToWindow, true)) {
        // `rowValue` erases the number of such a row, so skipping it here keeps both answers
        // alike.
        if (r.defect != sim::RowDefect::missingNumber) out.push_back(r.number);
    }
    return out;
}

Value dictionaryFromRect(Rect rect) {
    ValueDictionary d;
    d.emplace("X", rect.origin.x);
    d.emplace("Y", rect.origin.y);
    d.emplace("Width", rect.size.width);
    d.emplace("Height", rect.size.height);
    return Value(std::move(d));
}

std::optional<Rect> rectFromDictionary(const Value& dictionary) {
    if (!dictionary.dictionary()) return std::nullopt;
    double v[4];
    const char* keys[4] = {"X", "Y", "Width", "Height"};
    // The values are read in the order in which the `Rect` below takes them: origin first, then
    // size. The first missing or non-numeric member ends the conversion, so a partial rectangle is
    // never returned.
    for (int i = 0; i < 4; ++i) {
        const Value* m = dictionary.member(keys[i]);
        if (!m) return std::nullopt;
        auto n = m->numberValue();
        if (!n) return std::nullopt;
        v[i] = *n;
    }
    return Rect{v[0], v[1], v[2], v[3]};
}

}  // namespace platform
