// Random operation sequences on random strips and display arrangements: edits, scrolls, saves and
// restores, projection and parking, with every invariant checked after every step.
//
// A fixed set of seeds runs by default. To replay one failure:
//   SLIVERINE_STRIP_SEED=<seed> test_strip --gtest_filter='StripRandomOps.*'
// SLIVERINE_STRIP_SEEDS=<count> runs more seeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>

#include "strip/DisplayOrder.hpp"
#include "strip/OffscreenParking.hpp"
#include "strip/Strip.hpp"
#include "strip/StripCanvasMapping.hpp"
#include "strip/StripProjection.hpp"
#include "support/StripInvariants.hpp"
#include "support/StripNotation.hpp"

namespace sliverine {
namespace {

using platform::Rect;

constexpr std::uint64_t kDefaultSeeds = 120;
constexpr int kSteps = 60;
// Windows are numbered 1 to 40, which leaves 0 free to mean "no window". A small pool makes
// operations hit windows that are already in a strip.
constexpr WindowID kWindowPool = 40;
// Frames are whole points or sums of whole points and gaps; this absorbs the rest.
constexpr double kSlack = 1e-6;

// An unset or empty variable gives the fallback. Text that doesn't start with a number reads as 0,
// which for the single seed means the same as unset.
std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::strtoull(text, nullptr, 10);
}

// Draws numbers straight from the engine, whose sequence the C++ standard fixes, unlike that of
// the standard distributions. Any draw added, removed or moved shifts the ones after it, so an old
// seed then plays a different world. pick needs a non-empty vector: below(0) gives 0, and element
// 0 would not exist.
class Random {
public:
    explicit Random(std::uint64_t seed) : rng_(seed) {}
    /// 0 … n - 1.
    std::int64_t below(std::int64_t n) { return n <= 0 ? 0 : static_cast<std::int64_t>(rng_() % static_cast<std::uint64_t>(n)); }
    // Both ends can come up: between(1, 3) is 1 + below(3), so 1, 2 or 3.
    std::int64_t between(std::int64_t lo, std::int64_t hi) { return lo + below(hi - lo + 1); }
    // The shift keeps 53 random bits, as many as a double holds exactly, and the factor 2^-53
    // brings them into 0 up to but not including 1. That is why chance(0) can't succeed and
    // chance(1) can't fail.
    double real(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(rng_() >> 11) * 0x1.0p-53); }
    bool chance(double p) { return real(0, 1) < p; }
    template <class T>
    const T& pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(below(static_cast<std::int64_t>(v.size())))]; }

private:
    std::mt19937_64 rng_;
};

std::string describe(const Rect& r) {
    std::ostringstream os;
    os << "(" << r.minX() << ", " << r.minY() << ", " << r.width() << ", " << r.height() << ")";
    return os.str();
}

// Both ends are widened by the slack, so a result that lands on a bound is not rejected for
// floating-point noise.
bool within(double v, const ScrollRange& r) { return v >= r.lo - kSlack && v <= r.hi + kSlack; }

/// One random world: displays, what each shows, gaps, the strip and a second strip to transfer to.
class World {
public:
    // The order of the steps matters: scopes are drawn per display, so the displays come first,
    // and strip_ is finished before other_, so that freshWindow sees its windows and keeps the two
    // strips disjoint.
    explicit World(std::uint64_t seed) : rnd_(seed) {
        makeDisplays();
        innerGap_ = static_cast<double>(rnd_.between(0, 4) * 4);
        outerGap_ = rnd_.chance(0.2) ? rnd_.real(0, 12) : static_cast<double>(rnd_.between(0, 4) * 4);
        // Spanning needs at least two displays. With one display the chance isn't even drawn,
        // because the && stops before it.
        spanning_ = displays_.size() > 1 && rnd_.chance(0.4);
        mode_ = static_cast<CenterMode>(rnd_.below(3));
        for (const DisplayInfo& d : displays_) {
            DisplayStripKey key{d.id, rnd_.between(1, 3), std::nullopt};
            if (rnd_.chance(0.3)) key.workspace = rnd_.between(2, 9);
            scopes_[d.id] = key;
        }
        strip_ = randomStrip();
        other_ = randomStrip();
    }

    // Plays the steps one by one: change the strip, record the change, check both strips, then lay
    // out the result. The loop ends at the first failure, since a strip that is already broken
    // would only add follow-on errors, and the last operations are then printed.
    void run(int steps) {
        checkAll("initial");
        for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
            const std::string op = randomStep();
            // Recorded before the checks, so the operation that breaks something is itself in the
            // printed history.
            remember(op);
            checkAll(op);
            layoutPass();
        }
        if (::testing::Test::HasFailure()) {
            std::string history;
            for (const std::string& h : history_) history += "  " + h + "\n";
            ADD_FAILURE() << "last operations:\n" << history;
        }
    }

