/*
 * Shows an alert as a panel and reports exactly one response for each showing. `show` builds the
 * form and registers the alert in the world's state; button actions, `press`, `pressEscape` and
 * `abort` all end in `finish`, which takes the alert down before calling the completion. Responses
 * follow the order in which buttons were added, not their place on screen.
 */
#include "platform/appkit/Alert.hpp"

#include <algorithm>

#include "platform/appkit/AppKitState.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/FormView.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Localization.hpp"

namespace platform {

using appkit_detail::state;

// The constructor is private, which rules out `std::make_shared`; `show` and `finish` need the
// alert to be owned by a `shared_ptr` for `shared_from_this`.
std::shared_ptr<Alert> Alert::make() { return std::shared_ptr<Alert>(new Alert()); }

std::vector<std::string> Alert::buttonTitles() const {
    if (buttons_.empty()) return {localized("OK")};
    return buttons_;
}

void Alert::show(std::function<void(int)> completion) {
    auto* s = state();
    // Without a world, or while already shown, the call does nothing and the new completion is
    // dropped uncalled.
    if (!s || shown_) return;
    shown_ = true;
    completion_ = std::move(completion);
    auto self = shared_from_this();
    // The form's closures hold the alert weakly, since the alert owns the window that shows them.
    // They also hold copies of the texts and titles, so later edits do not reach a shown panel.
    std::weak_ptr<Alert> weak = self;
    const auto titles = buttonTitles();
    const auto escape = escapeButton();
    const std::string message = messageText;
    const std::string info = informativeText;
    auto host = std::make_shared<forms::FormHost>([weak, titles, escape, message, info] {
        std::vector<forms::Node> buttons{forms::spacer()};
        // Counting down after the spacer puts the first button last in the row: "Delete", "Cancel"
        // is laid out as Cancel, Delete, yet Delete still answers 1000.
        for (std::size_t i = titles.size(); i-- > 0;) {
            auto b = forms::button(titles[i], [weak, i] {
                if (auto a = weak.lock()) a->finish(alertFirstButtonReturn + static_cast<int>(i));
            });
            // Set in place: assigning the node its own moved self would leave it without its title.
            if (i == 0) b.shortcut = forms::KeyboardShortcut::defaultAction;
            // An empty `escape` equals no index, so then no button gets the cancel role.
            if (escape == i) b.role = forms::ButtonRole::cancel;
            buttons.push_back(std::move(b));
        }
        return forms::vstack({forms::text(message).weight(FontWeight::bold), forms::text(info).withStyle(TextStyle::callout),
                              forms::hstack(std::move(buttons))},
                             12, forms::Alignment::leading)
            .padded(20);
    });
    auto view = std::make_shared<FormView>(host, Rect(0, 0, 420, 10));
    // The view's height of 10 is only provisional; the panel takes the height the form needs at
    // width 420.
    const Size fit = host->fittingSize(420);
    window_ = std::make_shared<Panel>(Rect(0, 0, 420, fit.height), StyleMask::titled);
    window_->setLevel(WindowLevel::modalPanel);
    window_->setContentView(view);
    window_->center();
    // This strong reference keeps the alert alive until `finish`, even if the caller drops its
    // own.
    s->alerts.push_back(self);
    Application::shared().activate();
    window_->makeKeyAndOrderFront();
}

bool Alert::press(const std::string& title) {
    if (!shown_) return false;
    const auto titles = buttonTitles();
    // With duplicate titles the first match answers.
    auto it = std::find(titles.begin(), titles.end(), title);
    if (it == titles.end()) return false;
    finish(alertFirstButtonReturn + static_cast<int>(it - titles.begin()));
    return true;
}

bool Alert::pressReturn() { return shown_ && press(buttonTitles().front()); }

// The first cancel button wins. An alert without added buttons has no roles and reaches the
// one-title case through "OK", giving 0; two plain buttons give none.
std::optional<std::size_t> Alert::escapeButton() const {
    for (std::size_t i = 0; i < roles_.size(); ++i) {
        if (roles_[i] == ButtonRole::cancel) return i;
    }
    if (buttonTitles().size() == 1) return 0;
    return std::nullopt;
}

bool Alert::pressEscape() {
    const auto button = escapeButton();
    if (!shown_ || !button) return false;
    finish(alertFirstButtonReturn + static_cast<int>(*button));
    return true;
}

void Alert::finish(int response) {
    if (!shown_) return;
    // Cleared before anything else, so a nested or repeated call returns early and the completion
    // cannot run twice.
    shown_ = false;
    // Erasing the alert from the list may release its last other owner, so this reference lasts
    // until the function ends.
    auto keep = shared_from_this();
    if (auto* s = state()) std::erase(s->alerts, keep);
    if (window_) window_->orderOut();
    // Moved out and cleared before the call, so the completion can show this same alert again
    // without its new completion being lost.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(response);
}

std::vector<std::shared_ptr<Alert>> Alert::shownAlerts() {
    auto* s = state();
    // Returns a copy, so a caller can finish alerts while going through it.
    return s ? s->alerts : std::vector<std::shared_ptr<Alert>>{};
}

}  // namespace platform
