#include "settings_ui/GeneralTab.hpp"

#include <algorithm>

#include "platform/appkit/Screen.hpp"
#include "platform/forms/Streams.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/foundation/Locale.hpp"
#include "settings_ui/LoginItem.hpp"
#include "settings_ui/SharedControls.hpp"
#include "settings_ui/ValueTexts.hpp"
#include "settings_ui/WideloomDockOptions.hpp"
#include "system/CurrentDisplays.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::localized;

GeneralTab::GeneralTab(AppSettings& settings, SettingsServices& services)
    : settings_(settings),
      services_(services),
      dockOptions_(std::make_shared<WideloomDockOptions>(settings)),
      launchAtLogin_(loginItemEnabled()),
      displays_(currentDisplays()) {}

void GeneralTab::setLaunchAtLogin(bool on) {
    const auto error = setLoginItemRegistered(on);
    if (!error) loginError_.reset();
    else loginError_ = *error;
    // The service may accept a registration and still leave the item waiting for approval: the
    // toggle shows what the service reports, after a success as after a failure.
    launchAtLogin_ = loginItemEnabled();
}

void GeneralTab::reloadDisplays() { displays_ = currentDisplays(); }

std::vector<double> GeneralTab::newWindowWidths() const {
    std::vector<double> widths = settings_.availableWidths();
    const double current = settings_.newWindowWidth;
    if (current > 0 && std::find(widths.begin(), widths.end(), current) == widths.end()) {
        widths.push_back(current);
        std::sort(widths.begin(), widths.end());
    }
    return widths;
}

forms::Node GeneralTab::mainSection() {
    std::weak_ptr<GeneralTab> weak = weak_from_this();
    std::vector<forms::Node> rows;
    rows.push_back(forms::toggle(localized("Enable Wideloom Windows"), bind(settings_.enabled)));
    rows.push_back(forms::toggle(localized("Enable Wideloom Dock"), bindField(settings_.wideloomDock, &WideloomDockSettings::enabled)));
    rows.push_back(forms::toggle(localized("Launch at login"),
                                 {[weak] {
                                      auto self = weak.lock();
                                      return self && self->launchAtLogin_;
                                  },
                                  [weak](bool on) {
                                      if (auto self = weak.lock()) self->setLaunchAtLogin(on);
                                  }}));
    if (loginError_) {
        rows.push_back(forms::text(*loginError_).withStyle(platform::TextStyle::caption).withInk(forms::Ink::red()));
    }
    rows.push_back(forms::toggle(localized("Animate scrolling and rearranging"), bind(settings_.animations)));
    rows.push_back(valueSliderRow(localized("Animation speed"), bind(settings_.animationSpeed), 0.5, 3.0, 0.1,
                                                 multiplierValueText(settings_.animationSpeed))
                       .disabledIf(!settings_.animations));
    return forms::section(std::move(rows))
        .withFooter(localized("Windows on each selected display sit side by side on an endless horizontal strip between the "
                              "menu bar and the Dock. Swipe or use shortcuts to scroll through them."));
}

