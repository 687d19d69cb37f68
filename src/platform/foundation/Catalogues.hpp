#pragma once
// The languages with text catalogues, the one the system asks for, and where each catalogue lies.
// Nothing here loads a locale library, so the command-line client can choose its language too.
//
// The catalogues are read from `<resource dir>/l10n/<lang>/LC_MESSAGES/sliverine.mo`, where the
// resource directory is the one the build fills (or $SLIVERINE_RESOURCES when set).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The catalogues' domain: the name of each compiled file without its extension.
inline constexpr std::string_view kCatalogueDomain = "sliverine";

/// The languages with catalogues besides English, in menu order.
const std::vector<std::string>& catalogueLanguages();
/// Whether a code (exactly as written) is one of `catalogueLanguages()`.
bool isCatalogueLanguage(std::string_view code);

/// The system's language from LANGUAGE (a colon-separated list), else the first set of LC_ALL,
/// LC_MESSAGES and LANG; "en" when none of them names a catalogue language.
std::string systemLanguage();
/// The catalogue language a locale name stands for ("de_DE.UTF-8" → "de", "pt_BR" → "pt",
/// "zh_CN", "zh-Hans" or "zh" → "zh-Hans", "en_GB" → "en"); empty when there is none (for
/// example "zh_TW", "ru" or "C").
std::string languageForLocaleName(std::string_view name);

/// The folder that holds a folder of compiled catalogues per language.
std::filesystem::path catalogueDirectory();
/// The compiled catalogue of a language in that folder.
std::filesystem::path catalogueFile(const std::filesystem::path& directory, std::string_view language);

}  // namespace platform
