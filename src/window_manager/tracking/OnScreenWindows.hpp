#pragma once
// The windows the window server lists on screen, as reconciliation asks about them: membership
// only. A view of the caller's set, ordered or hashed, so that a pass over thousands of windows
// neither copies the window server's answer into another set nor walks a tree per question; a
// range given directly (the window server's list of numbers) is held in a table of its own, in
// one block of memory.

#include <set>
#include <unordered_set>

#include "strip/WindowID.hpp"
#include "strip/WindowTable.hpp"

namespace sliverine {

class OnScreenWindows {
public:
    // Implicit: every set of window ids answers the question.
    OnScreenWindows(const std::set<WindowID>& ids) : ordered_(&ids) {}
    OnScreenWindows(const std::unordered_set<WindowID>& ids) : hashed_(&ids) {}
    template <class Iterator>
    OnScreenWindows(Iterator first, Iterator last) : owns_(true) {
        if constexpr (requires { last - first; }) owned_.reserve(static_cast<std::size_t>(last - first));
        for (; first != last; ++first) owned_.insert(*first);
    }

    OnScreenWindows(const OnScreenWindows&) = delete;
    OnScreenWindows& operator=(const OnScreenWindows&) = delete;

    bool contains(WindowID id) const {
        if (owns_) return owned_.contains(id);
        return hashed_ ? hashed_->contains(id) : ordered_->contains(id);
    }

private:
    WindowSet owned_;
    bool owns_ = false;
    const std::set<WindowID>* ordered_ = nullptr;
    const std::unordered_set<WindowID>* hashed_ = nullptr;
};

}  // namespace sliverine
