/*
 * Fills formats in steps: a format is parsed into a list of placeholders, the list is checked
 * against the arguments, and only a match is filled in. For a localized text the English format
 * goes through this first; the translation is used when it accepts the same arguments, and the
 * filled English text otherwise.
 */
#include "platform/foundation/LocalizedFormat.hpp"

#include <cstddef>

#include "platform/foundation/Localization.hpp"

namespace platform {

namespace {

enum class Kind { text, integer };

struct Placeholder {
    std::size_t start = 0;
    std::size_t length = 0;
    std::size_t argument = 0;  // zero-based
    Kind kind = Kind::text;
};

struct Parsed {
    std::vector<Placeholder> placeholders;  // "%%" included, as a placeholder of no argument
    bool valid = true;
};

// Marks "%%". It has to be tested for before `argument` is used as an index.
constexpr std::size_t kNoArgument = static_cast<std::size_t>(-1);

// Splits a format into its placeholders. Sequential placeholders take the arguments in order;
// positional ones ("%2$@") name theirs. A '%' that starts nothing this syntax knows makes the
// format invalid, so that a stray percent sign is never read as a placeholder by accident.
Parsed parse(std::string_view format) {
    Parsed out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        Placeholder p;
        p.start = i;
        std::size_t j = i + 1;
        if (j < format.size() && format[j] == '%') {
            p.length = 2;
            p.argument = kNoArgument;
            out.placeholders.push_back(p);
            i = j;
            continue;
        }
        std::size_t position = 0;
        std::size_t k = j;
        // At most three digits are read, which keeps `position` small. A fourth digit stands where
        // '$' is expected, so the format ends up invalid.
        while (k < format.size() && format[k] >= '0' && format[k] <= '9' && k - j < 3) {
            position = position * 10 + static_cast<std::size_t>(format[k] - '0');
            ++k;
        }
        bool positional = false;
        // Positions count from 1, so "%0$@" is not positional, and its '0' then makes the format
        // invalid.
        if (k > j && k < format.size() && format[k] == '$' && position >= 1) {
            positional = true;
            j = k + 1;
        }
        const std::string_view rest = format.substr(j);
        if (rest.starts_with("@")) {
            p.kind = Kind::text;
            j += 1;
        } else if (rest.starts_with("lld")) {
            p.kind = Kind::integer;
            j += 3;
        } else {
            out.valid = false;
            return out;
        }
        // A positional placeholder does not advance `next`: in "%2$@ %@" the second one still
        // takes argument 0.
        p.argument = positional ? position - 1 : next++;
        // For "%2$@" at the start, `j` has reached 4, so the length is 4 and `i` becomes 3, which
        // the loop's increment moves past the placeholder.
        p.length = j - i;
        out.placeholders.push_back(p);
        i = j - 1;
    }
    return out;
}

Kind kindOf(const FormatArgument& a) { return std::holds_alternative<std::string>(a) ? Kind::text : Kind::integer; }

// Whether the placeholders use every argument, each with its kind, and no other.
bool fits(const Parsed& parsed, const std::vector<FormatArgument>& arguments) {
    if (!parsed.valid) return false;
    std::vector<bool> used(arguments.size(), false);
    for (const auto& p : parsed.placeholders) {
        if (p.argument == kNoArgument) continue;
        if (p.argument >= arguments.size() || kindOf(arguments[p.argument]) != p.kind) return false;
        // An argument may be used more than once: "%1$@ %1$@" fits a single text.
        used[p.argument] = true;
    }
    for (bool u : used)
        if (!u) return false;
    return true;
}

// Needs a parse that fits() has accepted, since arguments are indexed here without a check. Values
// go straight to the output, so a '%' inside one is not read as a placeholder.
std::string fill(std::string_view format, const Parsed& parsed, const std::vector<FormatArgument>& arguments) {
    std::string out;
    std::size_t at = 0;
    for (const auto& p : parsed.placeholders) {
        out.append(format.substr(at, p.start - at));
        at = p.start + p.length;
        if (p.argument == kNoArgument) {
            out += '%';
            continue;
        }
        const auto& a = arguments[p.argument];
        if (const auto* text = std::get_if<std::string>(&a))
            out += *text;
        else
            out += std::to_string(std::get<long long>(a));
    }
    out.append(format.substr(at));
    return out;
}

}  // namespace

std::optional<std::string> formatWithArguments(std::string_view format, const std::vector<FormatArgument>& arguments) {
    const Parsed parsed = parse(format);
    if (!fits(parsed, arguments)) return std::nullopt;
    return fill(format, parsed, arguments);
}

std::string localizedFormatWithArguments(std::string_view english, const std::vector<FormatArgument>& arguments) {
    auto text = formatWithArguments(english, arguments);
    // Returned before the lookup, so the missing-translation observer does not hear of such a
    // text.
    if (!text) return std::string(english);
    if (auto translated = formatWithArguments(localized(english), arguments)) return *translated;
    return *text;
}

}  // namespace platform
