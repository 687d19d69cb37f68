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
#include <cctype>
#include <cmath>
#include <filesystem>
#include <locale>
#include <map>
#include <memory>
#include <mutex>

#include "platform/foundation/IcuText.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/foundation/Process.hpp"

#ifndef SLIVERINE_RESOURCE_DIR
#define SLIVERINE_RESOURCE_DIR "resources"
#endif

namespace platform {

namespace {

using icu_text::unicode;
using icu_text::utf8;

using MessageFacet = boost::locale::message_format<char>;

constexpr const char* kDomain = "sliverine";

Log localizationLog() { return Log(bundleIdentifier(), "localization"); }

// One loaded catalogue. The locale owns the facet.
struct Catalogue {
    std::locale locale;
    const MessageFacet* facet = nullptr;
};

struct LanguageState {
    std::mutex mutex;
    bool resolved = false;
    std::string language = "en";
    std::shared_ptr<const Catalogue> current;  // null for English
    std::map<std::string, std::shared_ptr<const Catalogue>> loaded;  // by catalogue file
    std::shared_ptr<const std::function<void(std::string_view)>> missing;
};

LanguageState& languageState() {
    static LanguageState* s = new LanguageState;  // lives as long as the process; lookups may run at exit
    return *s;
}

std::filesystem::path catalogueDirectory() {
    if (auto env = environmentValue("SLIVERINE_RESOURCES"); env && !env->empty()) return std::filesystem::path(*env) / "l10n";
    return std::filesystem::path(SLIVERINE_RESOURCE_DIR) / "l10n";
}

bool isCatalogueLanguage(std::string_view code) {
    const auto& langs = catalogueLanguages();
    return std::find(langs.begin(), langs.end(), code) != langs.end();
}

std::filesystem::path catalogueFile(const std::filesystem::path& dir, const std::string& language) {
    return dir / language / "LC_MESSAGES" / (std::string(kDomain) + ".mo");
}

// Loads the catalogue of a language; null (logged) when it is missing or unreadable.
std::shared_ptr<const Catalogue> loadCatalogue(const std::filesystem::path& dir, const std::string& language) {
    const std::filesystem::path file = catalogueFile(dir, language);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        localizationLog().error("No text catalogue for {} at {}; texts stay in English", language, file.string());
        return nullptr;
    }
    try {
        boost::locale::gnu_gettext::messages_info info;
        info.language = language;  // the catalogue's directory name, e.g. "zh-Hans"
        info.encoding = "UTF-8";
        info.paths = {dir.string()};
        info.domains = {boost::locale::gnu_gettext::messages_info::domain(kDomain)};
        MessageFacet* facet = boost::locale::gnu_gettext::create_messages_facet<char>(info);
        if (!facet) throw std::runtime_error("no catalogue reader");
        auto c = std::make_shared<Catalogue>();
        c->locale = std::locale(std::locale::classic(), facet);
        c->facet = &std::use_facet<MessageFacet>(c->locale);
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
    auto it = s.loaded.find(file);
    if (it == s.loaded.end()) it = s.loaded.emplace(file, loadCatalogue(dir, language)).first;
    s.current = it->second;
    s.language = it->second ? language : "en";
}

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
    if (observer && *observer) (*observer)(english);
}

// The translation, or nullopt when there is none.
std::optional<std::string> translation(std::string_view english) {
    if (english.empty()) return std::nullopt;  // the empty key names the catalogue header
    auto c = currentCatalogue();
    if (!c) return std::nullopt;
    const std::string key(english);
    const char* t = c->facet->get(0, nullptr, key.c_str());
    if (!t) {
        reportMissing(english);
        return std::nullopt;
    }
    return std::string(t);
}

std::string fill(std::string_view english, std::string_view placeholder, std::string_view value) {
    std::string text = translation(english).value_or(std::string(english));
    auto at = text.find(placeholder);
    if (at == std::string::npos && english.find(placeholder) != std::string_view::npos) {
        // A translation that dropped the placeholder would lose the value.
        text = std::string(english);
        at = text.find(placeholder);
    }
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

std::string lowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

const std::vector<std::string>& catalogueLanguages() {
    static const std::vector<std::string> langs = {"tr", "es", "pt", "fr", "de", "it", "ja", "zh-Hans", "ko"};
    return langs;
}

void setLanguage(std::optional<std::string> code) {
    const std::string language = code ? *code : systemLanguage();
    LanguageState& s = languageState();
    std::lock_guard lock(s.mutex);
    selectLocked(s, language);
}

void setMissingTranslationObserver(std::function<void(std::string_view english)> observer) {
    LanguageState& s = languageState();
    std::lock_guard lock(s.mutex);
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

std::string languageForLocaleName(std::string_view name) {
    // Drop ".encoding" and "@modifier", then split "lang_Script_REGION" / "lang-Script-REGION".
    name = name.substr(0, std::min(name.find('.'), name.find('@')));
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (c == '_' || c == '-') {
            parts.push_back(lowercase(part));
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(lowercase(part));
    const std::string& lang = parts[0];
    if (lang == "zh") {
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (parts[i] == "hans" || parts[i] == "cn" || parts[i] == "sg") return "zh-Hans";
            if (parts[i] == "hant" || parts[i] == "tw" || parts[i] == "hk" || parts[i] == "mo") return "";
        }
        return "zh-Hans";
    }
    if (lang == "en") return "en";
    if (isCatalogueLanguage(lang)) return lang;
    return "";
}

std::string systemLanguage() {
    if (auto list = environmentValue("LANGUAGE")) {
        std::string_view rest = *list;
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const std::string lang = languageForLocaleName(rest.substr(0, colon));
            if (!lang.empty()) return lang;
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto v = environmentValue(var);
        if (!v || v->empty()) continue;
        const std::string lang = languageForLocaleName(*v);
        return lang.empty() ? "en" : lang;
    }
    return "en";
}

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t prev = end;
        UChar32 c;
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
        if (c == '\r' && i < length && s[i] == '\n') ++i;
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
    std::lock_guard lock(mutex);
    if (!tried) {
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
    if (position.getErrorIndex() >= 0 || position.getIndex() != u.length()) return std::nullopt;
    const double value = result.getDouble(status);
    if (U_FAILURE(status) || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace platform
