#include "settings/TextTools.hpp"

#include <memory>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/parsepos.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace sliverine {

namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::optional<double> parseWhole(const icu::Locale& locale, const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> f(icu::NumberFormat::createInstance(locale, UNUM_DECIMAL, status));
    if (U_FAILURE(status) || !f) return std::nullopt;
    f->setLenient(false);
    icu::Formattable result;
    icu::ParsePosition pos(0);
    f->parse(text, result, pos);
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != text.length()) return std::nullopt;
    status = U_ZERO_ERROR;
    const double d = result.getDouble(status);
    if (U_FAILURE(status)) return std::nullopt;
    return d;
}

}  // namespace

bool isWhitespaceOrNewline(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c)) || (c >= 0x09 && c <= 0x0D) || c == 0x85;
}

std::string trimWhitespaceAndNewlines(std::string_view text) {
    const icu::UnicodeString s = fromUtf8(text);
    std::int32_t start = 0;
    std::int32_t end = s.length();
    while (start < end) {
        const UChar32 c = s.char32At(start);
        if (!isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
        start += U16_LENGTH(c);
    }
    while (end > start) {
        const std::int32_t before = s.moveIndex32(end, -1);
        if (!isWhitespaceOrNewline(static_cast<char32_t>(s.char32At(before)))) break;
        end = before;
    }
    return toUtf8(s.tempSubStringBetween(start, end));
}

bool containsWhitespaceOrNewline(std::string_view text) {
    const icu::UnicodeString s = fromUtf8(text);
    for (std::int32_t i = 0; i < s.length();) {
        const UChar32 c = s.char32At(i);
        if (isWhitespaceOrNewline(static_cast<char32_t>(c))) return true;
        i += U16_LENGTH(c);
    }
    return false;
}

std::string uppercased(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    s.toUpper(icu::Locale::getRoot());
    return toUtf8(s);
}

std::optional<std::string> fullWidthToHalfWidth(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance("Fullwidth-Halfwidth", UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !t) return std::nullopt;
    icu::UnicodeString s = fromUtf8(text);
    t->transliterate(s);
    return toUtf8(s);
}

std::string utf8FromUtf16(std::u16string_view units) {
    return toUtf8(icu::UnicodeString(units.data(), static_cast<std::int32_t>(units.size())));
}

std::int64_t characterCount(std::string_view text) { return fromUtf8(text).countChar32(); }

std::optional<double> parseLocalizedNumber(std::string_view text) {
    const icu::UnicodeString s = fromUtf8(text);
    if (s.isEmpty()) return std::nullopt;
    if (auto d = parseWhole(icu::Locale::getDefault(), s)) return d;
    return parseWhole(icu::Locale("en_US_POSIX"), s);
}

}  // namespace sliverine
