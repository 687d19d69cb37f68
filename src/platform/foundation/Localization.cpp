/*
 * Looks texts up in the current language by their English wording and falls back to that wording
 * when no entry is found; ICU helpers for trimming, flattening, counting and parsing text sit
 * beside this. The current language, its catalogue and the catalogues loaded so far live in one
 * state behind one mutex. The first lookup resolves the system's language unless setLanguage has
 * run before. A lookup copies the catalogue pointer under the lock, then reads the catalogue
 * without it. A miss goes to the observer, and placeholders are filled in last.
 */
#include "platform/foundation/Localization.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <boost/locale/gnu_gettext.hpp>
#include <boost/locale/message.hpp>
#include <cmath>
#include <filesystem>
#include <locale>
#include <map>
#include <memory>
#include <mutex>

#include "platform/foundation/IcuText.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/foundation/Process.hpp"

namespace platform {

namespace {

using icu_text::unicode;
using icu_text::utf8;

using MessageFacet = boost::locale::message_format<char>;

Log localizationLog() { return Log(bundleIdentifier(), "localization"); }

// One loaded catalogue. Its reader is never released: the catalogues stay loaded for the life of
// the process (a reader is a locale facet, whose destructor only a locale may call). Holding it
// outside a locale keeps the locale machinery's shared definitions out of this file, so that a
// program linked without its unused code (the command-line client) does not load the library.
struct Catalogue {
    const MessageFacet* facet = nullptr;
};

struct LanguageState {
    std::mutex mutex;
    // False until a language has been selected, by setLanguage or by the first lookup; `language`
    // and `current` hold mere defaults before that.
    bool resolved = false;
    std::string language = "en";
    std::shared_ptr<const Catalogue> current;  // null for English
    // A null value is kept as well, so a catalogue that failed to load is neither tried nor logged
    // again.
    std::map<std::string, std::shared_ptr<const Catalogue>> loaded;  // by catalogue file
    // Shared, so that a lookup can keep the observer alive while it calls it without the mutex;
    // null when nobody listens.
    std::shared_ptr<const std::function<void(std::string_view)>> missing;
};

LanguageState& languageState() {
    static LanguageState* s = new LanguageState;  // lives as long as the process; lookups may run at exit
    return *s;
}

// Loads the catalogue of a language; null (logged) when it is missing or unreadable.
std::shared_ptr<const Catalogue> loadCatalogue(const std::filesystem::path& dir, const std::string& language) {
    const std::filesystem::path file = catalogueFile(dir, language);
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as no regular file instead of
    // throwing.
    if (!std::filesystem::is_regular_file(file, ec)) {
        localizationLog().error("No text catalogue for {} at {}; texts stay in English", language, file.string());
        return nullptr;
    }
    try {
        boost::locale::gnu_gettext::messages_info info;
        info.language = language;  // the catalogue's directory name, e.g. "zh-Hans"
        info.encoding = "UTF-8";
        info.paths = {dir.string()};
        info.domains = {boost::locale::gnu_gettext::messages_info::domain(std::string(kCatalogueDomain))};
        MessageFacet* facet = boost::locale::gnu_gettext::create_messages_facet<char>(info);
        // Caught below, so a null reader is logged and answered just like a catalogue that throws
        // while it is read.
        if (!facet) throw std::runtime_error("no catalogue reader");
        auto c = std::make_shared<Catalogue>();
        c->facet = facet;
        return c;
    } catch (const std::exception& e) {
        localizationLog().error("The text catalogue {} cannot be read ({}); texts stay in English", file.string(), e.what());
        return nullptr;
    }
}

// Makes `language` current; the caller holds the state's mutex.
void selectLocked(LanguageState& s, const std::string& language) {
    s.resolved = true;
    if (!isCatalogueLanguage(language)) {
        s.language = "en";
        s.current = nullptr;
        return;
    }
    const std::filesystem::path dir = catalogueDirectory();
    const std::string file = catalogueFile(dir, language).string();
    // The key is the whole path, so the same language under another directory is loaded
    // separately.
    auto it = s.loaded.find(file);
    if (it == s.loaded.end()) it = s.loaded.emplace(file, loadCatalogue(dir, language)).first;
    s.current = it->second;
    // A language whose catalogue could not be loaded is reported as "en", which matches the
    // English texts that are then shown.
    s.language = it->second ? language : "en";
}

// The caller gets its own share of the catalogue, so another thread may switch the language while
// a lookup goes on with the catalogue it began with.
std::shared_ptr<const Catalogue> currentCatalogue() {
    LanguageState& s = languageState();
    std::lock_guard lock(s.mutex);
    if (!s.resolved) selectLocked(s, systemLanguage());
    return s.current;
}

void reportMissing(std::string_view english) {
    std::shared_ptr<const std::function<void(std::string_view)>> observer;
    {
        LanguageState& s = languageState();
        std::lock_guard lock(s.mutex);
        observer = s.missing;
    }
    // Called after the mutex is released: an observer that looks up a text itself would otherwise
    // lock the same non-recursive mutex twice.
    if (observer && *observer) (*observer)(english);
}

// The translation, or nullopt when there is none.
std::optional<std::string> translation(std::string_view english) {
    if (english.empty()) return std::nullopt;  // the empty key names the catalogue header
    auto c = currentCatalogue();
    if (!c) return std::nullopt;
    const std::string key(english);
    // Domain 0 is the single one that loadCatalogue registers, and the null pointer stands for no
    // message context.
    const char* t = c->facet->get(0, nullptr, key.c_str());
    if (!t) {
        reportMissing(english);
        return std::nullopt;
    }
    return std::string(t);
}

// The translation of the form for `count` things, or nullopt when there is none.
std::optional<std::string> pluralTranslation(std::string_view singular, long long count) {
    auto c = currentCatalogue();
    if (!c) return std::nullopt;
    const std::string key(singular);
    // The plural rules look at the count's last digits: a count beyond int keeps them.
    const int n = count >= 0 && count <= 1'000'000'000 ? static_cast<int>(count) : static_cast<int>(1'000'000 + count % 1'000'000);
    // For example, 3,000,000,021 is looked up as 1,000,000 + 21 = 1,000,021, while a count from 0
    // to 1,000,000,000 is passed as it is.
    const char* t = c->facet->get(0, nullptr, key.c_str(), n);
    if (!t) {
        reportMissing(singular);
        return std::nullopt;
    }
    return std::string(t);
}

// `text` (the translation of `english`) with `placeholder` replaced by `value`.
std::string fillIn(std::string text, std::string_view english, std::string_view placeholder, std::string_view value) {
    auto at = text.find(placeholder);
    if (at == std::string::npos && english.find(placeholder) != std::string_view::npos) {
        // A translation that dropped the placeholder would lose the value.
        text = std::string(english);
        at = text.find(placeholder);
    }
    // Only the first occurrence is replaced, and the inserted value is not searched again, so a
    // value containing "%@" appears as written. When neither text has the placeholder, the value
    // is left out.
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

std::string fill(std::string_view english, std::string_view placeholder, std::string_view value) {
    return fillIn(translation(english).value_or(std::string(english)), english, placeholder, value);
}

}  // namespace

void setLanguage(std::optional<std::string> code) {
    const std::string language = code ? *code : systemLanguage();
    LanguageState& s = languageState();
    std::lock_guard lock(s.mutex);
    selectLocked(s, language);
}

void setMissingTranslationObserver(std::function<void(std::string_view english)> observer) {
    LanguageState& s = languageState();
    std::lock_guard lock(s.mutex);
    // An empty function is stored as null. A lookup that copied the previous observer just before
    // this may still call it afterwards.
    s.missing = observer ? std::make_shared<const std::function<void(std::string_view)>>(std::move(observer)) : nullptr;
}

std::string currentLanguage() {
    currentCatalogue();  // resolves the system's language on first use
    LanguageState& s = languageState();
    std::lock_guard lock(s.mutex);
    return s.language;
}

std::string localized(std::string_view english) { return translation(english).value_or(std::string(english)); }

std::string localizedFormat(std::string_view english, long long value) { return fill(english, "%lld", std::to_string(value)); }

std::string localizedFormat(std::string_view english, std::string_view value) { return fill(english, "%@", value); }

std::string localizedPlural(std::string_view singular, std::string_view plural, long long count) {
    const std::string_view english = count == 1 ? singular : plural;
    // The English form chosen for the count also decides whether a placeholder is expected: a
    // singular such as "One file" has none, so its translation may lack it too.
    return fillIn(pluralTranslation(singular, count).value_or(std::string(english)), english, "%lld", std::to_string(count));
}

// Steps inward from both ends by whole code points. A text of nothing but white space moves
// `start` to the end, so the second loop does not run and the result is empty.
std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        // `c` is negative for ill-formed UTF-8, which ends the trimming there and keeps those
        // bytes.
        if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t prev = end;
        UChar32 c;
        // Bounded by `start`, so the backward step cannot enter the part already trimmed.
        U8_PREV(s, start, prev, c);
        if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
        end = prev;
    }
    return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

std::optional<std::string> singleLineText(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::string out;
    out.reserve(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return std::nullopt;
        // Taking the LF together with its CR gives one blank: "a\r\nb" becomes "a b", whereas
        // "a\n\nb" gets two.
        if (c == '\r' && i < length && s[i] == '\n') ++i;
        // Tested before the control characters, because that test would drop a tab or a line feed
        // and join the words around it. U+2028 and U+2029 are not control characters and would be
        // copied unchanged.
        const bool breaks = c == '\n' || c == '\r' || c == '\t' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (breaks) out += ' ';
        else if (u_charType(c) != U_CONTROL_CHAR) out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

std::string fullwidthToHalfwidth(std::string_view text) {
    static std::mutex mutex;
    static std::unique_ptr<icu::Transliterator> transform;
    static bool tried = false;
    // The lock covers the use as well as the creation, since all callers share the one
    // transliterator.
    std::lock_guard lock(mutex);
    if (!tried) {
        // Set before the attempt, so a failure is logged once and later calls return the text
        // unchanged.
        tried = true;
        UErrorCode status = U_ZERO_ERROR;
        transform.reset(icu::Transliterator::createInstance("Fullwidth-Halfwidth", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            transform.reset();
            localizationLog().error("The full-width to half-width transform is unavailable: {}", u_errorName(status));
        }
    }
    if (!transform) return std::string(text);
    icu::UnicodeString u = unicode(text);
    transform->transliterate(u);
    return utf8(u);
}

std::int64_t characterCount(std::string_view text) {
    if (text.empty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the count independent of the current language.
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString u = unicode(text);
    if (U_FAILURE(status) || !it) return u.countChar32();
    it->setText(u);
    std::int64_t count = 0;
    it->first();
    while (it->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

std::optional<double> parseLocalizedDouble(std::string_view text, std::string_view language) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) return std::nullopt;
    const std::string lang = language.empty() ? currentLanguage() : std::string(language);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icu_text::locale(lang), status));
    if (U_FAILURE(status) || !format) return std::nullopt;
    format->setLenient(false);
    const icu::UnicodeString u = unicode(trimmed);
    icu::Formattable result;
    icu::ParsePosition position(0);
    format->parse(u, result, position);
    // Parsing stops without an error at the first character that does not belong to the number, so
    // the end position has to be compared with the length: "12abc" stops at 2 of 5. Both are
    // counted in UTF-16 units.
    if (position.getErrorIndex() >= 0 || position.getIndex() != u.length()) return std::nullopt;
    // The parser may have stored an integer, which getDouble converts.
    const double value = result.getDouble(status);
    if (U_FAILURE(status) || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace platform
