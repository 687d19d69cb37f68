/*
 * Turns short text into a strip and back, so that tests can write layouts as strings. The parser
 * moves one position from left to right: parse loops over the columns, parseColumn reads a single
 * window or a bracketed group, and parseSuffix reads the markers behind it. The focus travels by
 * reference through these calls, because a window or its column may carry it but the strip has
 * room for one. A failure leaves its message in error_ and returns false up to parse, which adds
 * the offset; makeStrip reports it as a test failure.
 */
#include "support/StripNotation.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace sliverine::test {

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Answers null on a failure. Blank text gives a strip without columns, and without a focus
    // marker the index is 0.
    StripRef parse(std::string* error) {
        auto strip = Strip::make();
        std::optional<std::int64_t> focused;
        while (skipSpaces(), pos_ < text_.size()) {
            if (!parseColumn(*strip, focused)) {
                if (error) *error = error_ + " at offset " + std::to_string(pos_) + " of \"" + std::string(text_) + "\"";
                return nullptr;
            }
        }
        strip->focusedIndex = focused.value_or(0);
        return strip;
    }

private:
    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    void skipSpaces() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }

    bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    // A letter is a whole name, so "[ab]" holds windows 1 and 2, while digits are read together:
    // "[12]" holds window 12 and "[1|2]" holds two. A number too large for WindowID yields none.
    std::optional<WindowID> parseName() {
        if (pos_ >= text_.size()) return std::nullopt;
        const char c = text_[pos_];
        if (c >= 'a' && c <= 'z') {
            ++pos_;
            return static_cast<WindowID>(c - 'a' + 1);
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            WindowID id = 0;
            auto [ptr, ec] = std::from_chars(text_.data() + pos_, text_.data() + text_.size(), id);
            if (ec != std::errc()) return std::nullopt;
            pos_ = static_cast<std::size_t>(ptr - text_.data());
            return id;
        }
        return std::nullopt;
    }

    /// One window with its marker; the marker focuses the column or makes the window active.
    bool parseWindow(Column& column, std::int64_t columnIndex, std::optional<std::int64_t>& focused) {
        auto id = parseName();
        if (!id) return fail("expected a window name");
        column.windows.push_back(*id);
        if (peek('*') || peek('^')) {
            const bool focus = text_[pos_] == '*';
            ++pos_;
            // The window was just appended, so its index is the size less one: in "[a b^ c]" b
            // gets 1. A later marker in the same column replaces an earlier one.
            column.activeIndex = static_cast<std::int64_t>(column.windows.size()) - 1;
            if (focus) {
                if (focused) return fail("a second focused column");
                focused = columnIndex;
            }
        }
        return true;
    }

    bool parseSuffix(Column& column, std::int64_t columnIndex, std::optional<std::int64_t>& focused) {
        if (peek('*')) {
            ++pos_;
            if (focused) return fail("a second focused column");
            focused = columnIndex;
        }
        if (peek('@')) {
            ++pos_;
            const char* begin = text_.data() + pos_;
            char* end = nullptr;
            // strtod needs a terminated string, which a view does not promise, so it reads a copy;
            // the length it consumed then moves pos_.
            const std::string rest(begin, text_.data() + text_.size());
            const double p = std::strtod(rest.c_str(), &end);
            if (end == rest.c_str()) return fail("expected a proportion");
            pos_ += static_cast<std::size_t>(end - rest.c_str());
            column.proportion = p;
        }
        if (peek('!')) {
            ++pos_;
            EdgeSide side;
            if (peek('L')) {
                side = EdgeSide::left;
            } else if (peek('R')) {
                side = EdgeSide::right;
            } else {
                return fail("expected L or R after '!'");
            }
            ++pos_;
            DisplayStripKey scope = testScope();
            if (peek('{')) {
                const std::size_t close = text_.find('}', pos_);
                if (close == std::string_view::npos) return fail("unclosed scope");
                auto key = DisplayStripKey::fromStorageKey(text_.substr(pos_ + 1, close - pos_ - 1));
                if (!key) return fail("not a scope");
                scope = *key;
                pos_ = close + 1;
            }
            column.pin = ColumnPin{side, scope};
        }
        return true;
    }

    bool parseColumn(Strip& strip, std::optional<std::int64_t>& focused) {
        // Taken before the column is appended, the size is the index this column will get.
        const auto index = static_cast<std::int64_t>(strip.columns.size());
        auto column = Column::make({}, kNotationProportion);
        if (peek('[') || peek('<')) {
            const char close = text_[pos_] == '[' ? ']' : '>';
            if (close == '>') column->presentation = ColumnPresentation::tabbed;
            ++pos_;
            while (true) {
                skipSpaces();
                if (peek(close)) {
                    ++pos_;
                    break;
                }
                if (pos_ >= text_.size()) return fail(std::string("expected '") + close + "'");
                // The bar between windows is optional, so "[a|b]", "[a b]" and "[ab]" read alike.
                if (!column->windows.empty()) {
                    if (peek('|')) ++pos_;
                    skipSpaces();
                }
                if (!parseWindow(*column, index, focused)) return false;
            }
        } else if (!parseWindow(*column, index, focused)) {
            return false;
        }
        if (!parseSuffix(*column, index, focused)) return false;
        if (pos_ < text_.size() && text_[pos_] != ' ') return fail("expected a space between columns");
        strip.columns.push_back(std::move(column));
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

DisplayStripKey testScope() { return DisplayStripKey{"D", 1, std::nullopt}; }

// from_chars leaves id untouched when it finds no number, so "ab" answers 0; text after leading
// digits is ignored.
WindowID windowId(std::string_view name) {
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return static_cast<WindowID>(name[0] - 'a' + 1);
    WindowID id = 0;
    std::from_chars(name.data(), name.data() + name.size(), id);
    return id;
}

std::string windowName(WindowID id) {
    if (id >= 1 && id <= 26) return std::string(1, static_cast<char>('a' + id - 1));
    return std::to_string(id);
}

StripRef parseStrip(std::string_view text, std::string* error) { return Parser(text).parse(error); }

// ADD_FAILURE marks the test failed but lets it run on, so the caller gets an empty strip, not
// null.
StripRef makeStrip(std::string_view text) {
    std::string error;
    auto strip = parseStrip(text, &error);
    if (!strip) {
        ADD_FAILURE() << "bad strip notation: " << error;
        return Strip::make();
    }
    return strip;
}

// Passes the scope that the parser gives a pin written without braces.
std::string printStrip(const Strip& strip) { return stripText(strip, windowName, testScope()); }

}  // namespace sliverine::test
