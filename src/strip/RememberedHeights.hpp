#pragma once
// The heights a strip remembers for its windows, by window: an ordered map that also answers
// look-ups from a flat hashed copy of itself. A layout pass looks up the height of every lone
// window on every animation tick, while the heights change only when a window is admitted,
// resized or moved; a search in one block of memory is several times cheaper than one down the
// map's tree once the strip holds many windows. A save walks every height as rows in window
// order, a second copy made the same way (`rows`).
//
// Every way to change the map goes through a member that drops the copies first: `operator[]`,
// `erase`, `clear`, the assignments and `edit()`. A reference that `operator[]` or `edit()` hands
// out is for the change at hand only; keep none across a look-up. Like the strip, an object is
// used on one thread at a time (a copy is made by the first use after a change).

#include <cstddef>
#include <initializer_list>
#include <map>
#include <utility>

#include "strip/HeightRows.hpp"
#include "strip/WindowID.hpp"
#include "strip/WindowTable.hpp"

namespace sliverine {

class RememberedHeights {
public:
    using Map = std::map<WindowID, double>;
    using value_type = Map::value_type;
    using const_iterator = Map::const_iterator;
    using iterator = Map::const_iterator;
    using size_type = Map::size_type;

    RememberedHeights() = default;
    RememberedHeights(Map map) : map_(std::move(map)) {}
    RememberedHeights(std::initializer_list<value_type> entries) : map_(entries) {}
    RememberedHeights(const RememberedHeights& other) : map_(other.map_) {}
    RememberedHeights(RememberedHeights&& other) noexcept : map_(std::move(other.map_)) { other.changed(); }
    RememberedHeights& operator=(const RememberedHeights& other) {
        if (this != &other) assign(other.map_);
        return *this;
    }
    RememberedHeights& operator=(RememberedHeights&& other) noexcept {
        if (this != &other) {
            changed();
            map_ = std::move(other.map_);
            other.changed();
        }
        return *this;
    }
    RememberedHeights& operator=(const Map& map) {
        assign(map);
        return *this;
    }
    RememberedHeights& operator=(Map&& map) {
        changed();
        map_ = std::move(map);
        return *this;
    }
    /// The heights a saved strip holds.
    RememberedHeights& operator=(const HeightRows& rows) {
        changed();
        map_ = rows.toMap();
        return *this;
    }
    RememberedHeights& operator=(std::initializer_list<value_type> entries) {
        changed();
        map_ = entries;
        return *this;
    }

    // ---- reading -------------------------------------------------------------------------

    const Map& map() const { return map_; }
    operator const Map&() const { return map_; }
    const_iterator begin() const { return map_.begin(); }
    const_iterator end() const { return map_.end(); }
    const_iterator find(WindowID window) const { return map_.find(window); }
    const double& at(WindowID window) const { return map_.at(window); }
    bool contains(WindowID window) const { return map_.contains(window); }
    size_type count(WindowID window) const { return map_.count(window); }
    size_type size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }

    /// The height remembered for the window, or null; the same answer as `find`.
    const double* lookup(WindowID window) const;
    /// The heights as rows in window order, the order of the map; made on first use after a
    /// change, so that a save walks them in one block of memory.
    const HeightRows& rows() const;

    // ---- changing ------------------------------------------------------------------------

    double& operator[](WindowID window) {
        changed();
        return map_[window];
    }
    size_type erase(WindowID window) {
        changed();
        return map_.erase(window);
    }
    void clear() {
        changed();
        map_.clear();
    }
    /// The map itself, for a change of several heights at once.
    Map& edit() {
        changed();
        return map_;
    }

    friend bool operator==(const RememberedHeights& a, const RememberedHeights& b) { return a.map_ == b.map_; }
    friend bool operator==(const RememberedHeights& a, const Map& b) { return a.map_ == b; }

private:
    void assign(const Map& map) {
        changed();
        map_ = map;
    }
    void changed() {
        index_.clear();
        indexed_ = false;
        rows_.clear();
        rowsMade_ = false;
    }

    Map map_;
    /// The copy the look-ups read, once made.
    mutable WindowTable<double> index_;
    mutable bool indexed_ = false;
    /// The copy `rows` answers, once made.
    mutable HeightRows rows_;
    mutable bool rowsMade_ = false;
};

}  // namespace sliverine
