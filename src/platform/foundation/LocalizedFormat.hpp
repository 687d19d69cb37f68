#pragma once
// Formats with several placeholders, in the string-table style: "%@" takes a text and "%lld" an
// integer, each the next argument in order; a translation may name its argument by position
// ("%2$@ … %1$@") when its language puts them in another order; "%%" is a percent sign.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform {

/// One argument of a format: a text for "%@", an integer for "%lld".
using FormatArgument = std::variant<std::string, long long>;

/// The format with its placeholders filled; nullopt when the placeholders do not fit the
/// arguments (an argument of the other kind, one out of range, a placeholder this syntax does
/// not know, or an argument left unused).
std::optional<std::string> formatWithArguments(std::string_view format, const std::vector<FormatArgument>& arguments);

/// The text in the current language with its placeholders filled. A translation whose
/// placeholders do not take the same arguments as the English text is not used: the English
/// text is. An English text that does not fit its arguments reads as written.
std::string localizedFormatWithArguments(std::string_view english, const std::vector<FormatArgument>& arguments);

inline FormatArgument toFormatArgument(std::string_view text) { return std::string(text); }
inline FormatArgument toFormatArgument(const std::string& text) { return text; }
inline FormatArgument toFormatArgument(const char* text) { return std::string(text); }
template <class I>
    requires std::is_integral_v<I>
FormatArgument toFormatArgument(I value) {
    return static_cast<long long>(value);
}

/// `localizedFormatWithArguments` for two or more arguments written out:
/// `localizedFormat("Running — %@ on %@", windows, displays)`.
template <class... Args>
    requires(sizeof...(Args) >= 2)
std::string localizedFormat(std::string_view english, const Args&... arguments) {
    return localizedFormatWithArguments(english, std::vector<FormatArgument>{toFormatArgument(arguments)...});
}


}  // namespace platform
