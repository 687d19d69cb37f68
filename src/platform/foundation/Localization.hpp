#pragma once
// User-visible texts are looked up by their English text in the compiled catalogues of
// resources/l10n. A text without a translation reads as the English text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The languages with catalogues besides English, in menu order.
const std::vector<std::string>& catalogueLanguages();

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
std::string localizedFormat(std::string_view english, std::string_view value);

}  // namespace platform
