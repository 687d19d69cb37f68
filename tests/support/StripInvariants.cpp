/*
 * Walks the columns once and collects messages instead of stopping at the first breach, so one
 * call can report several. Two maps outlive the loop and remember which column first held each
 * window and each pin, which is how clashes between columns are found; repeats inside a column are
 * found with a set made anew for it. The focused index is checked last, against the column count.
 */
#include "support/StripInvariants.hpp"

#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "support/StripNotation.hpp"

namespace sliverine::test {

std::vector<std::string> checkStripInvariants(const Strip& strip) {
    std::vector<std::string> violations;
    const auto count = static_cast<std::int64_t>(strip.columns.size());
    std::map<WindowID, std::size_t> columnOf;
    std::unordered_map<ColumnPin, std::size_t> pinHolder;

    for (std::size_t k = 0; k < strip.columns.size(); ++k) {
        const std::string where = "column " + std::to_string(k);
        const ColumnRef& ref = strip.columns[k];
        if (!ref) {
            violations.push_back(where + " is missing");
            continue;
        }
        const Column& column = *ref;
        if (column.windows.empty()) violations.push_back(where + " is empty");
        std::set<WindowID> own;
        for (WindowID w : column.windows) {
            // A repeat inside the column ends here, so it is not reported again as a window held
            // by two columns.
            if (!own.insert(w).second) {
                violations.push_back("window " + windowName(w) + " twice in " + where);
                continue;
            }
            // emplace keeps the first holder: with a window in columns 0, 2 and 3, both messages
            // name column 0 as the other one.
            auto [it, inserted] = columnOf.emplace(w, k);
            if (!inserted) {
                violations.push_back("window " + windowName(w) + " in column " + std::to_string(it->second) +
                                     " and " + where);
            }
        }
        if (column.stackHeightRatios) {
            const auto& shares = *column.stackHeightRatios;
            if (column.windows.size() < 2) violations.push_back(where + " has height shares for fewer than two windows");
            if (own.size() != column.windows.size()) violations.push_back(where + " has height shares over a repeated window");
            double sum = 0;
            for (const auto& [w, share] : shares) {
                if (!own.count(w)) violations.push_back(where + " has a height share for window " + windowName(w) + ", which it does not hold");
                // The negated comparison catches NaN along with zero and negative shares; infinity
                // is left to isfinite.
                if (!(share > 0) || !std::isfinite(share)) {
                    violations.push_back(where + " has the height share " + std::to_string(share) + " for window " + windowName(w));
                }
                sum += share;
            }
            for (WindowID w : own) {
                if (!shares.count(w)) violations.push_back(where + " has no height share for window " + windowName(w));
            }
            // Negated so that a NaN sum is reported too. The tolerance absorbs rounding, as ten
            // shares of 0.1 need not add up to exactly 1.
            if (!(std::abs(sum - 1) <= 1e-9)) violations.push_back(where + " has height shares summing to " + std::to_string(sum));
        }
        if (column.pin) {
            auto [it, inserted] = pinHolder.emplace(*column.pin, k);
            if (!inserted) {
                violations.push_back("columns " + std::to_string(it->second) + " and " + std::to_string(k) +
                                     " carry the same pin");
            }
        }
    }

    // Without columns only 0 passes; with three columns, 0 to 2 do.
    if (count == 0 ? strip.focusedIndex != 0 : strip.focusedIndex < 0 || strip.focusedIndex >= count) {
        violations.push_back("focused index " + std::to_string(strip.focusedIndex) + " with " + std::to_string(count) +
                             " columns");
    }
    return violations;
}

std::string describeViolations(const std::vector<std::string>& violations) {
    std::string text;
    for (const auto& v : violations) {
        if (!text.empty()) text += '\n';
        text += v;
    }
    return text;
}

}  // namespace sliverine::test
