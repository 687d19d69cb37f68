/*
 * Turns locale names into catalogue codes and builds the paths of the compiled files.
 * systemLanguage passes environment variables through languageForLocaleName, which matches
 * lowercase parts against a fixed list, so "DE_at" and "de-AT" both give "de". "en" is accepted
 * there although isCatalogueLanguage rejects it, so a result need not be one of the listed codes.
 */
#include "platform/foundation/Catalogues.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/foundation/Process.hpp"

#ifndef SLIVERINE_RESOURCE_DIR
#define SLIVERINE_RESOURCE_DIR "resources"
#endif

namespace platform {

namespace {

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

bool isCatalogueLanguage(std::string_view code) {
    const auto& langs = catalogueLanguages();
    return std::find(langs.begin(), langs.end(), code) != langs.end();
}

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
    // The last part has no separator after it; pushing it here also makes parts[0] exist for an
    // empty name.
    parts.push_back(lowercase(part));
    const std::string& lang = parts[0];
    if (lang == "zh") {
        // The first part that tells the script or region decides: "zh_Hant_CN" gives no catalogue,
        // since "hant" comes before "cn".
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
            // An entry without a catalogue is passed over, so "ru:de" gives "de".
            if (!lang.empty()) return lang;
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto v = environmentValue(var);
        if (!v || v->empty()) continue;
        const std::string lang = languageForLocaleName(*v);
        // The first variable with a value decides alone: LC_ALL "ru_RU" gives "en" even when LANG
        // is "de_DE".
        return lang.empty() ? "en" : lang;
    }
    return "en";
}

std::filesystem::path catalogueDirectory() {
    // An empty variable counts as unset.
    if (auto env = environmentValue("SLIVERINE_RESOURCES"); env && !env->empty()) return std::filesystem::path(*env) / "l10n";
    return std::filesystem::path(SLIVERINE_RESOURCE_DIR) / "l10n";
}

std::filesystem::path catalogueFile(const std::filesystem::path& directory, std::string_view language) {
    return directory / language / "LC_MESSAGES" / (std::string(kCatalogueDomain) + ".mo");
}

}  // namespace platform
