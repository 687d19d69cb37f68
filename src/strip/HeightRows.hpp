#pragma once
// Heights by window, kept as rows in window order in one block of memory: the form a strip's
// remembered heights take when saved. A save takes the heights of every window of a strip,
// compares them with those it wrote last and checks that they read back; walking rows is several
// times cheaper than walking a tree once the strip holds thousands of windows.
//
// The rows answer like an ordered map from window to height (`find`, `at`, `operator[]`,
// `emplace`, `insert`, `erase`), iterate in window order and compare equal to a map with the same
// entries. Rows are read through constant iterators only, so the order cannot be broken; a height
// is changed through `operator[]`.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "strip/WindowID.hpp"

namespace sliverine {

class HeightRows {
public:
    using key_type = WindowID;
    using mapped_type = double;
    using value_type = std::pair<WindowID, double>;
    using Rows = std::vector<value_type>;
    using const_iterator = Rows::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    HeightRows() = default;
    HeightRows(const std::map<WindowID, double>& map) : rows_(map.begin(), map.end()) {}
    /// The first entry of a window counts, as a map's construction from a list has it.
    HeightRows(std::initializer_list<value_type> entries) { insert(entries.begin(), entries.end()); }
    template <class It>
    HeightRows(It first, It last) {
        insert(first, last);
    }

    const_iterator begin() const { return rows_.begin(); }
    const_iterator end() const { return rows_.end(); }
    size_type size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const Rows& rows() const { return rows_; }

    const_iterator lower_bound(WindowID window) const {
        return std::lower_bound(rows_.begin(), rows_.end(), window,
                                [](const value_type& row, WindowID w) { return row.first < w; });
    }
    const_iterator find(WindowID window) const {
        const auto it = lower_bound(window);
        return it != rows_.end() && it->first == window ? it : rows_.end();
    }
    bool contains(WindowID window) const { return find(window) != rows_.end(); }
    size_type count(WindowID window) const { return contains(window) ? 1 : 0; }
    const double& at(WindowID window) const {
        const auto it = find(window);
        if (it == rows_.end()) throw std::out_of_range("HeightRows::at");
        return it->second;
    }

    double& operator[](WindowID window) { return emplaceAt(lower_bound(window), window, 0).first->second; }
    /// Adds the entry unless the window has one; answers where the window's entry is and whether
    /// it was added.
    std::pair<const_iterator, bool> emplace(WindowID window, double height) {
        auto [it, added] = emplaceAt(lower_bound(window), window, height);
        return {it, added};
    }
    /// Adds the entries of windows that have none, like a map's `insert` of a range.
    template <class It>
    void insert(It first, It last) {
        for (; first != last; ++first) emplace(first->first, first->second);
    }
    /// Appends an entry after every other; the caller keeps the windows in order.
    void pushBack(WindowID window, double height) { rows_.emplace_back(window, height); }

    size_type erase(WindowID window) {
        const auto it = find(window);
        if (it == rows_.end()) return 0;
        rows_.erase(it);
        return 1;
    }
    void clear() { rows_.clear(); }
    void reserve(size_type n) { rows_.reserve(n); }
    /// Keeps the first `n` rows.
    void truncate(size_type n) { rows_.resize(std::min(n, rows_.size())); }

    template <class Pred>
    friend size_type erase_if(HeightRows& rows, Pred pred) {
        return std::erase_if(rows.rows_, [&pred](const value_type& row) { return pred(row); });
    }

    std::map<WindowID, double> toMap() const {
        std::map<WindowID, double> map;
        for (const auto& row : rows_) map.emplace_hint(map.end(), row);
        return map;
    }

    friend bool operator==(const HeightRows&, const HeightRows&) = default;
    friend bool operator==(const HeightRows& rows, const std::map<WindowID, double>& map) {
        return rows.size() == map.size() && std::equal(rows.begin(), rows.end(), map.begin(), [](const auto& a, const auto& b) {
                   return a.first == b.first && a.second == b.second;
               });
    }

private:
    std::pair<Rows::iterator, bool> emplaceAt(const_iterator at, WindowID window, double height) {
        auto it = rows_.begin() + (at - rows_.cbegin());
        if (it != rows_.end() && it->first == window) return {it, false};
        return {rows_.insert(it, value_type(window, height)), true};
    }

    Rows rows_;
};

}  // namespace sliverine
