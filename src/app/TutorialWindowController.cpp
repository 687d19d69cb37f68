#include "app/TutorialWindowController.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/FormView.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/foundation/Localization.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/SettingsWindowController.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace forms = platform::forms;

namespace {

// F1 … F20: function keys qualify without a modifier.
constexpr std::array<std::uint16_t, 20> kFunctionKeys{122, 120, 99, 118, 96, 97, 98, 100, 101, 109,
                                                      103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
// Shift, Control, Option and Command; Caps Lock, Function and the numeric pad are dropped.
constexpr std::uint64_t kCommandModifiers = 0x1E0000;

// The screen that holds the window's centre, else the first one.
std::optional<platform::Screen> screenOf(const platform::Window& window) {
    const auto screens = platform::Screen::screens();
    for (const auto& screen : screens) {
        if (screen.frame.contains(window.frame().center())) return screen;
    }
    return platform::Screen::primary();
}

// Moves the window into an area as far as it fits there, its title bar first.
void keepWithin(platform::Window& window, const platform::Rect& area) {
    const platform::Rect f = window.frame();
    double x = std::clamp(f.minX(), area.minX(), std::max(area.minX(), area.maxX() - f.width()));
    // Bottom-left origin: the top edge below the area's top, then the bottom above its bottom
    // while the window fits.
    double y = std::min(f.minY(), area.maxY() - f.height());
    if (f.height() <= area.height()) y = std::max(y, area.minY());
    if (x != f.minX() || y != f.minY()) window.setFrameOrigin(platform::Point{x, y});
}

}  // namespace

std::shared_ptr<TutorialWindowController> TutorialWindowController::make(AppSettings& settings, std::weak_ptr<WindowManager> manager,
                                                                         std::weak_ptr<SettingsWindowController> settingsWindow) {
    return std::shared_ptr<TutorialWindowController>(
        new TutorialWindowController(settings, std::move(manager), std::move(settingsWindow)));
}

std::shared_ptr<TutorialWindowController> TutorialWindowController::shared() {
    static const auto controller = make(AppSettings::shared(), WindowManager::shared().weak_from_this(), SettingsWindowController::shared());
    return controller;
}

TutorialWindowController::TutorialWindowController(AppSettings& settings, std::weak_ptr<WindowManager> manager,
                                                   std::weak_ptr<SettingsWindowController> settingsWindow)
    : settings_(settings), manager_(std::move(manager)), settingsWindow_(std::move(settingsWindow)) {}

TutorialWindowController::~TutorialWindowController() {
    if (motionTimer_) motionTimer_->invalidate();
    if (window_) window_->setDelegate({});
    platform::LocalEventMonitor::remove(monitor_);
}

void TutorialWindowController::show() {
    if (practice_) practice_->reset();
    if (!window_) buildWindow();
    platform::Application::shared().activate();
    window_->makeKeyAndOrderFront();
}

void TutorialWindowController::buildWindow() {
    practice_ = std::make_shared<TutorialPractice>(settings_);
    std::weak_ptr<TutorialWindowController> weak = weak_from_this();
    TutorialView view{*practice_,
                      *windowState_,
                      settings_,
                      accessibilityGranted_,
                      motion_,
                      [weak] {
                          if (auto self = weak.lock()) self->finish(TutorialState::skipped);
                      },
                      [weak] {
                          if (auto self = weak.lock()) self->finish(TutorialState::completed);
                      },
                      [weak] {
                          auto self = weak.lock();
                          if (!self) return;
                          if (auto settingsWindow = self->settingsWindow_.lock()) settingsWindow->show(SettingsTab::setup);
                      }};
    // The window may outlive the controller: its view keeps what it reads.
    host_ = std::make_shared<forms::FormHost>([view, practice = practice_, state = windowState_] { return view.body(); });

    // The view follows the practice, the window's key state and the settings.
    auto rebuild = [host = std::weak_ptr<forms::FormHost>(host_)](const auto&) {
        if (auto h = host.lock()) h->setNeedsUpdate();
    };
    subscriptions_.push_back(practice_->objectWillChange().sink(rebuild));
    subscriptions_.push_back(windowState_->objectWillChange().sink(rebuild));
    subscriptions_.push_back(settings_.objectWillChange().sink(rebuild));
    // The cards move to the new frames and the focus fades over; the publishers hand over the
    // new values before the practice stores them.
    subscriptions_.push_back(practice_->frames.publisher().sink([weak](const std::map<WindowID, platform::Rect>& frames) {
        if (auto self = weak.lock()) {
            self->motion_->setFrames(frames, platform::mediaTime());
            self->animate();
        }
    }));
    subscriptions_.push_back(practice_->focusedWindow.publisher().sink([weak](const std::optional<WindowID>& focus) {
        if (auto self = weak.lock()) {
            self->motion_->setFocus(focus, platform::mediaTime());
            self->animate();
        }
    }));

    const platform::Size size = host_->fittingSize(TutorialView::width);
    using namespace platform::StyleMask;
    window_ = std::make_shared<platform::Window>(platform::Rect(platform::Point{0, 0}, size), titled | closable | miniaturizable);
    window_->setTitle(platform::localized("Sliverine Tutorial"));
    window_->isReleasedWhenClosed = false;
    window_->setDelegate(weak);
    window_->setContentView(std::make_shared<platform::FormView>(host_, platform::Rect(platform::Point{0, 0}, size)));
    window_->setContentSize(size);
    window_->center();
    fitWindowToContent();
    // The window follows the view's height: the notice line comes and goes, and the texts wrap
    // differently in each language.
    host_->setOnUpdate([weak] {
        if (auto self = weak.lock()) self->fitWindowToContent();
    });
}

void TutorialWindowController::fitWindowToContent() {
    if (!window_ || !host_) return;
    const platform::Size fitting = host_->fittingSize(TutorialView::width);
    platform::Size size{TutorialView::width, std::ceil(fitting.height)};
    if (!(size.height > 0)) return;
    // No taller than its display's visible frame: beyond that the steps scroll and the bottom
    // row stays in view.
    const auto screen = screenOf(*window_);
    if (screen) size.height = std::min(size.height, std::floor(screen->visibleFrame.height() - platform::Window::titleBarHeight));
    if (window_->contentRect().size != size) window_->setContentSize(size);
    if (screen) keepWithin(*window_, screen->visibleFrame);
}

void TutorialWindowController::animate() {
    if (motionTimer_ && motionTimer_->isValid()) return;
    std::weak_ptr<TutorialWindowController> weak = weak_from_this();
    motionTimer_ = platform::RepeatingTimer::schedule(1.0 / 60, platform::mainQueue(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (!self->motion_->advance(platform::mediaTime()) && self->motionTimer_) self->motionTimer_->invalidate();
        if (self->host_) self->host_->setNeedsUpdate();
    });
}

void TutorialWindowController::windowDidBecomeKey(platform::Window&) {
    windowState_->isKey = true;
    if (auto manager = manager_.lock()) manager->setPracticing(true);
    if (!monitor_) {
        std::weak_ptr<TutorialWindowController> weak = weak_from_this();
        monitor_ = platform::LocalEventMonitor::add(platform::eventMaskBit(platform::EventType::keyDown),
                                                    [weak](const platform::AppEvent& e) { return handleKeyDown(weak, e); });
    }
}

void TutorialWindowController::windowDidResignKey(platform::Window&) {
    windowState_->isKey = false;
    endPractice();
}

void TutorialWindowController::windowWillClose(platform::Window&) {
    windowState_->isKey = false;
    endPractice();
    // The program quitting closes the window too, but skips nothing: the tutorial is offered
    // again on the next start.
    if (settings_.tutorialState.get() == TutorialState::pending && !platform::Application::shared().isTerminating())
        settings_.tutorialState = TutorialState::skipped;
}

void TutorialWindowController::endPractice() {
    if (monitor_) {
        platform::LocalEventMonitor::remove(monitor_);
        monitor_.reset();
    }
    // Drops the suspension even when practice was already off, then the rest only on a change.
    if (auto manager = manager_.lock()) manager->setPracticing(false);
}

void TutorialWindowController::finish(TutorialState state) {
    if (state == TutorialState::completed) {
        settings_.tutorialState = TutorialState::completed;
    } else if (state == TutorialState::skipped && settings_.tutorialState.get() != TutorialState::completed) {
        settings_.tutorialState = TutorialState::skipped;
    }
    if (window_) window_->close();
}

std::optional<platform::AppEvent> TutorialWindowController::handleKeyDown(const std::weak_ptr<TutorialWindowController>& weak,
                                                                          const platform::AppEvent& event) {
    auto self = weak.lock();
    if (!self || !self->window_ || event.windowNumber() != self->window_->windowNumber() || !self->practice_) return event;
    const std::uint64_t flags = event.modifierFlags() & kCommandModifiers;
    const auto combo = KeyCombo::fromEvent(event.keyCode(), flags);
    if (!combo) return event;
    const bool commandKey = (flags & (KeyCombo::commandFlag | KeyCombo::optionFlag | KeyCombo::controlFlag)) != 0;
    const bool functionKey = std::find(kFunctionKeys.begin(), kFunctionKeys.end(), event.keyCode()) != kFunctionKeys.end();
    if (!commandKey && !functionKey) return event;
    const auto action = self->settings_.actionFor(*combo);
    if (!action) return event;
    self->practice_->perform(*action);
    return std::nullopt;
}

}  // namespace sliverine
