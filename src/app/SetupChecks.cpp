/*
 * Assembles the checklist from small builders: make fills a plain record, withFix adds a button to
 * it, and reminder joins the two for settings that cannot be read. A warning arises in two cases,
 * a missing Accessibility permission and another running window manager; the other items are ok or
 * info. Some items are added only under a condition, so an item's position in the list is not
 * fixed and its id is what identifies it.
 */
#include "app/SetupChecks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <utility>

#include "platform/appkit/Bundle.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/ax/AXElement.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/foundation/LocalizedFormat.hpp"
#include "platform/foundation/Process.hpp"
#include "platform/services/OperatingSystem.hpp"
#include "platform/services/SettingsPanes.hpp"
#include "settings/AppSettings.hpp"
#include "system/CurrentDisplays.hpp"

namespace sliverine {

namespace {

using platform::localized;
using platform::SettingsPane;
using State = SetupCheck::State;

// Other window managers by their developers' bundle identifiers; Loop ships under two.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kOtherWindowManagers{{
    {"com.knollsoft.Rectangle", "Rectangle"},
    {"com.knollsoft.Hookshot", "Hookshot"},
    {"com.crowdcafe.windowmagnet", "Magnet"},
    {"com.amethyst.Amethyst", "Amethyst"},
    {"bobko.aerospace", "AeroSpace"},
    {"com.manytricks.Moom", "Moom"},
    {"com.hegenberg.BetterSnapTool", "BetterSnapTool"},
    {"com.lwouis.alt-tab-macos", "AltTab"},
    {"com.chainyourmac.ChainYourMac", "ChainYourMac"},
    {"com.mizage.Divvy", "Divvy"},
    {"com.MrKai77.Loop", "Loop"},
    {"com.mrkai77.loop", "Loop"},
}};

// Leaves fixTitle and fixURL empty, so an item has no button unless withFix adds one. Title and
// detail are stored as given and must already be localized.
SetupCheck make(std::string id, std::string title, State state, std::string detail) {
    SetupCheck c;
    c.id = std::move(id);
    c.title = std::move(title);
    c.detail = std::move(detail);
    c.state = state;
    return c;
}

// Takes the record by value so that it can wrap a call to make directly. The caption comes in as
// its untranslated key and is localized here, unlike the texts handed to make; localizing it at
// the call as well would look up a translated text.
SetupCheck withFix(SetupCheck c, std::string_view fixTitle, SettingsPane pane) {
    c.fixTitle = localized(fixTitle);
    c.fixURL = platform::settingsPaneURL(pane);
    return c;
}

// A reminder of a setting the program cannot read: informative, with the pane to check it in.
SetupCheck reminder(std::string id, std::string_view title, std::string_view detail, std::string_view fixTitle, SettingsPane pane) {
    return withFix(make(std::move(id), localized(title), State::info, localized(detail)), fixTitle, pane);
}

// A text shorter than the prefix answers false, because substr stops at the end of the text.
// Position 0 is valid even in an empty text, so this does not throw.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Looks at where the running bundle lies. A place outside both Applications folders is only info,
// not a warning, since the program can run from there too.
SetupCheck locationCheck() {
    const std::string path = platform::Bundle::main().path().string();
    // The home folder is joined as a path, so that a trailing slash in it still matches.
    const std::string userApplications = (platform::homeDirectory() / "Applications").lexically_normal().string() + "/";
    // Both prefixes end in a slash, so only what lies inside the folder counts:
    // "/Applications/Sliverine.app" matches, "/ApplicationsOld/Sliverine.app" does not.
    const bool installed = startsWith(path, "/Applications/") || startsWith(path, userApplications);
    return installed ? make("location", localized("Installed in Applications"), State::ok, platform::localizedFormat("Running from %@.", path))
                     : make("location", localized("Installed in Applications"), State::info,
                            platform::localizedFormat("Running from %@. The Accessibility grant is tied to this location; move "
                                                      "Sliverine to /Applications for a stable setup.",
                                                      path));
}

// Compares the running applications with the table of known window managers; one that is not in
// the table goes unnoticed.
SetupCheck othersCheck() {
    std::vector<std::string> names;
    for (const auto& app : platform::Workspace::runningApplications()) {
        // A running process need not have a bundle identifier, and without one there is nothing to
        // look up.
        if (!app || !app->bundleIdentifier()) continue;
        if (auto name = otherWindowManagerName(*app->bundleIdentifier())) names.emplace_back(*name);
    }
    std::sort(names.begin(), names.end());
    // unique removes only neighbouring duplicates, so the sort has to come first. Two identifiers
    // can share one product name, as Loop's do, and the person should read that name once.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.empty()) return make("others", localized("No other window manager running"), State::ok, localized("None found."));
    std::string joined;
    // The separator goes before each name but the first: Loop and Magnet give "Loop, Magnet".
    for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
    return make("others", localized("No other window manager running"), State::warning,
                platform::localizedFormat("Quit %@ — two window managers will fight over the same windows.", joined));
}

// A display beside a managed one: their facing edges less than 2 points apart and a vertical
// overlap of more than nothing (frames are top-left: the overlap is min(maxY) > max(minY)).
bool beside(const platform::Rect& m, const platform::Rect& d) {
    // Either side may touch, with a small gap or overlap allowed. A managed frame from x 0 to 1440
    // and a display starting at 1441 differ by 1 and touch; one starting at 1442 differs by 2 and
    // does not.
    const bool touching = std::abs(d.maxX() - m.minX()) < 2.0 || std::abs(d.minX() - m.maxX()) < 2.0;
    // The comparison is strict so that stacked displays do not count. With one from y 0 to 900 and
    // the other from 900 to 1800, the test is 900 > 900, which is false.
    const bool overlapping = std::min(m.maxY(), d.maxY()) > std::max(m.minY(), d.minY());
    return touching && overlapping;
}

