#pragma once
// A table of values by window number, kept in one block of memory: open addressing with linear
// probing, at most half full, and deletion by shifting the entries behind the hole back. For the
// tables read for thousands of windows at a time (the layout frames, the mover's applied frames
// and the copy of a strip's remembered heights on every animation tick, a strip's remembered
// columns, and, as a `WindowSet`, the sets of windows a reconciliation or a snapshot asks
// about): a look-up reads one place in the block, where a node-based map reads a bucket and then
// a node anywhere in memory.
//
// It answers as a hashed map of windows does (`find`, `at`, `operator[]`, `emplace`, `erase`,
// iteration in no particular order); an entry has `first`, the window, and `second`, the value.
// Entries move when the table grows or when one is erased: keep no iterator across a change.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "strip/WindowID.hpp"

namespace sliverine {

/// One place of a `WindowTable`: the window (`first`) and its value (`second`), while `used`.
/// Taken apart, `auto& [window, value] = entry` names the window and the value. The mark lies
/// beside the window, in room the value's alignment leaves there, so that a place is no larger
/// than the window and the value need.
template <class V>
struct WindowTableEntry {
    std::uint32_t first = 0;
    bool used = false;
    V second{};

    /// As an entry of a map, to copy the table into one.
    operator std::pair<const std::uint32_t, V>() const { return {first, second}; }
};

template <std::size_t I, class V>
decltype(auto) get(WindowTableEntry<V>& entry) {
    if constexpr (I == 0) return static_cast<const std::uint32_t&>(entry.first);
    else return static_cast<V&>(entry.second);
}
template <std::size_t I, class V>
decltype(auto) get(const WindowTableEntry<V>& entry) {
    if constexpr (I == 0) return static_cast<const std::uint32_t&>(entry.first);
    else return static_cast<const V&>(entry.second);
}

}  // namespace sliverine

template <class V>
struct std::tuple_size<sliverine::WindowTableEntry<V>> : std::integral_constant<std::size_t, 2> {};
template <class V>
struct std::tuple_element<0, sliverine::WindowTableEntry<V>> {
    using type = const std::uint32_t;
};
template <class V>
struct std::tuple_element<1, sliverine::WindowTableEntry<V>> {
    using type = V;
};

namespace sliverine {

template <class V>
class WindowTable {
public:
    using Entry = WindowTableEntry<V>;
    using key_type = std::uint32_t;
    using mapped_type = V;
    using value_type = Entry;

    /// Walks the windows of the table, in no particular order.
    template <bool Constant>
    class Iterator {
    public:
        using Slot = std::conditional_t<Constant, const Entry, Entry>;
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = Slot*;
        using reference = Slot&;

        Iterator() = default;
        Iterator(Slot* at, Slot* end) : at_(at), end_(end) {}
        operator Iterator<true>() const { return {at_, end_}; }