private:
    // ---- set-up ------------------------------------------------------------------------------

    void makeDisplays() {
        const std::int64_t n = rnd_.between(1, 3);
        // Some arrangements start left of zero, which covers negative and fractional coordinates.
        double x = rnd_.chance(0.3) ? -rnd_.real(0, 2000) : 0;
        for (std::int64_t i = 0; i < n; ++i) {
            DisplayInfo d;
            // The trailing index keeps ids unique even when two displays draw the same letter;
            // scopes_ and the comparisons by id depend on that. The random letter makes
            // alphabetical order differ from the order of creation.
            d.id = std::string("display-") + static_cast<char>('A' + rnd_.below(26)) + std::to_string(i);
            d.displayID = static_cast<std::uint32_t>(i + 1);
            d.name = d.id;
            const double w = static_cast<double>(rnd_.between(640, 2560));
            const double h = static_cast<double>(rnd_.between(480, 1600));
            // Mostly side by side; now and then stacked on the previous one or apart from it.
            double y = static_cast<double>(rnd_.between(-300, 300));
            if (i > 0 && rnd_.chance(0.15)) {
                // x already stands at the previous display's right edge, so this goes back to its
                // left edge and the next line puts the new display on top. With the previous one
                // at (0, 0), 1000 wide, and a new height of 600, the new display starts at (0,
                // -600).
                x -= displays_.back().frame.width();
                y = displays_.back().frame.minY() - h;
            } else if (i > 0 && rnd_.chance(0.15)) {
                x += static_cast<double>(rnd_.between(1, 400));
            }
            d.frame = Rect(x, y, w, h);
            const double menuBar = rnd_.chance(0.8) ? 25 : 0;
            const double dock = rnd_.chance(0.3) ? static_cast<double>(rnd_.between(40, 90)) : 0;
            // The menu bar is taken from the top and the dock from the bottom: a height of 982
            // with 25 and 60 leaves 897 points starting at y + 25.
            d.visibleFrame = Rect(x, y + menuBar, w, h - menuBar - dock);
            // A degenerate display: geometry must stay finite even here.
            if (rnd_.chance(0.03)) d.visibleFrame = Rect(x, y, rnd_.chance(0.5) ? 0 : w, 0);
            d.isPrimary = i == 0;
            displays_.push_back(d);
            x += w;
        }
        // The whole pool is drawn again for each display, and a later hit replaces the earlier
        // width. About 10 in 100 windows get a minimum with one display and about 27 with three.
        // The half points exercise the rounding of widths.
        for (const DisplayInfo& d : displays_) {
            for (WindowID w = 1; w <= kWindowPool; ++w) {
                if (rnd_.chance(0.1)) minimumWidths_[w] = static_cast<double>(rnd_.between(100, 900)) + (rnd_.chance(0.3) ? 0.5 : 0);
            }
            (void)d;
        }
    }

    double randomProportion() {
        static const std::vector<double> presets = {0.333, 0.5, 0.667, 1.0};
        // The free range goes beyond 1, so some columns ask for more than the full width.
        return rnd_.chance(0.7) ? rnd_.pick(presets) : rnd_.real(0.05, 1.3);
    }

    /// A window in neither strip (nor in the strip being built); 0 when the pool is used up.
    WindowID freshWindow() {
        // Guessing stops after 100 tries, so a nearly full pool can give 0 too. Callers have to
        // treat 0 as "no window" and not put it in a column.
        for (int tries = 0; tries < 100; ++tries) {
            const auto w = static_cast<WindowID>(rnd_.between(1, kWindowPool));
            bool used = false;
            // The strips are null while the constructor is still making them, hence the null test.
            // building_ stands for the strip that hasn't been assigned yet.
            for (const Strip* s : {strip_.get(), other_.get(), building_.get()}) used = used || (s && s->columnIndex(w));
            if (!used) return w;
        }
        return 0;
    }

    ColumnRef randomColumn() {
        std::vector<WindowID> windows;
        const std::int64_t count = rnd_.chance(0.7) ? 1 : rnd_.between(2, 4);
        for (std::int64_t i = 0; i < count; ++i) {
            const WindowID w = freshWindow();
            // The column being filled isn't in any strip yet, so freshWindow can return the same
            // window twice; this search keeps the column free of repeats.
            if (w != 0 && std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
        }
        // Null tells the caller that no window could be found, so that no empty column enters a
        // strip.
        if (windows.empty()) return nullptr;
        auto column = Column::make(windows, randomProportion());
        if (rnd_.chance(0.25)) column->presentation = ColumnPresentation::tabbed;
        // Runs from one before the first window to one past the last: with two windows, -1 to 2.
        // Indices that point nowhere are legal here and read as the first window.
        column->activeIndex = rnd_.between(-1, static_cast<std::int64_t>(windows.size()));
        if (windows.size() >= 2 && rnd_.chance(0.4)) {
            Column::HeightTable heights;
            for (WindowID w : windows) heights[w] = rnd_.real(50, 600);
            // The drawn heights are plain points; the stored table must hold shares that sum to 1,
            // so they go through the normalizing call instead of being stored directly.
            column->normalizeStackRatios(heights);
        }
        if (rnd_.chance(0.2)) column->fillsCarouselWidth = true;
        return column;
    }

    StripRef randomStrip() {
        auto strip = Strip::make();
        // From here on freshWindow also sees the columns already inserted into this unfinished
        // strip, which keeps them from sharing a window.
        building_ = strip;
        const std::int64_t columns = rnd_.between(0, 9);
        for (std::int64_t i = 0; i < columns; ++i) {
            if (auto c = randomColumn()) strip->insertColumn(c, static_cast<std::int64_t>(strip->columns.size()));
        }
        // columns counts attempts, not successes, and the draw can equal it, so the index may lie
        // past the end; clamping makes it valid, or 0 for an empty strip.
        strip->setFocusedIndexClamped(rnd_.between(0, columns));
        for (WindowID w : strip->allWindows()) {
            if (rnd_.chance(0.2)) strip->preferredHeights[w] = rnd_.real(20, 1800);
            if (rnd_.chance(0.15)) strip->minHeights[w] = rnd_.real(50, 400);
        }
        // One draw sets both fields, so the strip starts at rest.
        strip->scroll.target = strip->scroll.value = rnd_.real(-1000, 3000);
        // Left set, this reference would keep the strip alive after a restore replaces it, and its
        // windows would go on counting as used.
        building_.reset();
        return strip;
    }

    // ---- operations --------------------------------------------------------------------------

    DisplayStripKey randomScope() {
        if (rnd_.chance(0.8)) return scopes_[rnd_.pick(displays_).id];
        return DisplayStripKey{"elsewhere", rnd_.between(1, 3), std::nullopt};
    }

    WindowID someWindow(const Strip& strip) {
        const auto all = strip.allWindows();
        // Testing for an empty list first keeps pick from an empty vector. One time in twenty the
        // window comes from the whole pool and may not be in the strip, so operations also meet
        // unknown windows.
        if (all.empty() || rnd_.chance(0.05)) return static_cast<WindowID>(rnd_.between(1, kWindowPool));
        return rnd_.pick(all);
    }

    std::int64_t someIndex(const Strip& strip) {
        // Covers one index outside at each end: with three columns, -1 to 3.
        return rnd_.between(-1, static_cast<std::int64_t>(strip.columns.size()));
    }

    // Applies one random operation to strip_ and returns the text that labels it in messages and
    // history. Most cases check nothing themselves; checkAll and layoutPass judge the strip
    // afterwards. Many arguments are out of range on purpose, and the strip must then stay valid.
    std::string randomStep() {
        Strip& s = *strip_;
        const LayoutMetrics m = singleMetrics(displays_.front(), s);
        // The default case is reached for 21 alone. Removal and the scroll checks own two numbers
        // each and so come up twice as often. The number of cases and this 24 have to change
        // together.
        switch (rnd_.below(24)) {
            case 22: {
                // Queries that pick a window or a column.
                std::unordered_set<WindowID> allowed;
                for (WindowID w : s.allWindows()) {
                    if (rnd_.chance(0.5)) allowed.insert(w);
                }
                // No candidate is a valid answer. One that is given must be among the allowed
                // windows and still have a column.
                if (const auto w = s.focusCandidate(rnd_.pick(displays_).id, allowed)) {
                    EXPECT_TRUE(allowed.count(*w) && s.columnIndex(*w)) << "focusCandidate gave window " << *w;
                }
                const std::int64_t drop = s.dropColumnIndex(m, rnd_.real(-500, 20000));
                const auto count = static_cast<std::int64_t>(s.columns.size());
                // An empty strip answers 0, although no column 0 exists; otherwise the answer must
                // be a usable index, however far away the drawn position is.
                EXPECT_TRUE(count == 0 ? drop == 0 : drop >= 0 && drop < count) << "dropColumnIndex gave " << drop;
                return "pick a focus candidate and a drop column";
            }
            case 23: {
                LayoutMetrics resized = m;
                // The new height can be 0, and the old area can be flat on a degenerate display,
                // so a plain ratio of the two could give infinity or NaN.
                resized.area.size.height = static_cast<double>(rnd_.between(0, 1600));
                s.rescalePreferredHeights(m, resized);
                for (const auto& [w, h] : s.preferredHeights) EXPECT_TRUE(std::isfinite(h)) << "window " << w;
                return "rescale remembered heights";
            }
            case 0: {
                auto c = randomColumn();
                if (!c) return "insert (no window left)";
                // Reaches two past either end, so insertColumn has to cope with an index outside
                // the strip.
                const std::int64_t i = rnd_.between(-2, static_cast<std::int64_t>(s.columns.size()) + 2);
                s.insertColumn(c, i);
                return "insertColumn at " + std::to_string(i);
            }
            case 1: {
                // Columns rebuilt from elsewhere, repeating windows and pins on purpose.
                std::vector<ColumnRef> incoming;
                // The limit is drawn again before every pass. The first pass always runs, the
                // second follows two times in three and the third then one time in three; a fourth
                // can't happen.
                for (int i = 0; i < rnd_.between(1, 3); ++i) {
                    std::vector<WindowID> windows = {someWindow(s)};
                    if (const WindowID w = freshWindow(); w != 0 && other_->columnIndex(windows[0]) == std::nullopt) windows.push_back(w);
                    // A window of the other strip must not enter this one, or checkAll would
                    // report it in both. In that case no second window was added above, so the
                    // list becomes empty and the column is skipped.
                    if (other_->columnIndex(windows[0])) windows.erase(windows.begin());
                    if (windows.empty()) continue;
                    auto c = Column::make(windows, randomProportion());
                    if (rnd_.chance(0.4)) c->pin = ColumnPin{static_cast<EdgeSide>(rnd_.below(2)), randomScope()};
                    incoming.push_back(c);
                }
                // The columns may repeat windows and pins that the strip already holds.
                // appendColumns has to resolve them, since the checks afterwards allow neither.
                s.appendColumns(incoming);
                return "appendColumns";
            }
            case 2:
            case 3: {
                const WindowID w = someWindow(s);
                s.removeWindow(w);
                return "removeWindow " + std::to_string(w);
            }
            case 4: {
                const WindowID w = someWindow(s);
                const bool toOther = rnd_.chance(0.5);
                // When the draw picks this strip, source and target are the same object, so the
                // transfer also has to work within one strip.
                Strip& target = toOther ? *other_ : s;
                const LayoutMetrics tm = singleMetrics(displays_.back(), target);
                s.transferWindow(w, target, m, tm, someIndex(target), rnd_.chance(0.5));
                return std::string("transferWindow ") + std::to_string(w) + (toOther ? " to the other strip" : " within");
            }
            case 5: {
                const WindowID w = someWindow(*other_);
                // Brings windows back from the other strip, so that strip_ isn't just drained by
                // the transfers out of it.
                other_->transferWindow(w, s, singleMetrics(displays_.back(), *other_), m, someIndex(s), rnd_.chance(0.5));
                return "transferWindow " + std::to_string(w) + " back";
            }
            case 6: {
                const auto a = someIndex(s);
                const auto b = rnd_.between(-3, static_cast<std::int64_t>(s.columns.size()) + 3);
                s.moveColumn(a, b);
                return "moveColumn " + std::to_string(a) + " to " + std::to_string(b);
            }
            case 7:
                s.consumeIntoColumn(someIndex(s));
                return "consumeIntoColumn";
            case 8:
                s.expelWindow(someWindow(s), rnd_.chance(0.5));
                return "expelWindow";
            case 9:
                s.splitOverfullStacks(m);
                return "splitOverfullStacks";
            case 10:
                s.moveWindowInStack(rnd_.between(-2, 2));
                return "moveWindowInStack";
            case 11:
                s.resizeActiveWindowInStack(m, rnd_.chance(0.5) ? 0.05 : -0.05);
                return "resizeActiveWindowInStack";
            case 12:
                s.resetStackRatios();
                return "resetStackRatios";
            case 13:
                s.pinFocusedColumn(static_cast<EdgeSide>(rnd_.below(2)), randomScope());
                return "pinFocusedColumn";
            case 14: {
                if (const auto c = s.focusedColumn()) {
                    if (rnd_.chance(0.5)) c->pin.reset();
                    c->presentation = rnd_.chance(0.5) ? ColumnPresentation::tabbed : ColumnPresentation::stack;
                    // Goes up to two before the first window and one past the last valid index
                    // plus one. The tab step below starts from this index and must still land on a
                    // window of the column.
                    c->activeIndex = rnd_.between(-2, static_cast<std::int64_t>(c->windows.size()) + 1);
                    if (const auto w = s.tabWindow(rnd_.between(-3, 3))) {
                        EXPECT_TRUE(c->contains(*w));
                    }
                    // The window is new to both strips. With a share given or left out, the
                    // stack's table must still cover exactly its windows and sum to 1, which
                    // checkAll verifies.
                    if (const WindowID w = freshWindow(); w != 0 && rnd_.chance(0.3)) {
                        c->appendWindow(w, rnd_.chance(0.5) ? std::optional<double>(rnd_.real(0, 1)) : std::nullopt,
                                        rnd_.chance(0.5));
                    }
                }
                return "change the focused column";
            }
            case 15:
                if (const auto c = s.focusedColumn()) {
                    c->offset = Spring{rnd_.real(-400, 400), 0, rnd_.real(-100, 100)};
                }
                return "offset the focused column";
            case 16:
                // Any column may be remembered, including a pinned one or one that a later step
                // removes; the weak pointer doesn't keep it alive.
                s.lastScrollingColumn = s.columns.empty() ? std::weak_ptr<Column>() : s.columns[static_cast<std::size_t>(rnd_.below(static_cast<std::int64_t>(s.columns.size())))];
                return "remember the last scrolling column";
            case 17:
                if (const auto c = s.focusedColumn(); c && c->activeWindow()) {
                    // The request can name a window other than the active one, and a display that
                    // doesn't exist, since real ids begin with "display-".
                    s.displayFocus = Strip::DisplayFocus{rnd_.chance(0.8) ? *c->activeWindow() : someWindow(s),
                                                         rnd_.chance(0.8) ? rnd_.pick(displays_).id : "gone", rnd_.chance(0.5)};
                }
                return "request a display focus";
            case 18:
                return saveAndRestore();
            case 19:
            case 20:
                return scroll();
            default:
                s.scroll.value = rnd_.real(-3000, 5000);
                // Half of the time the target stays where it was, which leaves the strip in the
                // middle of a movement with value and target apart.
                if (rnd_.chance(0.5)) s.scroll.target = s.scroll.value;
                return "scroll freely to " + std::to_string(s.scroll.value);
        }
    }

    // Takes a snapshot through JSON and back, then rebuilds a strip from it and puts that in place
    // of strip_. The round trip is checked by comparing the decoded snapshot with the original
    // before anything is altered, so losses in the text form aren't mixed up with the changes made
    // for the restore.
    std::string saveAndRestore() {
        const SavedStrip saved = strip_->snapshot();
        // The stored form reads back exactly.
        std::string error;
        const auto parsed = platform::parseJson(platform::dumpJson(platform::toJson(saved)), &error);
        EXPECT_TRUE(parsed.has_value()) << error;
        if (!parsed) return "save";
        const auto decoded = platform::fromJson<SavedStrip>(*parsed, &error);
        EXPECT_TRUE(decoded.has_value()) << error;
        if (!decoded) return "save";
        EXPECT_TRUE(*decoded == saved) << "a saved strip changed through JSON";

        // Restore with some windows gone, pinned columns merged back now and then.
        SavedStrip restored = *decoded;
        if (rnd_.chance(0.3)) {
            std::map<std::string, std::vector<SavedColumn>> pins;
            for (const SavedColumn& c : restored.columns) {
                // Groups the saved pinned columns by the storage key of their scope, the form
                // remappingScopes takes. They are also still in restored.columns, so the merge has
                // to deal with columns that are already there.
                if (c.pin) pins[c.pin->scope.storageKey()].push_back(c);
            }
            restored = restored.remappingScopes(pins);
        }
        auto strip = Strip::make();
        std::vector<ColumnRef> columns;
        for (const SavedColumn& c : restored.columns) {
            std::vector<WindowID> live;
            for (WindowID w : c.windows) {
                // About one window in ten is treated as closed. A column can lose all of its
                // windows this way and is still passed through fromSaved with an empty list.
                if (!rnd_.chance(0.1)) live.push_back(w);
            }
            columns.push_back(Column::fromSaved(c, live));
        }
        strip->appendColumns(columns);
        // The focus comes after the columns because it is clamped to their number; on the still
        // empty strip it would become 0.
        strip->setFocusedIndexClamped(restored.focusedIndex);
        if (restored.preferredHeights) strip->preferredHeights = *restored.preferredHeights;
        if (restored.lastFocusedWindows) strip->lastFocusedWindows = *restored.lastFocusedWindows;
        strip->scroll.jump(restored.scrollPosition.value_or(0));
        // Compared with the first snapshot, not with restored, so the merging of pins must leave
        // the scroll position alone. A missing position counts as 0.
        EXPECT_EQ(strip->scroll.target, saved.scrollPosition.value_or(0));
        strip_ = strip;
        return "save and restore";
    }

    // Runs one of the scroll calculations on the scrolling part of a fresh layout and checks its
    // result against the scroll bounds. With pins that part is a separate strip that shares the
    // columns, so results are written to strip_; what is set on the projection would be lost with
    // it.
    std::string scroll() {
        Strip& s = *strip_;
        const Layout layout = makeLayout();
        Strip& scrolling = *layout.projection.scrolling;
        const LayoutMetrics& m = layout.metrics;
        const CenterMode mode = rnd_.chance(0.5) ? mode_ : static_cast<CenterMode>(rnd_.below(3));
        const auto count = static_cast<std::int64_t>(scrolling.columns.size());
        const ScrollRange bounds = scrolling.scrollBounds(m, mode);
        // The bounds are also taken for two fixed modes, because some results below are judged by
        // those and not by the mode in use.
        const ScrollRange always = scrolling.scrollBounds(m, CenterMode::always);
        const ScrollRange never = scrolling.scrollBounds(m, CenterMode::never);
        EXPECT_LE(bounds.lo, bounds.hi);
        EXPECT_TRUE(std::isfinite(bounds.lo) && std::isfinite(bounds.hi));
        EXPECT_TRUE(within(never.lo, always) && within(never.hi, always)) << "the centring bounds are the widest";

        // A centring result lies in the bounds of its mode, or in the centring bounds when the
        // column was already centred.
        auto checkCentred = [&](double result, std::int64_t index, CenterMode md, double current, const char* what) {
            EXPECT_TRUE(std::isfinite(result)) << what;
            if (within(result, scrolling.scrollBounds(m, md))) return;
            bool centred = false;
            // The index is tested in the loop condition, so an index outside the strip leaves
            // centred false and its result has to lie in the mode's own bounds. Half a point
            // counts as centred.
            for (std::int64_t seg = 0; seg < m.segmentCount() && index >= 0 && index < count; ++seg) {
                centred = centred || std::abs(current - scrolling.segmentCenteringScroll(index, seg, m)) < 0.5;
            }
            EXPECT_TRUE(centred && within(result, always)) << what << " gave " << result << " outside the bounds";
        };

        switch (rnd_.below(5)) {
            case 0: {
                // The reveal of the focused column.
                const double current = scrolling.scroll.target;
                if (const auto target = scrolling.displayFocusScroll(layout.members, m)) {
                    EXPECT_TRUE(std::isfinite(*target));
                    s.scroll.target = *target;
                    return "reveal for a display focus";
                }
                // With pins, the projection holds its own copy of the request, so the state left
                // by the call above is carried back to the strip.
                s.displayFocus = scrolling.displayFocus;
                const double result = scrolling.centeringScroll(scrolling.focusedIndex, m, mode, current);
                checkCentred(result, scrolling.focusedIndex, mode, current, "centeringScroll");
                s.scroll.target = result;
                if (rnd_.chance(0.5)) s.scroll.value = result;
                return "reveal the focused column";
            }
            case 1: {
                // The drawn end of the gesture lies up to 0.16 * 8000 = 1280 points to either side
                // of the current position.
                const double t = scrolling.scroll.value + rnd_.real(-0.16 * 8000, 0.16 * 8000);
                const ScrollStop stop = scrolling.snapScroll(m, mode, t);
                if (count == 0) {
                    EXPECT_FALSE(stop.column.has_value());
                } else if (mode == CenterMode::always) {
                    EXPECT_TRUE(within(stop.scroll, always)) << "snapScroll gave " << stop.scroll;
                } else {
                    // Snapping in the onOverflow mode is held to the narrower bounds of never, not
                    // to its own.
                    EXPECT_TRUE(within(stop.scroll, never)) << "snapScroll gave " << stop.scroll;
                }
                applyStop(stop, layout);
                return "snap a gesture to " + std::to_string(t);
            }
            case 2: {
                const double current = scrolling.scroll.value;
                const ScrollStop stop = scrolling.columnForScroll(m, mode, current);
                if (stop.column) {
                    // Whether the column was already centred is judged from the position brought
                    // into the bounds: with bounds 0 to 2000, a strip dragged to 5000 counts as
                    // standing at 2000.
                    const double clamped = std::min(bounds.hi, std::max(current, bounds.lo));
                    checkCentred(stop.scroll, *stop.column, mode, clamped, "columnForScroll");
                } else {
                    EXPECT_TRUE(within(stop.scroll, bounds));
                }
                applyStop(stop, layout);
                return "rest where released";
            }
            case 3: {
                const double e = scrolling.edgeSnapScroll(m, rnd_.real(-3000, 5000));
                // The result is checked but not applied, so this case leaves the strip as it was.
                EXPECT_TRUE(count == 0 ? e == 0 : within(e, never)) << "edgeSnapScroll gave " << e;
                return "edge snap";
            }
            default: {
                // Includes one index before and one past the columns; the result must still be
                // finite and within bounds.
                const auto index = rnd_.between(-1, count);
                const double current = rnd_.real(-3000, 5000);
                const double result = scrolling.centeringScroll(index, m, mode, current);
                checkCentred(result, index, mode, current, "centeringScroll of any column");
                return "centre column " + std::to_string(index);
            }
        }
    }

    // A template because Layout is declared further down: a function body may use it before that
    // point, but a parameter type can't name it yet.
    template <class L>
    void applyStop(const ScrollStop& stop, const L& layout) {
        Strip& s = *strip_;
        s.scroll.target = stop.scroll;
        // Without a column the strip just comes to rest, and the focus stays where it was.
        if (!stop.column) return;
        const auto& indices = layout.projection.indices;
        // A failed assertion returns from this helper alone. It still protects the lookup below,
        // which would otherwise read outside indices.
        ASSERT_GE(*stop.column, 0);
        ASSERT_LT(*stop.column, static_cast<std::int64_t>(indices.size()));
        // The stop counts scrolling columns, the strip counts all of them. If column 0 is pinned,
        // indices is {1, 2}, and stop column 1 means column 2 of the strip.
        s.focusedIndex = indices[static_cast<std::size_t>(*stop.column)];
        s.lastScrollingColumn = s.columns[static_cast<std::size_t>(s.focusedIndex)];
    }

    // ---- layout ------------------------------------------------------------------------------

    LayoutMetrics singleMetrics(const DisplayInfo& d, const Strip&) const {
        LayoutMetrics m;
        m.area = d.visibleFrame;
        m.innerGap = innerGap_;
        m.outerGap = outerGap_;
        m.displayFrame = d.frame;
        for (const DisplayInfo& o : displays_) {
            // Displays are told apart by id, and the display's own frame goes to displayFrame
            // instead of this list.
            if (o.id != d.id) m.otherDisplayFrames.push_back(o.frame);
        }
        m.minimumWidths = minimumWidths_;
        return m;
    }

    // The result of one layout pass. members are the displays before pins take room from them; the
    // narrowed ones are in the projection. canvas is set only for a spanning strip, and its
    // presence tells later code that frames are in canvas coordinates and must be mapped to a
    // display.
    struct Layout {
        std::vector<DisplayInfo> members;
        StripProjection projection;
        LayoutMetrics metrics;
        std::optional<StripCanvas> canvas;
    };

    /// What one layout pass builds: the projection onto the strip's displays and the metrics of
    /// the scrolling part.
    Layout makeLayout() {
        Layout layout;
        // A spanning strip takes the displays in display order; a single one lives on the first
        // display, while the rest only matter as neighbours.
        layout.members = spanning_ ? sortedByDisplayOrder(displays_) : std::vector<DisplayInfo>{displays_.front()};
        layout.projection = makeProjection(strip_, layout.members, scopes_, minimumWidths_, innerGap_, outerGap_);
        const StripProjection& p = layout.projection;
        const std::vector<DisplayInfo>& viewports = p.pinned.empty() ? layout.members : p.viewports;
        if (spanning_) {
            // The last argument follows from both gaps: outer 8 and inner 4 give 12, while outer 0
            // and inner 16 give -16, so the canvas must accept a negative value.
            const StripCanvas canvas = makeStripCanvas(viewports, std::nullopt, 2 * outerGap_ - innerGap_);
            layout.canvas = canvas;
            layout.metrics.area = canvas.area;
            layout.metrics.segments = static_cast<std::int64_t>(viewports.size());
            layout.metrics.pinnedCanvas = canvas;
        } else {
            // The front viewport may be narrowed by pins, so the area for scrolling is what the
            // pins leave over.
            layout.metrics = singleMetrics(viewports.front(), *strip_);
        }
        // The spanning branch doesn't go through singleMetrics, so the gaps and minimum widths are
        // set here for both.
        layout.metrics.innerGap = innerGap_;
        layout.metrics.outerGap = outerGap_;
        layout.metrics.minimumWidths = minimumWidths_;
        for (const PinnedColumn& pc : p.pinned) layout.metrics.pinBarriers.push_back(pc.bounds);
        return layout;
    }

    // Checks that the projection divides the strip's columns into pinned and scrolling ones
    // without losing, repeating or copying any. Entries are ticked off in seen, and the sizes must
    // add up to the number of columns; together that proves each column is on exactly one side.
    void checkProjection(const Layout& layout) {
        const StripProjection& p = layout.projection;
        const Strip& s = *strip_;
        const auto count = static_cast<std::int64_t>(s.columns.size());
        std::vector<bool> seen(s.columns.size(), false);
        for (const PinnedColumn& pc : p.pinned) {
            ASSERT_GE(pc.index, 0);
            ASSERT_LT(pc.index, count);
            EXPECT_FALSE(seen[static_cast<std::size_t>(pc.index)]) << "column " << pc.index << " pinned twice";
            seen[static_cast<std::size_t>(pc.index)] = true;
            EXPECT_TRUE(pc.bounds.isFinite());
            EXPECT_GE(pc.bounds.width(), 120 - kSlack);
            const Rect& v = pc.display.visibleFrame;
            EXPECT_TRUE(pc.bounds.minX() >= v.minX() - kSlack && pc.bounds.maxX() <= v.maxX() + kSlack)
                << "pinned bounds " << describe(pc.bounds) << " leave the display " << describe(v);
            // If the focused column is among the pinned ones, focusedPin has to be set.
            EXPECT_TRUE(p.focusedPin || pc.index != s.focusedIndex);
        }
        ASSERT_EQ(p.indices.size() + p.pinned.size(), s.columns.size());
        ASSERT_EQ(p.scrolling->columns.size(), p.indices.size());
        for (std::size_t k = 0; k < p.indices.size(); ++k) {
            // Entry k of indices belongs to column k of the scrolling strip and gives its place in
            // the source. The entries must rise, so that scrolling columns keep their relative
            // order.
            const std::int64_t i = p.indices[k];
            ASSERT_TRUE(i >= 0 && i < count);
            EXPECT_FALSE(seen[static_cast<std::size_t>(i)]);
            if (k > 0) {
                EXPECT_LT(p.indices[k - 1], i);
            }
            EXPECT_EQ(p.scrolling->columns[k], s.columns[static_cast<std::size_t>(i)]) << "the projection copied a column";
        }
        if (p.pinned.empty()) {
            EXPECT_EQ(p.scrolling, strip_);
        }
        if (!p.pinned.empty()) {
            // The scrolling part keeps room for at least its narrowest column.
            for (const DisplayInfo& v : p.viewports) {
                const bool hasPin = std::any_of(p.pinned.begin(), p.pinned.end(),
                                                [&](const PinnedColumn& pc) { return pc.display.id == v.id; });
                // Displays without a pin are left out: they keep their own frame, which can have
                // no width at all on a degenerate display.
                if (hasPin) {
                    EXPECT_GE(v.visibleFrame.width(), 118 - kSlack) << describe(v.visibleFrame);
                }
            }
        }
        EXPECT_TRUE(test::checkStripInvariants(*p.scrolling).empty())
            << test::describeViolations(test::checkStripInvariants(*p.scrolling));
        std::vector<std::int64_t> order = p.visualColumnOrder();
        // Sorting removes the placement and leaves the question whether each column appears once:
        // an order of 2, 0, 3, 1 becomes 0, 1, 2, 3.
        std::sort(order.begin(), order.end());
        for (std::int64_t i = 0; i < count; ++i) {
            if (static_cast<std::size_t>(i) < order.size()) {
                EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
            }
        }
    }

    /// Frames of a stack fit between the top and bottom margins when the gaps alone fit.
    void checkFramesInside(const std::vector<WindowFrame>& frames, const LayoutMetrics& m, const char* what) {
        const double top = m.area.minY() + m.outerGap;
        const double usable = m.usableHeight();
        for (const WindowFrame& f : frames) {
            EXPECT_TRUE(f.frame.isFinite()) << what << ": window " << f.window << " at " << describe(f.frame);
            EXPECT_LE(f.frame.width(), m.segmentWidth() + kSlack) << what;
        }
        // layoutStrip_ has to be the strip the frames came from, so layoutPass sets it before
        // calling this.
        for (const ColumnRef& c : layoutStrip_->columns) {
            // Four windows with an inner gap of 16 need 48 points for gaps alone. If less is
            // usable, no arrangement fits and the vertical limits aren't tested.
            if ((static_cast<double>(c->windows.size()) - 1) * m.innerGap > usable) continue;
            if (m.area.height() - 2 * m.outerGap < 1) continue;
            for (const WindowFrame& f : frames) {
                if (!c->contains(f.window)) continue;
                // Frames are rounded to whole points while the outer gap may be fractional, so an
                // edge may lie up to one point past the margin.
                EXPECT_GE(f.frame.minY(), top - 1 - kSlack) << what << ": window " << f.window << " " << describe(f.frame);
                EXPECT_LE(f.frame.maxY(), top + usable + 1 + kSlack) << what << ": window " << f.window << " " << describe(f.frame);
            }
        }
    }

    // Builds one layout and checks it from the projection outwards: scrolling frames, pinned
    // frames, reachability, visible widths, parking and finally the carousel. Apart from the
    // random numbers it draws, it is a reading pass, so the next operation starts from the same
    // strip.
    void layoutPass() {
        if (::testing::Test::HasFailure()) return;
        const Layout layout = makeLayout();
        checkProjection(layout);
        // An assertion that fails in checkProjection leaves that function only. Without this test
        // the pass would go on and use indices that were just found to be wrong.
        if (::testing::Test::HasFailure()) return;
        const StripProjection& p = layout.projection;
        const LayoutMetrics& m = layout.metrics;
        layoutStrip_ = p.scrolling;

        const std::vector<WindowFrame> frames = p.scrolling->windowFrames(m, true, p.scrolling->scroll.value);
        checkFramesInside(frames, m, "scrolling frames");

        // Pinned columns stay in their bounds.
        for (const PinnedColumn& pc : p.pinned) {
            // Pinned frames are scaled from the height of the area to that of the bounds. If
            // either is flat there is no meaningful scale, and only finiteness and the horizontal
            // edges are checked.
            const bool flat = m.area.height() - 2 * m.outerGap < 1 || pc.bounds.height() < 1;
            const Column& column = *strip_->columns[static_cast<std::size_t>(pc.index)];
            const bool gapsFit = (static_cast<double>(column.windows.size()) - 1) * m.innerGap <= m.usableHeight();
            for (const WindowFrame& f : pc.windowFrames(*strip_, m)) {
                EXPECT_TRUE(f.frame.isFinite()) << "pinned window " << f.window;
                // Left edge and width must match exactly, since scaling applies to the vertical
                // direction only; vertical edges get a point of tolerance for rounding.
                EXPECT_EQ(f.frame.minX(), pc.bounds.minX());
                EXPECT_EQ(f.frame.width(), pc.bounds.width());
                if (flat || !gapsFit) continue;
                EXPECT_GE(f.frame.minY(), pc.bounds.minY() - 1) << describe(f.frame) << " in " << describe(pc.bounds);
                EXPECT_LE(f.frame.maxY(), pc.bounds.maxY() + 1) << describe(f.frame) << " in " << describe(pc.bounds);
            }
        }

        // Every column can be shown whole somewhere within the scroll bounds.
        const ScrollRange bounds = p.scrolling->scrollBounds(m, mode_);
        const auto xs = p.scrolling->columnPositions(m);
        const auto ws = p.scrolling->columnWidths(m);
        for (std::size_t k = 0; k < xs.size(); ++k) {
            const auto ranges = m.scrollRangesShowing(xs[k], ws[k]);
            // It is enough that one range overlaps the bounds: a column shown whole from 300 to
            // 500 is reachable with bounds 0 to 400. No ranges at all means no scroll position
            // shows the column whole, so there is nothing to reach.
            const bool reachable = ranges.empty() || std::any_of(ranges.begin(), ranges.end(), [&](const ScrollRange& r) {
                                       return r.lo <= bounds.hi + kSlack && r.hi >= bounds.lo - kSlack;
                                   });
            EXPECT_TRUE(reachable) << "column " << k << " cannot be shown whole within the scroll bounds";
        }

        // Visible widths are finite parts of each column.
        const double s = p.scrolling->scroll.target;
        const auto widths = p.scrolling->columnWidths(m);
        const auto visible = p.scrolling->visibleColumnWidths(m, s);
        ASSERT_EQ(visible.size(), widths.size());
        for (std::size_t k = 0; k < visible.size(); ++k) {
            EXPECT_TRUE(std::isfinite(visible[k]) && visible[k] >= 0 && visible[k] <= widths[k] + kSlack)
                << "column " << k << " shows " << visible[k] << " of " << widths[k];
        }

        // Park every window that is not shown on its display, and check the parked frame.
        std::vector<Rect> displayFrames;
        for (const DisplayInfo& d : displays_) displayFrames.push_back(d.frame);
        for (const WindowFrame& f : frames) {
            DisplayInfo home = layout.members.front();
            Rect onScreen = f.frame;
            if (layout.canvas) {
                // Canvas frames are turned into frames on a real display here, because parking and
                // the display frames use screen coordinates. The display chosen for the window
                // becomes its home for the checks below.
                const CanvasPlacement placement = canvasPlacement(*layout.canvas, f.frame);
                ASSERT_GE(placement.displayIndex, 0);
                home = layout.canvas->displays[static_cast<std::size_t>(placement.displayIndex)];
                onScreen = placement.rect;
                EXPECT_TRUE(onScreen.isFinite()) << "mapped frame of window " << f.window;
                const Rect back = layout.canvas->canvasRect(onScreen);
                EXPECT_TRUE(back.isFinite()) << "canvas frame of window " << f.window;
            }
            const Rect shown = onScreen.intersection(home.frame);
            // More than one point visible in both directions counts as shown, and such a window
            // isn't parked. One point or less is just the sliver that parking leaves.
            if (!shown.isNull() && shown.width() > 1 && shown.height() > 1) continue;
            std::vector<Rect> others;
            for (const DisplayInfo& d : displays_) {
                if (d.id != home.id) others.push_back(d.frame);
            }
            // Pinned columns are obstacles just like other displays: a parked window should not
            // lie on top of them.
            others.insert(others.end(), m.pinBarriers.begin(), m.pinBarriers.end());
            const Rect parked = offscreenParkingFrame(onScreen, home.frame, others);
            EXPECT_TRUE(parked.isFinite());
            EXPECT_EQ(parked.size, (platform::Size{onScreen.width(), onScreen.height()})) << "parking resized a window";
            // A window beside its display (not above or below it, as one mapped through a display
            // without a visible frame can be) keeps a one-point sliver on it.
            const bool beside = onScreen.minY() < home.frame.maxY() - 1 && onScreen.maxY() > home.frame.minY() + 1;
            // Sizes under two points are left out, because there a one-point sliver can't be told
            // from the whole window or display.
            if (beside && onScreen.width() >= 2 && onScreen.height() >= 2 && home.frame.width() >= 2 && home.frame.height() >= 2) {
                const Rect sliver = parked.intersection(home.frame);
                EXPECT_TRUE(!sliver.isNull() && (std::abs(sliver.width() - 1) < kSlack || std::abs(sliver.height() - 1) < kSlack))
                    << "parked at " << describe(parked) << " beside " << describe(home.frame);
                // With neither other displays nor pins in the way, the parked frame must count as
                // hidden. With obstacles only the sliver is checked.
                if (others.empty()) {
                    EXPECT_TRUE(isHiddenFromDisplays(parked, home.frame, others));
                }
            }
            const auto best = bestDisplay(displays_, onScreen);
            EXPECT_TRUE(best.has_value());
        }

        // The carousel and the windows shown per display.
        for (const WindowFrame& f : p.scrolling->carouselFrames(m, rnd_.real(0, 1.2), rnd_.real(0, 1.2), {})) {
            EXPECT_TRUE(f.frame.isFinite()) << "carousel window " << f.window;
        }
        if (layout.canvas) {
            for (const DisplayInfo& d : layout.members) {
                // spanFrames leaves out windows covered by pins; whatever it returns for a display
                // must belong to the scrolling part.
                for (WindowID w : p.spanFrames(d.id, *layout.canvas, m)) {
                    EXPECT_TRUE(p.scrolling->columnIndex(w).has_value());
                }
            }
        }
        const auto quality = p.scrolling->scrollQuality(m, p.scrolling->columnPositions(m, widths), widths,
                                                        std::vector<double>(widths.size(), m.usableHeight()), s);
        EXPECT_TRUE(std::isfinite(quality.gap) && quality.gap >= 0 && std::isfinite(quality.visible) && quality.visible >= 0);
    }

    // Checks the rules of both strips, since a transfer changes the two at once, and puts the
    // operation and the printed strip into the message.
    void checkAll(const std::string& op) {
        for (const Strip* s : {strip_.get(), other_.get()}) {
            const auto violations = test::checkStripInvariants(*s);
            EXPECT_TRUE(violations.empty()) << "after " << op << ": " << test::describeViolations(violations) << "\n  "
                                            << test::printStrip(*s);
        }
        // A window lives in one strip only.
        for (WindowID w : strip_->allWindows()) {
            // One direction is enough: a window found in both strips turns up whichever list is
            // walked.
            EXPECT_FALSE(other_->columnIndex(w).has_value()) << "window " << w << " in both strips after " << op;
        }
    }

    void remember(const std::string& op) {
        // The printed strip is the state after the operation, so each line of the history shows
        // the starting point of the next. Eight entries are kept and the oldest goes first.
        history_.push_back(op + "  →  " + test::printStrip(*strip_));
        if (history_.size() > 8) history_.pop_front();
    }

    Random rnd_;
    std::vector<DisplayInfo> displays_;
    std::map<std::string, DisplayStripKey> scopes_;
    std::map<WindowID, double> minimumWidths_;
    double innerGap_ = 0;
    double outerGap_ = 0;
    bool spanning_ = false;
    CenterMode mode_ = CenterMode::never;
    StripRef strip_;
    StripRef other_;
    // The scrolling strip of the current layout pass, read by checkFramesInside.
    StripRef layoutStrip_;
    // Set only while randomStrip runs, so that freshWindow can see the unfinished strip.
    StripRef building_;
    std::deque<std::string> history_;
};

TEST(StripRandomOps, InvariantsHoldThroughRandomOperations) {
    const std::uint64_t single = envNumber("SLIVERINE_STRIP_SEED", 0);
    // Default runs start at seed 1, because 0 stands for "no single seed given" and couldn't be
    // replayed through the variable.
    const std::uint64_t first = single != 0 ? single : 1;
    const std::uint64_t count = single != 0 ? 1 : envNumber("SLIVERINE_STRIP_SEEDS", kDefaultSeeds);
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        // Every failure raised while this seed runs carries the seed and the setting that replays
        // it.
        SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with SLIVERINE_STRIP_SEED=" + std::to_string(seed) + ")");
        World world(seed);
        world.run(kSteps);
        // The failure flag belongs to the whole test and stays set, so a later seed would stop
        // before its first step and report a failure that isn't its own.
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace sliverine
