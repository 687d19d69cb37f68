#pragma once
// Checks on the words of a line shared by the console's lines. Each check answers the error
// text of the first word that does not fit, or nothing.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sim/console/Console.hpp"
#include "platform/sim/console/ConsoleText.hpp"

namespace platform::sim::console {

/// The line has between `least` and `most` words after the command word.
inline std::optional<std::string> countError(const Arguments& args, std::size_t least, std::size_t most) {
    const auto n = args.words.size();
    if (n < least) return std::string(least - n == 1 ? "a word is missing" : "words are missing");
    if (n > most) return "\"" + args.words[most] + "\" is one word too many";
    return std::nullopt;
}

/// Reads numbers out of the words, remembering the first word that is not one.
class Numbers {
public:
    explicit Numbers(const Arguments& args) : args_(args) {}
    double at(std::size_t index, const char* what) {
        if (error_) return 0;
        const auto value = index < args_.words.size() ? parseNumber(args_.words[index]) : std::nullopt;
        if (!value) {
            error_ = index < args_.words.size() ? "\"" + args_.words[index] + "\" is not a number (" + what + ")"
                                                : std::string(what) + " is missing";
            return 0;
        }
        return *value;
    }
    /// A number in [least, most].
    double within(std::size_t index, const char* what, double least, double most) {
        const double v = at(index, what);
        if (!error_ && (v < least || v > most))
            error_ = std::string(what) + " " + args_.words[index] + " is outside " + trimmedNumber(least) + " to " + trimmedNumber(most);
        return v;
    }
    /// A coordinate of the global screen space, kept to a million points either way.
    double coordinate(std::size_t index, const char* what) { return within(index, what, -1e6, 1e6); }
    /// A whole number in [least, most].
    std::int64_t whole(std::size_t index, const char* what, double least, double most) {
        const double v = within(index, what, least, most);
        if (!error_ && std::floor(v) != v) error_ = std::string(what) + " " + args_.words[index] + " is not a whole number";
        return error_ ? 0 : static_cast<std::int64_t>(v);
    }
    const std::optional<std::string>& error() const { return error_; }

    static std::string trimmedNumber(double v) {
        std::string s = std::to_string(v);
        while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
            const bool dot = s.back() == '.';
            s.pop_back();
            if (dot) break;
        }
        return s;
    }

private:
    const Arguments& args_;
    std::optional<std::string> error_;
};

}  // namespace platform::sim::console