forms::Node GeneralTab::displaysSection() {
    const auto& managed = settings_.managedDisplayIDs.get();
    auto isManaged = [&managed](const std::string& id) { return std::find(managed.begin(), managed.end(), id) != managed.end(); };

    std::vector<forms::Node> rows;
    AppSettings* settings = &settings_;
    for (const auto& display : displays_) {
        const std::string id = display.id;
        rows.push_back(forms::vstack({forms::toggle(display.name,
                                                    {[settings, id] {
                                                         const auto& ids = settings->managedDisplayIDs.get();
                                                         return std::find(ids.begin(), ids.end(), id) != ids.end();
                                                     },
                                                     [settings, id](bool on) { settings->setDisplayManaged(id, on); }})
                                          .labelled(display.fullLabel()),
                                      noteText(display.shortLabel())},
                                     2, forms::Alignment::leading)
                           .withID(id));
    }
    if (displays_.empty()) {
        rows.push_back(forms::text(localized("No displays connected.")).withInk(forms::Ink::secondary()));
    } else if (std::none_of(displays_.begin(), displays_.end(), [&](const DisplayInfo& d) { return isManaged(d.id); })) {
        rows.push_back(noteText(localized("No connected displays selected. Sliverine is idle.")));
    }
    if (displays_.size() >= 2) {
        rows.push_back(forms::picker<DisplayStripLayout>(localized("Strip layout"), bind(settings_.displayStripLayout),
                                                         {{localized("One strip across displays"), DisplayStripLayout::single},
                                                          {localized("A strip for each display"), DisplayStripLayout::perDisplay}})
                           .disabledIf(settings_.workspacesEnabled));
    }

    std::vector<forms::Choice<std::string>> targets;
    targets.emplace_back(localized("Choose a display"), std::string());
    const std::string& stored = settings_.windowTransferDisplayID;
    bool storedShown = false;
    for (const auto& display : displays_) {
        if (!isManaged(display.id)) continue;
        targets.emplace_back(display.name, display.id);
        storedShown = storedShown || display.id == stored;
    }
    if (!stored.empty() && !storedShown) targets.emplace_back(localized("Selected display unavailable"), stored);
    rows.push_back(forms::picker<std::string>(localized("Window transfer target"), bind(settings_.windowTransferDisplayID),
                                              std::move(targets)));
    rows.push_back(noteText(localized("Assign display transfer shortcuts in Shortcuts › Moving. The selected display is "
                                      "remembered when disconnected.")));

    const bool ownStrips = settings_.displayStripLayout.get() == DisplayStripLayout::perDisplay || settings_.workspacesEnabled;
    return forms::section(std::move(rows))
        .withHeader(localized("Displays"))
        .withFooter(noteText(ownStrips ? localized("Choose which displays Sliverine manages. Each has its own strip. Your "
                                                   "choices are remembered when displays reconnect.")
                                       : localized("Choose which displays Sliverine manages. They share one strip that runs "
                                                   "across them from left to right. Your choices are remembered when "
                                                   "displays reconnect.")));
}

forms::Node GeneralTab::workspacesSection() {
    std::vector<forms::Choice<std::int64_t>> counts;
    for (std::int64_t n = 1; n <= 9; ++n) counts.emplace_back(platform::formatInteger(n), n);
    AppSettings* settings = &settings_;
    forms::Binding<std::int64_t> count{[settings] { return settings->workspaceCount.get(); },
                                       [settings](std::int64_t n) {
                                           if (n < 1) n = 1;
                                           if (n > 9) n = 9;
                                           settings->workspaceCount = n;
                                       }};
    return forms::section({forms::toggle(localized("Use Sliverine workspaces"), bind(settings_.workspacesEnabled)),
                           forms::picker<std::int64_t>(localized("Number of workspaces"), std::move(count), std::move(counts))
                               .disabledIf(!settings_.workspacesEnabled)})
        .withHeader(localized("Workspaces"))
        .withFooter(noteText(localized("Each display has its own workspaces inside each macOS Space. Reducing the count moves "
                                       "windows into the last remaining workspace. Turning workspaces off combines them in "
                                       "workspace 1.")));
}

forms::Node GeneralTab::focusSection() {
    std::vector<forms::Choice<CenterMode>> modes;
    for (CenterMode m : allCases<CenterMode>()) modes.push_back(enumOptionRow(m, [](CenterMode v) { return title(v); }));
    return forms::section(
               {
                   forms::picker<CenterMode>(localized("When a window gets focus"), bind(settings_.centerMode), std::move(modes)),
                   forms::toggle(localized("Continue focus across display edges"), bind(settings_.focusAcrossDisplayEdges)),
                   noteText(localized("At the end of a strip, left and right focus shortcuts can continue to a managed display "
                                      "on that side.")),
                   forms::toggle(localized("Focus follows mouse"), bind(settings_.focusFollowsMouse)),
                   valueSliderRow(localized("Delay before focusing"), bind(settings_.focusFollowsMouseDelay), 0.05, 1.0, 0.05,
                                                 millisecondsValueText(settings_.focusFollowsMouseDelay))
                       .disabledIf(!settings_.focusFollowsMouse),
                   forms::toggle(localized("Mouse follows focus"), bind(settings_.mouseFollowsFocus)),
                   noteText(localized("Focus follows mouse gives focus to the tiled window the pointer rests on, without "
                                      "scrolling the strip. It waits while you drag or resize, while a menu is open, in "
                                      "Carousel mode, and while a dialog, a floating window or a window on an unmanaged "
                                      "display has focus. Mouse follows focus moves the pointer to the window a focus "
                                      "shortcut selects.")),
               })
        .withHeader(localized("Focus"));
}

