/*
 * Tries the bundled page first and falls through to one alert, so a missing page and a failed
 * opening look the same to the user.
 */
#include "app/PrivacyPolicy.hpp"

#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Bundle.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/Localization.hpp"

namespace sliverine {

void openPrivacyPolicy() {
    const auto page = platform::Bundle::main().urlForResource("PrivacyPolicy", "html");
    // The page is tested first, so openFile is not reached without one.
    if (page && platform::Workspace::openFile(*page)) return;
    auto alert = platform::Alert::make();
    alert->messageText = platform::localized("The privacy policy could not be opened.");
    alert->informativeText = platform::localized("Try opening Sliverine again.");
    alert->show();
}

}  // namespace sliverine
