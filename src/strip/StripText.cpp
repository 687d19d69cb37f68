/*
 * Writes a strip as one line in the bracket notation, in a single pass over its columns. Each
 * column gets its windows, named through the caller's function, and then its suffixes in the order
 * the grammar fixes: focus of an empty column, proportion, pin. A small helper turns proportions
 * into text for both number forms.
 */
#include "strip/StripText.hpp"

#include <charconv>

namespace sliverine {

namespace {
std::string proportionText(double p, ProportionText form) {
    char buf[64];
    auto [ptr, ec] = form == ProportionText::exact ? std::to_chars(buf, buf + sizeof buf, p)
                                                   : std::to_chars(buf, buf + sizeof buf, p, std::chars_format::fixed, 4);
    if (ec != std::errc()) return "?";
    std::string text(buf, ptr);
    // Infinity and NaN are written without a point and skip the trimming; otherwise the point ends
    // the loop below.
    if (form == ProportionText::fourDecimals && text.find('.') != std::string::npos) {
        // 0.7500 reads as 0.75, 1.0000 as 1.
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}
}  // namespace

std::string stripText(const Strip& strip, const std::function<std::string(WindowID)>& windowName,
                      const DisplayStripKey& ownScope, ProportionText proportions) {
    std::string out;
    for (std::size_t k = 0; k < strip.columns.size(); ++k) {
        if (k > 0) out += ' ';
        const Column& column = *strip.columns[k];
        const bool tabbed = column.presentation == ColumnPresentation::tabbed;
        // A focusedIndex outside the columns matches none, and no '*' is written.
        const bool focused = static_cast<std::int64_t>(k) == strip.focusedIndex;
        const auto active = static_cast<std::size_t>(column.effectiveActiveIndex());
        out += tabbed ? '<' : '[';
        for (std::size_t i = 0; i < column.windows.size(); ++i) {
            if (i > 0) out += '|';
            out += windowName(column.windows[i]);
            if (i == active && focused) out += '*';
            if (i == active && !focused && active != 0) out += '^';
        }
        out += tabbed ? '>' : ']';
        if (focused && column.windows.empty()) out += '*';
        // The unrounded number is compared: with four decimals, 0.50001 still gets a suffix,
        // "@0.5".
        if (column.proportion != kPlainColumnProportion) out += '@' + proportionText(column.proportion, proportions);
        if (column.pin) {
            out += '!';
            out += column.pin->side == EdgeSide::left ? 'L' : 'R';
            if (!(column.pin->scope == ownScope)) out += '{' + column.pin->scope.storageKey() + '}';
        }
    }
    return out;
}

}  // namespace sliverine
