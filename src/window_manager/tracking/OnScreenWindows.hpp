#pragma once
// The windows the window server lists on screen, as reconciliation asks about them: membership
// only. A view of the caller's set, ordered or hashed, so that a pass over thousands of windows
// neither copies the window server's answer into another set nor walks a tree per question; a
// range given directly is held in a set of its own.

#include <set>
#include <unordered_set>

#include "strip/WindowID.hpp"

namespace sliverine {

class OnScreenWindows {
public:
    // Implicit: every set of window ids answers the question.
    OnScreenWindows(const std::set<WindowID>& ids) : ordered_(&ids) {}
    OnScreenWindows(const std::unordered_set<WindowID>& ids) : hashed_(&ids) {}
    template <class Iterator>
    OnScreenWindows(Iterator first, Iterator last) : owned_(first, last), hashed_(&owned_) {}

    OnScreenWindows(const OnScreenWindows&) = delete;
    OnScreenWindows& operator=(const OnScreenWindows&) = delete;

    bool contains(WindowID id) const { return hashed_ ? hashed_->contains(id) : ordered_->contains(id); }

private:
    std::unordered_set<WindowID> owned_;
    const std::set<WindowID>* ordered_ = nullptr;
    const std::unordered_set<WindowID>* hashed_ = nullptr;
};

}  // namespace sliverine
