#pragma once
// A strip as one line of text, for example "[a|b*] [c|d]@0.3 <e^|f> g":
//
//   strip   := column*                          columns separated by spaces
//   column  := '[' windows ']' suffix           a stack
//            | '<' windows '>' suffix           tabs
//   windows := window ('|' window)*             "[]" is an empty column
//   window  := name marker?
//   marker  := '*'                              the active window, and its column is focused
//            | '^'                              the active window of a column that is not
//                                               focused, when it is not the first
//   suffix  := '*'?                             an empty column that is focused
//              ('@' proportion)?                proportions other than 0.5
//              ('!L' | '!R') ('{' scope '}')?   pinned to the left or right edge, in the scope
//                                               given in braces when it is not the strip's own
//
// The tests read this form back (tests/support/StripNotation.hpp, which names windows 1 to 26 by
// the letters a to z); the program prints strips in it with window numbers.

#include <functional>
#include <string>

#include "strip/DisplayStripKey.hpp"
#include "strip/Strip.hpp"

namespace sliverine {

/// The proportion of a column written without '@'.
inline constexpr double kPlainColumnProportion = 0.5;

/// How proportions are written: exactly (the shortest text that reads back as the same number),
/// or for a person, with at most four decimals.
enum class ProportionText { exact, fourDecimals };

/// The strip as text, each window named by `windowName`; pins in `ownScope` are written without
/// their scope.
std::string stripText(const Strip& strip, const std::function<std::string(WindowID)>& windowName,
                      const DisplayStripKey& ownScope, ProportionText proportions = ProportionText::exact);

}  // namespace sliverine
