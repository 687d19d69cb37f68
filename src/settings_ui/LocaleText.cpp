/*
 * Formats numbers and language names through ICU. The number functions share one formatter routine
 * that looks up the interface language on each call, so a language change takes effect with the
 * next text. Language names use the locale of the language itself instead.
 */
#include "settings_ui/LocaleText.hpp"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "platform/foundation/Localization.hpp"

namespace sliverine {

namespace {

icu::Locale localeOf(std::string_view code) {
    // Turns a code such as pt-BR into pt_BR, the separator ICU uses in its locale names.
    std::string name(code);
    std::replace(name.begin(), name.end(), '-', '_');
    return icu::Locale::createCanonical(name.c_str());
}

std::string utf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

enum class Style { integer, percent, oneFraction };

std::string format(double value, Style style) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = localeOf(platform::currentLanguage());
    std::unique_ptr<icu::NumberFormat> f(style == Style::percent ? icu::NumberFormat::createPercentInstance(locale, status)
                                                                 : icu::NumberFormat::createInstance(locale, status));
    // If ICU cannot supply a formatter, the plain number is returned: 0.35 as a percentage would
    // then read 0.350000.
    if (U_FAILURE(status) || !f) return std::to_string(value);
    // Setting minimum and maximum alike fixes the digit count, so 2 gives 2.0 and 2.04 does too.
    const int digits = style == Style::oneFraction ? 1 : 0;
    f->setMinimumFractionDigits(digits);
    f->setMaximumFractionDigits(digits);
    icu::UnicodeString out;
    f->format(value, out);
    return utf8(out);
}

}  // namespace

std::string integerText(double value) { return format(value, Style::integer); }
std::string percentText(double fraction) { return format(fraction, Style::percent); }
std::string oneFractionDigitText(double value) { return format(value, Style::oneFraction); }

std::string languageDisplayName(std::string_view code) {
    const icu::Locale locale = localeOf(code);
    icu::UnicodeString name;
    locale.getDisplayName(locale, name);
    if (name.isEmpty() || utf8(name) == std::string(code)) return std::string(code);
    // moveIndex32 steps by whole code points, so a first character stored as a surrogate pair is
    // not cut in half.
    icu::UnicodeString first = name.tempSubString(0, name.moveIndex32(0, 1));
    first.toUpper(locale);
    return utf8(first + name.tempSubString(name.moveIndex32(0, 1)));
}

}  // namespace sliverine
