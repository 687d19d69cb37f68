/*
 * Turns typed text into words, numbers, key codes and suggestions, and key codes back into text. A
 * line is split by `splitWords`; a key word then goes through `parseKeyCombination`, which gives
 * the modifiers to `parseModifiers` and looks the key up in the US keyboard table.
 * `combinationText` goes the other way over the same table. Nothing here keeps state between
 * calls, and text that does not fit is answered with nullopt. Names are compared with only ASCII
 * letters folded.
 */
#include "platform/sim/console/ConsoleText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "platform/input/Event.hpp"
#include "platform/sim/UsKeyboard.hpp"

namespace platform::sim::console {

namespace {
// Changes A to Z alone, whatever the locale, so the bytes of multi-byte characters such as the
// modifier symbols pass through untouched.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

struct ModifierName {
    std::string_view name;
    std::uint64_t flag;
};
constexpr ModifierName kModifierNames[] = {
    {"cmd", ModifierFlag::command},     {"command", ModifierFlag::command}, {"\u2318", ModifierFlag::command},
    {"shift", ModifierFlag::shift},     {"\u21E7", ModifierFlag::shift},    {"ctrl", ModifierFlag::control},
    {"control", ModifierFlag::control}, {"\u2303", ModifierFlag::control},  {"opt", ModifierFlag::option},
    {"option", ModifierFlag::option},   {"alt", ModifierFlag::option},      {"\u2325", ModifierFlag::option},
    {"fn", ModifierFlag::function},     {"function", ModifierFlag::function},
    {"caps", ModifierFlag::capsLock},   {"capslock", ModifierFlag::capsLock},
};

std::optional<std::uint16_t> keyNamed(std::string_view name) {
    for (const auto& k : usKeys())
        if (equalsIgnoringCase(k.name, name)) return k.code;
    return std::nullopt;
}

// Counts the insertions, deletions and replacements that turn `a` into `b`, ignoring ASCII case.
// One row of the usual table is enough: "nots" against "notes" ends at 1 for the missing "e".
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old value must be saved before the cell is overwritten, because it is the
            // diagonal neighbour of the next column.
            const std::size_t above = row[j];
            const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row[b.size()];
}
}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because `std::equal` is given no end for `b` and would read
    // past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::vector<std::string>> splitWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n') {
            ++i;
            continue;
        }
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n') {
            // A quote may open in the middle of a word and the word goes on after it closes, so
            // Dr"aft 2"x is the single word Draft 2x. A pair of quotes with nothing inside gives
            // an empty word.
            if (line[i] != '"') {
                word += line[i++];
                continue;
            }
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // Skips the backslash so that the next character is added as it is, even a quote.
                // Outside quotes a backslash is an ordinary character.
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                word += line[i++];
            }
            if (!closed) return std::nullopt;
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::optional<double> parseNumber(std::string_view word) {
    if (word.empty()) return std::nullopt;
    // `std::from_chars` does not accept a leading plus sign, so it is dropped here.
    if (word.front() == '+') word.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The end check refuses "12px", where only the front is a number; the finite check refuses
    // "inf" and "nan", which `std::from_chars` reads.
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> modifierNamed(std::string_view name) {
    for (const auto& m : kModifierNames)
        if (equalsIgnoringCase(m.name, name)) return m.flag;
    return std::nullopt;
}

std::optional<std::uint64_t> parseModifiers(std::string_view word, std::string* badPart) {
    std::uint64_t flags = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = word.find('+', start);
        const auto part = word.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        const auto flag = modifierNamed(part);
        if (!flag) {
            if (badPart) *badPart = part;
            return std::nullopt;
        }
        flags |= *flag;
        if (plus == std::string_view::npos) return flags;
        start = plus + 1;
    }
}

std::optional<KeyCombination> parseKeyCombination(std::string_view word, std::string* error) {
    // The key is the last part, the modifiers come before it.
    const std::size_t split = word.rfind('+');
    const auto keyPart = split == std::string_view::npos ? word : word.substr(split + 1);
    std::string badPart;
    KeyCombination combo;
    if (split != std::string_view::npos) {
        const auto flags = parseModifiers(word.substr(0, split), &badPart);
        if (flags) combo.flags = *flags;
    }
    // The key is looked up only when no modifier was found wrong, so "cmd+shfit+3" is reported for
    // "shfit" and not for its key.
    const auto code = badPart.empty() ? keyNamed(keyPart) : std::nullopt;
    if (!code) {
        if (badPart.empty()) badPart = keyPart;
        if (error) *error = "\"" + badPart + "\" is neither a modifier nor a key";
        return std::nullopt;
    }
    combo.keyCode = *code;
    return combo;
}

std::string combinationText(std::uint16_t keyCode, std::uint64_t flags) {
    std::string text;
    // The modifiers come out in this fixed order however they were typed: "cmd+ctrl+left" is
    // written back as "ctrl+cmd+left".
    for (const auto& [flag, name] : {std::pair{ModifierFlag::control, "ctrl+"}, {ModifierFlag::option, "opt+"},
                                     {ModifierFlag::shift, "shift+"}, {ModifierFlag::command, "cmd+"}})
        if (flags & flag) text += name;
    for (const auto& k : usKeys()) {
        if (k.code != keyCode) continue;
        for (char c : k.name) text += lower(c);
        return text;
    }
    return text + "key " + std::to_string(keyCode);
}

std::optional<KeyCombination> keyTyping(char c) {
    for (const auto& k : usKeys()) {
        // Keypad keys type some of the same characters; skipping them gives the key of the main
        // block.
        if (k.name.starts_with("Keypad")) continue;
        // Control characters match no key here. A space is accepted only as a plain character, so
        // it never comes back with shift.
        if (k.plain == static_cast<char16_t>(c) && c >= ' ') return KeyCombination{k.code, 0};
        if (k.shifted == static_cast<char16_t>(c) && c > ' ') return KeyCombination{k.code, ModifierFlag::shift};
    }
    return std::nullopt;
}

std::optional<std::string> nearestWord(std::string_view word, const std::vector<std::string>& candidates) {
    std::optional<std::string> best;
    // The cost of a comparison grows with the product of both lengths, and a console line can be
    // one very long word.
    if (word.size() > kLongestSuggestedWord) return best;
    std::size_t bestDistance = 0;
    for (const auto& c : candidates) {
        const std::size_t d = editDistance(word, c);
        // Only a strictly smaller distance replaces the best one, which keeps the earlier
        // candidate on a tie.
        if (!best || d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    // "Nots" against "Notes" has distance 1, and 2 is not above 5, so it is suggested. "cat"
    // against "Mail" has distance 3, and 6 is above 4, so nothing is.
    if (best && bestDistance * 2 > std::max(word.size(), best->size())) return std::nullopt;
    return best;
}

}  // namespace platform::sim::console
