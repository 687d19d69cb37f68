#pragma once
// The languages the interface offers, and the one it was started with.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace sliverine {

/// The accepted language codes, in menu order.
inline constexpr std::array<std::string_view, 10> kInterfaceLanguages{"en", "tr", "es", "pt", "fr",
                                                                      "de", "it", "ja", "zh-Hans", "ko"};

bool isInterfaceLanguage(std::string_view code);

/// The language the user had chosen when the shared settings were first asked for it; fixed for
/// the life of the process (none: the system's language).
std::optional<std::string> launchLanguage();

}  // namespace sliverine
