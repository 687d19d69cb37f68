/*
 * Builds the settings window on first show and keeps its content in step with the state behind it.
 * Settings, selected tab, updater values and shortcut status each have a subscription that marks
 * the one form host for an update; the host's callback then runs body(), which describes the whole
 * tab bar but fills in only the current tab. Tab state objects are made on demand and reused by
 * later rebuilds. Callbacks stored in the host or the recorder hold the controller weakly, so they
 * don't keep it alive.
 */
#include "settings_ui/SettingsWindowController.hpp"

#include "platform/appkit/Application.hpp"
#include "platform/appkit/FormView.hpp"
#include "settings_ui/AppearanceTab.hpp"
#include "settings_ui/GeneralTab.hpp"
#include "settings_ui/GesturesTab.hpp"
#include "settings_ui/LayoutTab.hpp"
#include "settings_ui/RulesTab.hpp"
#include "settings_ui/SettingsView.hpp"
#include "settings_ui/SetupTab.hpp"
#include "settings_ui/ShortcutsTab.hpp"

namespace sliverine {

namespace forms = platform::forms;

std::shared_ptr<SettingsWindowController> SettingsWindowController::make(AppSettings& settings,
                                                                         std::shared_ptr<ShortcutStatus> shortcutStatus,
                                                                         std::shared_ptr<SettingsServices> services) {
    // The constructor is private, out of reach for std::make_shared. The object must be owned by a
    // shared_ptr, because buildWindow() and tabBody() take weak references from it.
    return std::shared_ptr<SettingsWindowController>(
        new SettingsWindowController(settings, std::move(shortcutStatus), std::move(services)));
}

std::shared_ptr<SettingsWindowController> SettingsWindowController::shared() {
    static const auto controller = make(AppSettings::shared(), ShortcutStatus::makeShared(), SettingsServices::shared());
    return controller;
}

SettingsWindowController::SettingsWindowController(AppSettings& settings, std::shared_ptr<ShortcutStatus> shortcutStatus,
                                                   std::shared_ptr<SettingsServices> services)
    : settings_(settings),
      shortcutStatus_(std::move(shortcutStatus)),
      services_(std::move(services)),
      navigation_(std::make_shared<SettingsNavigation>()) {}

SettingsWindowController::~SettingsWindowController() {
    // window() hands out shared ownership, so the window can outlive the controller and must not
    // keep it as its delegate.
    if (window_) window_->setDelegate({});
}

void SettingsWindowController::show(std::optional<SettingsTab> tab) {
    // Set before the window is built, so the first build already makes the requested tab and not
    // the general one. Without a tab, the last selected one stays.
    if (tab) navigation_->tab.set(*tab);
    if (!window_) buildWindow();
    // An open window follows the new tab at once.
    host_->update();
    platform::Application::shared().activate();
    window_->makeKeyAndOrderFront();
}

void SettingsWindowController::buildWindow() {
    const platform::Size size = settingsWindowSize();
    std::weak_ptr<SettingsWindowController> weak = weak_from_this();
    // The controller owns the host, so a strong capture here would form a cycle and neither would
    // ever be freed.
    host_ = std::make_shared<forms::FormHost>([weak] {
        auto self = weak.lock();
        return self ? self->body() : forms::none();
    });

    // The view follows every setting, the selected tab and the updater's values.
    auto rebuild = [host = std::weak_ptr<forms::FormHost>(host_)](const auto&) {
        // One generic lambda serves all four publishers: it ignores the value sent, since body()
        // reads the current state afresh.
        if (auto h = host.lock()) h->setNeedsUpdate();
    };
    subscriptions_.push_back(settings_.objectWillChange().sink(rebuild));
    subscriptions_.push_back(navigation_->tab.publisher().sink(rebuild));
    subscriptions_.push_back(services_->updatesChanged().sink(rebuild));
    subscriptions_.push_back(shortcutStatus_->objectWillChange().sink(rebuild));

    using namespace platform::StyleMask;
    window_ = std::make_shared<platform::Window>(platform::Rect(platform::Point{0, 0}, size),
                                                 titled | closable | miniaturizable | resizable | fullSizeContentView);
    window_->setTitle("Sliverine");
    window_->titlebarAppearsTransparent = false;
    // AppKit windows can release themselves on closing. This one is kept in window_ and shown
    // again by the next show().
    window_->isReleasedWhenClosed = false;
    window_->setDelegate(weak);
    window_->setContentView(std::make_shared<platform::FormView>(host_, platform::Rect(platform::Point{0, 0}, size)));
    // The starting size is also the smallest: the user can enlarge the window but not shrink it
    // below the width worked out for the tab titles.
    window_->setContentMinSize(size);
    window_->setContentSize(size);
    window_->center();
}

void SettingsWindowController::windowWillClose(platform::Window&) {
    // A recording ends with the window: its key monitor would otherwise keep swallowing the
    // program's key presses with the hot keys back, and record the next one as a binding.
    if (shortcuts_) shortcuts_->windowWillClose();
    // Runs even when the shortcuts tab was never made, and ends only the suspension held for
    // recording. There may be no hot-key service, hence the test.
    if (auto hotKeys = services_->hotKeys()) hotKeys->setSuspended(false, HotKeySuspension::recording);
}

// Builds a fresh node tree on each call; what must survive between calls lives in navigation_ and
// the tab objects.
forms::Node SettingsWindowController::body() {
    const SettingsTab current = navigation_->tab.get();
    std::vector<forms::Tab<SettingsTab>> tabs;
    for (SettingsTab tab : allCases<SettingsTab>()) {
        // Only the tab shown is built; the others are made when they are first shown.
        tabs.push_back({title(tab), std::string(symbolName(tab)), tab, tab == current ? tabBody(tab) : forms::none()});
    }
    // The binding's closures share ownership of the navigation, so they stay valid without the
    // controller. A click on a tab writes navigation_->tab, whose subscription asks for a rebuild,
    // and that rebuild fills in the newly chosen tab.
    auto nav = navigation_;
    forms::Node root =
        forms::tabView<SettingsTab>({[nav] { return nav->tab.get(); }, [nav](SettingsTab t) { nav->tab.set(t); }}, std::move(tabs))
            .padded(12);
    // The cached size, the same one buildWindow() used, so the content's minimum matches the
    // window's.
    const platform::Size size = settingsWindowSize();
    root.frame.minWidth = size.width;
    root.frame.minHeight = size.height;
    return root;
}

// Makes a tab's state object the first time that tab is current and returns its nodes. Switching
// away and back finds the same object, so its state is kept.
forms::Node SettingsWindowController::tabBody(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general:
            if (!general_) general_ = std::make_shared<GeneralTab>(settings_, *services_);
            return general_->body();
        case SettingsTab::gestures:
            if (!gestures_) gestures_ = std::make_shared<GesturesTab>(settings_, *navigation_);
            return gestures_->body();
        case SettingsTab::appearance:
            if (!appearance_) appearance_ = std::make_shared<AppearanceTab>(settings_, *services_);
            return appearance_->body();
        case SettingsTab::setup:
            // The tab stores plain references to the settings and the services; services_ keeps
            // the latter alive as long as the controller exists.
            if (!setup_) setup_ = std::make_shared<SetupTab>(settings_, *services_);
            return setup_->body();
        case SettingsTab::layout:
            if (!layout_) layout_ = std::make_shared<LayoutTab>(settings_);
            return layout_->body();
        case SettingsTab::shortcuts:
            if (!shortcuts_) {
                // The recorder's callback is attached in the same step that makes the tab, so it
                // is set once and before the tab's first body.
                shortcuts_ = ShortcutsTab::make(settings_, shortcutStatus_, services_);
                // The recorder changes on key presses, outside the view's own controls.
                shortcuts_->recorder().onChange = [weak = weak_from_this()] {
                    auto self = weak.lock();
                    if (self && self->host_) self->host_->setNeedsUpdate();
                };
            }
            return shortcuts_->body();
        case SettingsTab::rules:
            if (!rules_) rules_ = std::make_shared<RulesTab>(settings_, *services_);
            return rules_->body();
    }
    return forms::none();
}

}  // namespace sliverine
