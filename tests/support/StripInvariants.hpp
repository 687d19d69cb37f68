#pragma once
// The invariants every strip edit keeps, checked from outside.

#include <string>
#include <vector>

#include "strip/Strip.hpp"

namespace sliverine::test {

/// One message per broken invariant, empty for a sound strip: no window twice (in one column or
/// in two), no empty column, the focused index in range (0 for an empty strip), height shares
/// that cover exactly the windows of a stack of two or more different windows with positive
/// finite shares summing to 1, and at most one column per pin side and scope.
std::vector<std::string> checkStripInvariants(const Strip& strip);

/// The messages joined by line breaks, for test output.
std::string describeViolations(const std::vector<std::string>& violations);

}  // namespace sliverine::test
