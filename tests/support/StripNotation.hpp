#pragma once
// A compact text form of strips for tests, for example "[a|b*] [c|d]@0.3 <e^|f> g".
//
//   strip   := column*                          columns separated by spaces
//   column  := '[' windows ']' suffix           a stack
//            | '<' windows '>' suffix           tabs
//            | window suffix                    a stack of one window
//   windows := window (('|' | ' ') window)*     "[]" is an empty column
//   window  := name marker?
//   name    := a to z (a = 1 … z = 26) or a decimal window id
//   marker  := '*'                              the active window, and its column is focused
//            | '^'                              the active window of a column that is not focused
//   suffix  := ('*')? ('@' proportion)? ('!L' | '!R') ('{' storage key '}')?
//              '*' focuses the column, '@' sets its proportion (0.5 when not given), '!L' or '!R'
//              pins it to the left or right edge in `testScope()` or in the scope given in braces.
//
// Printing gives the canonical form of strip/StripText.hpp: stacks and tabs in brackets with '|'
// between windows, '*' after the focused column's active window, '^' after another column's
// active window when it is not the first, '@' only for proportions other than 0.5.

#include <string>
#include <string_view>

#include "strip/Strip.hpp"
#include "strip/StripText.hpp"
#include "support/StripPrinters.hpp"

namespace sliverine::test {

/// The proportion of a column written without '@'.
inline constexpr double kNotationProportion = kPlainColumnProportion;

/// The scope of pins written without a scope.
DisplayStripKey testScope();

/// "a" is 1, "z" 26; a decimal text is that id.
WindowID windowId(std::string_view name);
/// The letter of ids 1 to 26, else the decimal id.
std::string windowName(WindowID id);

/// The strip the text describes; null (and a message in `error`) for a text that is not one.
StripRef parseStrip(std::string_view text, std::string* error = nullptr);
/// As `parseStrip`, failing the running test on a bad text (and giving an empty strip then).
StripRef makeStrip(std::string_view text);
std::string printStrip(const Strip& strip);

}  // namespace sliverine::test