// One neighbour of one managed display settles the answer, whether or not that neighbour is
// managed itself. With no managed display the result is ok.
SetupCheck displaysCheck(const std::vector<DisplayInfo>& displays, const std::vector<std::string>& managedIDs) {
    bool found = false;
    for (const auto& m : displays) {
        // The loop walks the connected displays, so a managed ID whose display is not connected
        // plays no part.
        if (std::find(managedIDs.begin(), managedIDs.end(), m.id) == managedIDs.end()) continue;
        for (const auto& d : displays) {
            if (d.id != m.id && beside(m.frame, d.frame)) {
                found = true;
                break;
            }
        }
        // The break above leaves only the inner loop; this one ends the search.
        if (found) break;
    }
    const auto title = localized("Space beside managed displays for scrolling");
    if (!found) return make("displays", title, State::ok, localized("Managed displays have room at their sides for scrolling."));
    return withFix(make("displays", title, State::info,
                        localized("A display sits beside a managed screen, so scrolling windows may briefly appear on its "
                                  "neighbor. Arrange displays above or below each other for the cleanest result.")),
                   "Open Displays", SettingsPane::displays);
}

}  // namespace

// The comparison is exact, upper and lower case included, which is why the table lists Loop in
// both spellings. The returned view points to constant text in the table and stays valid for the
// whole run.
std::optional<std::string_view> otherWindowManagerName(std::string_view bundleIdentifier) {
    for (const auto& [identifier, name] : kOtherWindowManagers) {
        if (identifier == bundleIdentifier) return name;
    }
    return std::nullopt;
}

std::vector<SetupCheck> buildSetupChecks(const AppSettings& settings, std::int64_t fingers) {
    std::vector<SetupCheck> checks;
    if (platform::axIsProcessTrusted()) {
        checks.push_back(make("ax", localized("Accessibility permission"), State::ok,
                              localized("Granted. Sliverine can move and resize windows.")));
    } else {
        checks.push_back(withFix(make("ax", localized("Accessibility permission"), State::warning,
                                      localized("Required to move other apps' windows. Enable Sliverine in Privacy & "
                                                "Security › Accessibility.")),
                                 "Open Privacy Settings", SettingsPane::accessibility));
    }
    checks.push_back(locationCheck());
    // The setting is not read, so this is info whatever its value is. The advice names the other
    // finger count: for 3 it suggests four fingers, for another value three, so that the system's
    // gesture and the strip's do not use the same number.
    checks.push_back(withFix(
        make("swipe", platform::localizedFormat("%lld-finger swipe between full-screen apps is off", static_cast<long long>(fingers)),
             State::info,
             fingers == 3 ? localized("Check in Trackpad › More Gestures. Turn off “Swipe between full-screen applications” or "
                                      "set it to four fingers so macOS doesn't switch Spaces when you swipe the strip. Sliverine "
                                      "does not read this setting.")
                          : localized("Check in Trackpad › More Gestures. Turn off “Swipe between full-screen applications” or "
                                      "set it to three fingers so macOS doesn't switch Spaces when you swipe the strip. Sliverine "
                                      "does not read this setting.")),
        "Open Trackpad Settings", SettingsPane::trackpad));
    // These gestures use three fingers, so the item is left out for other counts.
    if (fingers == 3) {
        checks.push_back(reminder("threefinger", "Three-finger drag and page swipe are off",
                                  "Check Three Finger Drag in Accessibility › Pointer Control and “Swipe between pages” in "
                                  "Trackpad. Either can intercept three-finger swipes. Sliverine does not read these settings.",
                                  "Open Trackpad Settings", SettingsPane::trackpad));
    }
    checks.push_back(reminder("stage", "Stage Manager is off",
                              "Check in Desktop & Dock. Stage Manager rearranges windows on its own and can conflict with the "
                              "strip. Sliverine does not read this setting.",
                              "Open Desktop & Dock", SettingsPane::desktopAndDock));
    // Tiling by dragging windows to the screen edges came with macOS 15; earlier systems have no
    // such setting to check.
    if (platform::isOperatingSystemAtLeast({15, 0, 0})) {
        checks.push_back(reminder("tiling", "macOS window tiling is off",
                                  "Check Desktop & Dock › Windows. Turn off “Drag windows to screen edges/menu bar to tile” to "
                                  "avoid conflicts with the strip. Sliverine does not read these settings.",
                                  "Open Desktop & Dock", SettingsPane::desktopAndDock));
    }
    checks.push_back(reminder("mru", "Spaces aren't rearranged automatically",
                              "Check Desktop & Dock › Mission Control. Turn off “Automatically rearrange Spaces based on most "
                              "recent use” so each Space keeps its own strip. Sliverine does not read this setting.",
                              "Open Desktop & Dock", SettingsPane::desktopAndDock));
    checks.push_back(reminder("spaces", "Displays have separate Spaces",
                              "Check Desktop & Dock › Mission Control. Turn on “Displays have separate Spaces” (requires "
                              "logging out). Sliverine does not read this setting.",
                              "Open Desktop & Dock", SettingsPane::desktopAndDock));
    checks.push_back(othersCheck());
    const auto displays = currentDisplays();
    // A single display cannot have a neighbour, so the item is left out altogether instead of
    // being shown as ok.
    if (displays.size() >= 2) checks.push_back(displaysCheck(displays, settings.managedDisplayIDs.get()));
    return checks;
}

}  // namespace sliverine