        Slot& operator*() const { return *at_; }
        Slot* operator->() const { return at_; }
        Iterator& operator++() {
            do ++at_;
            while (at_ != end_ && !at_->used);
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

    private:
        friend class WindowTable;
        Slot* at_ = nullptr;
        Slot* end_ = nullptr;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    iterator begin() { return skipUnused(iterator(slots_.data(), slots_.data() + slots_.size())); }
    const_iterator begin() const { return skipUnused(const_iterator(slots_.data(), slots_.data() + slots_.size())); }
    iterator end() { return iteratorAt(slots_.size()); }
    const_iterator end() const { return iteratorAt(slots_.size()); }

    iterator find(std::uint32_t window) {
        const std::size_t i = indexOf(window);
        return iteratorAt(i == kNone ? slots_.size() : i);
    }
    const_iterator find(std::uint32_t window) const {
        const std::size_t i = indexOf(window);
        return iteratorAt(i == kNone ? slots_.size() : i);
    }
    bool contains(std::uint32_t window) const { return indexOf(window) != kNone; }
    std::size_t count(std::uint32_t window) const { return contains(window) ? 1 : 0; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    /// The value of the window; throws when there is none, like a map's.
    V& at(std::uint32_t window) { return slots_[checkedIndexOf(window)].second; }
    const V& at(std::uint32_t window) const { return slots_[checkedIndexOf(window)].second; }

    /// The value of the window, made (value-initialised) when there is none.
    V& operator[](std::uint32_t window) {
        if (const std::size_t i = indexOf(window); i != kNone) return slots_[i].second;
        return slots_[insertNew(window, V{})].second;
    }
    /// Adds the window with `value` unless it has an entry; answers where the entry is and whether
    /// it was added.
    std::pair<iterator, bool> emplace(std::uint32_t window, const V& value) {
        if (const std::size_t i = indexOf(window); i != kNone) return {iteratorAt(i), false};
        return {iteratorAt(insertNew(window, value)), true};
    }

    /// The same windows with equal values, wherever they stand.
    friend bool operator==(const WindowTable& a, const WindowTable& b) {
        if (a.size_ != b.size_) return false;
        for (const Entry& e : a.slots_) {
            if (!e.used) continue;
            const auto other = b.find(e.first);
            if (other == b.end() || !(other->second == e.second)) return false;
        }
        return true;
    }

    std::size_t erase(std::uint32_t window) {
        const std::size_t i = indexOf(window);
        if (i == kNone) return 0;
        eraseAt(i);
        return 1;
    }
    void erase(const_iterator entry) { eraseAt(static_cast<std::size_t>(entry.at_ - slots_.data())); }

    void clear() {
        slots_.clear();
        size_ = 0;
    }

    /// Room for `count` windows without growing.
    void reserve(std::size_t count) {
        std::size_t slots = slots_.empty() ? 16 : slots_.size();
        while (2 * count > slots) slots *= 2;
        if (slots != slots_.size()) rehash(slots);
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    iterator iteratorAt(std::size_t i) { return iterator(slots_.data() + i, slots_.data() + slots_.size()); }
    const_iterator iteratorAt(std::size_t i) const { return const_iterator(slots_.data() + i, slots_.data() + slots_.size()); }
    template <class It>
    static It skipUnused(It it) {
        while (it.at_ != it.end_ && !it.at_->used) ++it.at_;
        return it;
    }
    std::size_t checkedIndexOf(std::uint32_t window) const {
        const std::size_t i = indexOf(window);
        if (i == kNone) throw std::out_of_range("WindowTable::at");
        return i;
    }
    /// Puts a window that has no entry into the table; answers its place.
    std::size_t insertNew(std::uint32_t window, const V& value) {
        if (2 * (size_ + 1) > slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = home(window, mask);
        while (slots_[i].used) i = (i + 1) & mask;
        slots_[i] = Entry{window, true, value};
        ++size_;
        return i;
    }

    /// Windows numbered one after another mostly stand side by side in a strip, and a pass asks
    /// for them in that order: eight consecutive numbers share a run of slots, and the runs are
    /// scattered over the block.
    static std::size_t home(std::uint32_t window, std::size_t mask) {
        const std::uint64_t run = static_cast<std::uint64_t>(window >> 3) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(((run >> 29) & ~std::uint64_t{7}) | (window & 7u)) & mask;
    }

    std::size_t indexOf(std::uint32_t window) const {
        if (size_ == 0) return kNone;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = home(window, mask);; i = (i + 1) & mask) {
            if (!slots_[i].used) return kNone;
            if (slots_[i].first == window) return i;
        }
    }

    void grow() { rehash(slots_.empty() ? 16 : 2 * slots_.size()); }

    void rehash(std::size_t slots) {
        std::vector<Entry> old = std::move(slots_);
        slots_.assign(slots, Entry{});
        const std::size_t mask = slots_.size() - 1;
        for (Entry& e : old) {
            if (!e.used) continue;
            std::size_t i = home(e.first, mask);
            while (slots_[i].used) i = (i + 1) & mask;
            slots_[i] = std::move(e);
        }
    }

    /// Empties slot `hole` and moves back every entry after it that its probe would no longer
    /// reach across the hole.
    void eraseAt(std::size_t hole) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t j = (hole + 1) & mask; slots_[j].used; j = (j + 1) & mask) {
            const std::size_t k = home(slots_[j].first, mask);
            // The entry at j stays when its home lies cyclically in (hole, j].
            const bool stays = hole <= j ? (hole < k && k <= j) : (hole < k || k <= j);
            if (stays) continue;
            slots_[hole] = std::move(slots_[j]);
            hole = j;
        }
        slots_[hole] = Entry{};
        --size_;
    }

    std::vector<Entry> slots_;
    std::size_t size_ = 0;
};

/// A set of windows in a `WindowTable`: it answers as a hashed set of window numbers does
/// (`insert`, `erase`, `contains`, iteration in no particular order).
class WindowSet {
public:
    using key_type = std::uint32_t;
    using value_type = std::uint32_t;
    using size_type = std::size_t;

    /// Walks the windows of the set.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::uint32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::uint32_t*;
        using reference = const std::uint32_t&;

        const_iterator() = default;
        explicit const_iterator(WindowTable<bool>::const_iterator at) : at_(at) {}
        const std::uint32_t& operator*() const { return at_->first; }
        const std::uint32_t* operator->() const { return &at_->first; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        WindowTable<bool>::const_iterator at_;
    };
    using iterator = const_iterator;

    const_iterator begin() const { return const_iterator(table_.begin()); }
    const_iterator end() const { return const_iterator(table_.end()); }
    const_iterator find(std::uint32_t window) const { return const_iterator(table_.find(window)); }
    bool contains(std::uint32_t window) const { return table_.contains(window); }
    size_type count(std::uint32_t window) const { return table_.count(window); }
    size_type size() const { return table_.size(); }
    bool empty() const { return table_.empty(); }

    /// Adds the window; answers where it is and whether it was not there before.
    std::pair<const_iterator, bool> insert(std::uint32_t window) {
        const auto [at, added] = table_.emplace(window, true);
        return {const_iterator(at), added};
    }
    std::pair<const_iterator, bool> emplace(std::uint32_t window) { return insert(window); }
    size_type erase(std::uint32_t window) { return table_.erase(window); }
    void clear() { table_.clear(); }
    /// Room for `count` windows without growing.
    void reserve(std::size_t count) { table_.reserve(count); }

    friend bool operator==(const WindowSet&, const WindowSet&) = default;

private:
    WindowTable<bool> table_;
};

}  // namespace sliverine
