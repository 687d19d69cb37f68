#pragma once
// A hashed table of the window manager's bookkeeping that counts the changes made to it. The
// layout pass notes the counts its tables stand at when it has written them: while they stand,
// what it wrote for a window stands too, and the next pass need not write it again.
//
// Reading gives constant access only; every change goes through a member that counts it. An
// insertion or erasure that finds nothing to do changes nothing and is not counted.

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace sliverine {

template <class Table>
class ChangeCounted {
public:
    using key_type = typename Table::key_type;
    using value_type = typename Table::value_type;
    using size_type = typename Table::size_type;
    using const_iterator = typename Table::const_iterator;

    ChangeCounted() = default;
    ChangeCounted(std::initializer_list<value_type> values) : table_(values) {}
    ChangeCounted(const ChangeCounted&) = default;
    ChangeCounted& operator=(const ChangeCounted& other) {
        table_ = other.table_;
        ++changes_;
        return *this;
    }
    ChangeCounted& operator=(std::initializer_list<value_type> values) {
        table_ = values;
        ++changes_;
        return *this;
    }

    // ---- reading
    const_iterator begin() const { return table_.begin(); }
    const_iterator end() const { return table_.end(); }
    const_iterator find(const key_type& key) const { return table_.find(key); }
    bool contains(const key_type& key) const { return table_.contains(key); }
    size_type count(const key_type& key) const { return table_.count(key); }
    size_type size() const { return table_.size(); }
    bool empty() const { return table_.empty(); }
    decltype(auto) at(const key_type& key) const { return table_.at(key); }
    /// How many changes the table has had.
    std::uint64_t changes() const { return changes_; }

    // ---- changing
    template <class Value>
    auto insert(Value&& value) {
        auto result = table_.insert(std::forward<Value>(value));
        if (result.second) ++changes_;
        return result;
    }
    /// The entry of `key`, made from `args` when there is none; the caller may change it.
    template <class... Args>
    auto try_emplace(const key_type& key, Args&&... args) {
        ++changes_;
        return table_.try_emplace(key, std::forward<Args>(args)...);
    }
    auto& operator[](const key_type& key) {
        ++changes_;
        return table_[key];
    }
    size_type erase(const key_type& key) {
        const size_type erased = table_.erase(key);
        if (erased > 0) ++changes_;
        return erased;
    }
    void clear() {
        if (table_.empty()) return;
        table_.clear();
        ++changes_;
    }

    friend bool operator==(const ChangeCounted& a, const ChangeCounted& b) { return a.table_ == b.table_; }

private:
    Table table_;
    std::uint64_t changes_ = 0;
};

}  // namespace sliverine
