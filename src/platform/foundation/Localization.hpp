#pragma once
// User-visible texts are looked up by their English text in the compiled catalogues of
// resources/l10n (see Catalogues.hpp for where they lie). A text without a translation reads as
// the English text. No installed system locale is needed. Every function here is thread-safe.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Catalogues.hpp"

namespace platform {

/// Chooses the language of every later lookup: a code such as "de" or "zh-Hans", or nullopt for
/// the system's language (from the environment). An unknown code reads as English.
void setLanguage(std::optional<std::string> code);
/// The language lookups use now ("en" when none of the catalogues fits).
std::string currentLanguage();

/// The text in the current language.
std::string localized(std::string_view english);
/// The text in the current language with its one "%lld" placeholder filled in.
std::string localizedFormat(std::string_view english, long long value);
/// The text in the current language with its one "%@" placeholder filled in.
/// (A translation that lacks the placeholder is not used: the English text is.)
std::string localizedFormat(std::string_view english, std::string_view value);
/// The text for `count` things in the current language, with its one "%lld" placeholder filled
/// in: the catalogue's form for the count (its "Plural-Forms" rule), else in English `singular`
/// for 1 and `plural` for any other count.
std::string localizedPlural(std::string_view singular, std::string_view plural, long long count);

/// Hears of every lookup, in a language with a catalogue, that finds no entry for its text (the
/// English text is shown instead); tests use it to find texts left untranslated. Null stops it.
void setMissingTranslationObserver(std::function<void(std::string_view english)> observer);

// ---- Unicode helpers (ICU) ----------------------------------------------------------------

/// The text without white space and line breaks (Unicode White_Space) at either end.
std::string trimmingWhitespaceAndNewlines(std::string_view text);
/// The text as one line: each line break (CR LF as one) and tab becomes a blank, and other
/// control characters are dropped; nullopt when the text is not well-formed UTF-8.
std::optional<std::string> singleLineText(std::string_view text);
/// Full-width forms replaced by their half-width ones ("１２０％" → "120%"), ICU's
/// "Fullwidth-Halfwidth" transform.
std::string fullwidthToHalfwidth(std::string_view text);
/// The number of characters a person sees (extended grapheme clusters): "e\u0301" is one.
std::int64_t characterCount(std::string_view text);
/// A decimal number written the way `language` writes it ("0,5" in "de", "0.5" in "en"),
/// with grouping allowed, after trimming white space. The whole text must be the number;
/// nullopt otherwise, and for infinity and NaN. An empty `language` means the current one.
std::optional<double> parseLocalizedDouble(std::string_view text, std::string_view language);

}  // namespace platform
