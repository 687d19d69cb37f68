#pragma once
// A table of values by window number, kept in one block of memory: open addressing with linear
// probing, at most half full, and deletion by shifting the entries behind the hole back. For the
// tables read for thousands of windows at a time (the mover's applied frames and the copy of a
// strip's remembered heights on every animation tick, a strip's remembered columns, and, with
// `bool` values, the sets of windows a reconciliation or a snapshot asks about): a look-up reads
// one place in the block, where a node-based map reads a bucket and then a node anywhere in memory.
//
// `find` answers a pointer to the entry (`first`: the window, `second`: the value) or `end()`,
// null. Entries move when the table grows or when one is erased: keep no pointer across a change.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "strip/WindowID.hpp"

namespace sliverine {

template <class V>
class WindowTable {
public:
    struct Entry {
        std::uint32_t first = 0;
        V second{};
        bool used = false;
    };
    using iterator = Entry*;
    using const_iterator = const Entry*;

    iterator end() { return nullptr; }
    const_iterator end() const { return nullptr; }

    iterator find(std::uint32_t window) {
        const std::size_t i = indexOf(window);
        return i == kNone ? nullptr : &slots_[i];
    }
    const_iterator find(std::uint32_t window) const {
        const std::size_t i = indexOf(window);
        return i == kNone ? nullptr : &slots_[i];
    }
    bool contains(std::uint32_t window) const { return indexOf(window) != kNone; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    /// The value of the window, made (value-initialised) when there is none.
    V& operator[](std::uint32_t window) {
        if (const std::size_t i = indexOf(window); i != kNone) return slots_[i].second;
        if (2 * (size_ + 1) > slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = home(window, mask);
        while (slots_[i].used) i = (i + 1) & mask;
        slots_[i] = Entry{window, V{}, true};
        ++size_;
        return slots_[i].second;
    }

    std::size_t erase(std::uint32_t window) {
        const std::size_t i = indexOf(window);
        if (i == kNone) return 0;
        eraseAt(i);
        return 1;
    }
    void erase(iterator entry) { eraseAt(static_cast<std::size_t>(entry - slots_.data())); }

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

}  // namespace sliverine
