#pragma once
// Reading the words of a console line: splitting it, numbers, key combinations as a person
// writes them ("ctrl+opt+right", "cmd+shift+3"), and the nearest of a set of known words.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sim::console {

/// Splits a line at white space; double quotes group words ("Built-in Display") and a backslash
/// inside them escapes the next character. Nullopt when a quote is left open.
std::optional<std::vector<std::string>> splitWords(std::string_view line);

/// A finite decimal number, the whole word and nothing else ("12", "-3.5", "1e2").
std::optional<double> parseNumber(std::string_view word);

/// Modifier flags (ModifierFlag bits) of one modifier name: cmd/command, shift, ctrl/control,
/// opt/option/alt, fn/function, caps/capslock, or the modifier symbols; any case.
std::optional<std::uint64_t> modifierNamed(std::string_view name);
/// Modifiers joined by "+" ("cmd+shift"); nullopt when a part is not a modifier (`badPart`
/// then holds it).
std::optional<std::uint64_t> parseModifiers(std::string_view word, std::string* badPart = nullptr);

/// A key of the US keyboard with the modifiers pressed with it.
struct KeyCombination {
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
};
/// Modifiers and one key joined by "+": "ctrl+opt+right", "cmd+shift+3", "Return", "cmd+=".
/// Key names are those of the US keyboard in any case ("right", "F5", "space"). On failure
/// `error` names the part that is neither a modifier nor a key.
std::optional<KeyCombination> parseKeyCombination(std::string_view word, std::string* error);

/// A key combination as `parseKeyCombination` reads it, in lower case: "ctrl+opt+shift+cmd+left",
/// "ctrl+opt+=". Only command, shift, control and option are written; "key N" for a key code the
/// US keyboard does not have.
std::string combinationText(std::uint16_t keyCode, std::uint64_t flags);

/// The key that types a character on the US keyboard, with shift when it needs it.
std::optional<KeyCombination> keyTyping(char c);

/// Text compared without regard to ASCII case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

/// The longest word for which `nearestWord` looks for a candidate.
inline constexpr std::size_t kLongestSuggestedWord = 64;

/// The candidate closest to `word` by edit distance (ties: the earlier candidate); nullopt
/// when none is within reach (more than half the word differs) or the word is longer than
/// `kLongestSuggestedWord` (no name is that long).
std::optional<std::string> nearestWord(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace platform::sim::console
