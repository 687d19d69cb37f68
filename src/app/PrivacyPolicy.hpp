#pragma once
// The privacy policy: a page among the program's resources, opened in the application the
// desktop assigns to web pages. Main queue only.

namespace sliverine {

/// Opens the page; when it is missing or cannot be opened, says so in an alert.
void openPrivacyPolicy();

}  // namespace sliverine
