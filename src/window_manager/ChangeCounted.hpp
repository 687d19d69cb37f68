#pragma once
// A table of the window manager's bookkeeping that counts the changes made to it. The layout pass
// notes the counts its tables stand at when it has written them: while they stand, what it wrote
// for a window stands too, and the next pass need not write it again. The save and the
// reconciliation do the same with the rule decisions.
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
    ChangeCounted& operator=(Table table) {
        table_ = std::move(table);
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
    const Table& table() const { return table_; }
    /// How many changes the table has had.
    std::uint64_t changes() const { return changes_; }

    // ---- changing
    /// The value of `key`, to change in place; throws when there is none, like the table's own.
    auto& at(const key_type& key) {
        auto& value = table_.at(key);
        ++changes_;
        return value;
    }
    /// The value of `key` to change in place, or null when there is none.
    auto* changing(const key_type& key) {
        const auto it = table_.find(key);
        if (it == table_.end()) return static_cast<typename Table::mapped_type*>(nullptr);
        ++changes_;
        return &it->second;
    }
    /// The table itself, for a change of many entries at once.
    Table& edit() {
        ++changes_;
        return table_;
    }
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
    template <class... Args>
    auto emplace(Args&&... args) {
        auto result = table_.emplace(std::forward<Args>(args)...);
        if (result.second) ++changes_;
        return result;
    }
    template <class Predicate>
    size_type eraseIf(Predicate&& predicate) {
        const size_type erased = std::erase_if(table_, std::forward<Predicate>(predicate));
        if (erased > 0) ++changes_;
        return erased;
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