forms::Node GeneralTab::newWindowsSection() {
    std::vector<forms::Choice<double>> widths;
    widths.emplace_back(localized("Keep the window's own width"), 0.0);
    for (double w : newWindowWidths()) widths.push_back(widthOptionRow(w));
    return forms::section({forms::picker<double>(localized("Width of new windows"), bind(settings_.newWindowWidth), std::move(widths)),
                           noteText(localized("New windows open right next to the focused one, so nothing gets covered. "
                                              "The list includes your custom widths."))})
        .withHeader(localized("New windows"));
}

forms::Node GeneralTab::automationSection() {
    return forms::section({forms::toggle(localized("Run commands from sliverine:// links"), bind(settings_.acceptsURLCommands))})
        .withHeader(localized("Automation"))
        .withFooter(noteText(localized("When this is on, any app or web page that opens a sliverine://command link can move, "
                                       "focus and hide your windows. The sliverine command-line tool works either way.")));
}

forms::Node GeneralTab::tutorialSection() {
    SettingsServices* services = &services_;
    return forms::section({forms::button(localized("Show Tutorial…"), [services] { services->showTutorial(); }),
                           noteText(localized("Practice moving between windows, moving them, changing widths, full width and "
                                              "centering on sample windows, with your own shortcuts. Your real windows aren't "
                                              "changed."))})
        .withHeader(localized("Tutorial"));
}

std::vector<forms::Node> GeneralTab::updateRows() {
    SettingsServices* services = &services_;
    const UpdateState updates = services_.updates();
    std::vector<forms::Node> rows;
    if (updates.isAvailable) {
        rows.push_back(forms::toggle(localized("Automatically check for updates"),
                                     {[services] { return services->updates().automaticallyChecksForUpdates; },
                                      [services](bool on) { services->setAutomaticallyChecksForUpdates(on); }}));
        rows.push_back(forms::toggle(localized("Download and install updates automatically"),
                                     {[services] { return services->updates().automaticallyDownloadsUpdates; },
                                      [services](bool on) { services->setAutomaticallyDownloadsUpdates(on); }})
                           .disabledIf(!updates.automaticallyChecksForUpdates));
        rows.push_back(forms::button(localized("Check for Updates…"), [services] { services->checkForUpdates(); })
                           .disabledIf(!updates.canCheckForUpdates));
        rows.push_back(noteText(localized("Updates are verified before installation. Downloaded updates install when you quit. "
                                          "Sliverine restores parked windows before exiting.")));
    } else if (updates.startupError) {
        auto error = forms::text(*updates.startupError).withStyle(platform::TextStyle::caption).withInk(forms::Ink::red());
        error.selectable = true;
        rows.push_back(std::move(error));
    }
    return rows;
}

forms::Node GeneralTab::aboutSection() {
    std::vector<forms::Node> rows;
    rows.push_back(forms::labeledRow(localized("Version"), forms::text(services_.versionText())
                                                               .withInk(forms::Ink::secondary())
                                                               .fillWidth(forms::Alignment::trailing)));
    for (auto& row : updateRows()) rows.push_back(std::move(row));
    SettingsServices* services = &services_;
    rows.push_back(forms::button(localized("Privacy Policy…"), [services] { services->openPrivacyPolicy(); }));
    return forms::section(std::move(rows)).withHeader(localized("About"));
}

forms::Node GeneralTab::body() {
    std::vector<forms::Node> sections;
    sections.push_back(mainSection());
    if (settings_.wideloomDock.get().enabled) sections.push_back(dockOptions_->body());
    sections.push_back(displaysSection());
    sections.push_back(workspacesSection());
    sections.push_back(focusSection());
    sections.push_back(newWindowsSection());
    sections.push_back(automationSection());
    sections.push_back(tutorialSection());
    sections.push_back(aboutSection());

    std::weak_ptr<GeneralTab> weak = weak_from_this();
    auto reload = [weak] {
        if (auto self = weak.lock()) self->reloadDisplays();
    };
    return forms::form(std::move(sections))
        .onAppear(reload)
        .onReceive(forms::notification(std::string(platform::kApplicationDidChangeScreenParametersNotification)), reload);
}

}  // namespace sliverine
