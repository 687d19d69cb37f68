#include "strip/StripText.hpp"

#include <charconv>

namespace sliverine {

namespace {
std::string proportionText(double p) {
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, p);
    return ec == std::errc() ? std::string(buf, ptr) : "?";
}
}  // namespace

std::string stripText(const Strip& strip, const std::function<std::string(WindowID)>& windowName,
                      const DisplayStripKey& ownScope) {
    std::string out;
    for (std::size_t k = 0; k < strip.columns.size(); ++k) {
        if (k > 0) out += ' ';
        const Column& column = *strip.columns[k];
        const bool tabbed = column.presentation == ColumnPresentation::tabbed;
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
        if (column.proportion != kPlainColumnProportion) out += '@' + proportionText(column.proportion);
        if (column.pin) {
            out += '!';
            out += column.pin->side == EdgeSide::left ? 'L' : 'R';
            if (!(column.pin->scope == ownScope)) out += '{' + column.pin->scope.storageKey() + '}';
        }
    }
    return out;
}

}  // namespace sliverine
