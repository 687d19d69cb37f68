/*
 * Builds styled text as a list of runs, merging neighbours with equal attributes, and reads it
 * back as plain text.
 */
#include "platform/graphics/AttributedString.hpp"

namespace platform {

AttributedString::AttributedString(std::string text, TextAttributes attributes, ParagraphStyle paragraph)
    : paragraph_(paragraph) {
    runs_.push_back({std::move(text), std::move(attributes)});
}

AttributedString& AttributedString::append(std::string text, TextAttributes attributes) {
    // Text with the last run's attributes extends that run: appending "b" to "a" in one style
    // leaves the single run "ab".
    if (!runs_.empty() && runs_.back().attributes == attributes) {
        runs_.back().text += text;
    } else {
        runs_.push_back({std::move(text), std::move(attributes)});
    }
    return *this;
}

AttributedString& AttributedString::append(const AttributedString& other) {
    for (const auto& r : other.runs_) append(r.text, r.attributes);
    return *this;
}

std::string AttributedString::string() const {
    std::string s;
    for (const auto& r : runs_) s += r.text;
    return s;
}

bool AttributedString::empty() const {
    // A run can hold empty text, so having runs does not mean having text.
    for (const auto& r : runs_) {
        if (!r.text.empty()) return false;
    }
    return true;
}

}  // namespace platform
