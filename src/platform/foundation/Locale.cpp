/*
 * Formats numbers, names languages, and orders and searches texts through ICU. Number formatters
 * and the collator are cached per thread and rebuilt once `currentLanguage()` answers a different
 * language, so a switch takes effect on the next use. Where ICU cannot supply an object, numbers
 * fall back to `std::to_string`, comparison to byte order and language names to nullopt.
 */
#include "platform/foundation/Locale.hpp"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locdspnm.h>
#include <unicode/numfmt.h>

#include <cmath>
#include <memory>

#include "platform/foundation/IcuText.hpp"
#include "platform/foundation/Localization.hpp"

namespace platform {

namespace {

using icu_text::unicode;
using icu_text::utf8;

enum class Style { integer, percent, oneFractionDigit };

// A formatter of the current language, made anew when the language changes. Formatters are
// kept per thread: ICU's formatters are not meant to be shared while they format.
const icu::NumberFormat* formatter(Style style) {
    struct Cache {
        std::string language;
        // Indexed by the value of Style, so a new style needs a larger array. A slot stays empty
        // until its style is first used.
        std::unique_ptr<icu::NumberFormat> formats[3];
    };
    thread_local Cache cache;
    const std::string language = currentLanguage();
    // A switch destroys the formatters of the old language, so a pointer returned earlier must not
    // be kept across calls.
    if (cache.language != language) {
        cache = Cache{};
        cache.language = language;
    }
    auto& slot = cache.formats[static_cast<int>(style)];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale = icu_text::locale(language);
        std::unique_ptr<icu::NumberFormat> f(style == Style::percent ? icu::NumberFormat::createPercentInstance(locale, status)
                                                                     : icu::NumberFormat::createInstance(locale, status));
        // The slot stays empty on failure, so the next call tries again.
        if (U_FAILURE(status) || !f) return nullptr;
        // Equal minimum and maximum fix the number of decimals: in English 2 becomes "2.0" with
        // one digit, and a fraction of 0.256 becomes "26%" with none.
        const std::int32_t digits = style == Style::oneFractionDigit ? 1 : 0;
        f->setMinimumFractionDigits(digits);
        f->setMaximumFractionDigits(digits);
        slot = std::move(f);
    }
    return slot.get();
}

std::string format(Style style, double value) {
    // NaN and the infinities bypass ICU and come out as plain text such as "nan" or "inf".
    if (!std::isfinite(value)) return std::to_string(value);
    const icu::NumberFormat* f = formatter(style);
    if (!f) return std::to_string(value);
    icu::UnicodeString out;
    f->format(value, out);
    return utf8(out);
}

}  // namespace

// Does not go through `format`, whose double holds 53 significant bits: 9007199254740993 (2^53 +
// 1) would lose its last digit.
std::string formatInteger(std::int64_t value) {
    const icu::NumberFormat* f = formatter(Style::integer);
    if (!f) return std::to_string(value);
    icu::UnicodeString out;
    f->format(static_cast<int64_t>(value), out);
    return utf8(out);
}

std::string formatPercent(double fraction) { return format(Style::percent, fraction); }

std::string formatOneFractionDigit(double value) { return format(Style::oneFractionDigit, value); }

// Answers nullopt for an empty code or one ICU has no name for; "fr" gives "Français".
std::optional<std::string> languageNameInItself(std::string_view code) {
    if (code.empty()) return std::nullopt;
    const icu::Locale locale = icu_text::locale(code);
    std::unique_ptr<icu::LocaleDisplayNames> names(
        icu::LocaleDisplayNames::createInstance(locale, ULDN_STANDARD_NAMES));
    if (!names) return std::nullopt;
    // A script or region makes the name longer ("中文（简体）"); that is how the language names itself.
    icu::UnicodeString name;
    names->localeDisplayName(locale, name);
    // ICU hands back the identifier itself when it knows no name, so a result equal to the code in
    // ICU's spelling counts as unknown.
    if (name.isBogus() || name.isEmpty() || name == unicode(icu_text::localeName(code))) return std::nullopt;
    // Upper-case the first character only, by the language's own rules.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(locale, status));
    // One code point is the fallback. The break iterator widens it to a whole visible character,
    // so a letter and its combining marks stay together.
    std::int32_t end = name.moveIndex32(0, 1);
    if (U_SUCCESS(status) && it) {
        it->setText(name);
        end = it->following(0);
    }
    icu::UnicodeString first(name, 0, end);
    icu::UnicodeString rest(name, end);
    // Upper-casing can change the length, so the first character is converted apart and then
    // joined to the rest.
    first.toUpper(locale);
    return utf8(first + rest);
}

// Zero means equal in collation order, which texts with different bytes can also be.
int localizedStandardCompare(std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::string language;
    thread_local std::unique_ptr<icu::Collator> collator;
    const std::string current = currentLanguage();
    if (!collator || language != current) {
        collator.reset(icu::Collator::createInstance(icu_text::locale(current), status));
        if (U_FAILURE(status) || !collator) {
            collator.reset();
            return a < b ? -1 : (b < a ? 1 : 0);
        }
        // Runs of digits compare by their numeric value, so "file 2" comes before "file 10".
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        language = current;
    }
    // ICU calls do nothing when handed a failed status, so an error from setting the attribute
    // must not reach the comparison.
    status = U_ZERO_ERROR;
    const UCollationResult r = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
                                                     icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a < b ? -1 : (b < a ? 1 : 0);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// An empty `part` matches nothing. Both sides are lower-cased by the current language: in Turkish
// "I" becomes a dotless "ı", so "TITLE" does not contain "title" there.
bool localizedCaseInsensitiveContains(std::string_view text, std::string_view part) {
    if (part.empty()) return false;
    const icu::Locale locale = icu_text::locale(currentLanguage());
    icu::UnicodeString t = unicode(text);
    icu::UnicodeString p = unicode(part);
    t.toLower(locale);
    p.toLower(locale);
    return t.indexOf(p) >= 0;
}

}  // namespace platform
