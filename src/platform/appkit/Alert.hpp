#pragma once
// Alerts: a message, an explanation and buttons, shown as a modal panel. The first button is the
// default (Return or the keypad's Enter); the button added with the cancel role answers Escape, as
// does the only button of a one-button alert. Showing an alert returns at once; the completion
// receives the response when a button is pressed (by a test or the world).

#include <functional>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Window;

/// The response of the first, second, third button.
inline constexpr int alertFirstButtonReturn = 1000;
inline constexpr int alertSecondButtonReturn = 1001;
inline constexpr int alertThirdButtonReturn = 1002;
/// The response of an alert put away without a button (the program quits).
inline constexpr int alertAbortReturn = -1001;

class Alert : public std::enable_shared_from_this<Alert> {
public:
    enum class Style { warning, informational, critical };

    enum class ButtonRole { normal, cancel };

    static std::shared_ptr<Alert> make();

    std::string messageText;
    std::string informativeText;
    Style style = Style::warning;
    /// Adds a button; an alert without buttons shows "OK".
    void addButton(std::string title, ButtonRole role = ButtonRole::normal) {
        buttons_.push_back(std::move(title));
        roles_.push_back(role);
    }
    std::vector<std::string> buttonTitles() const;

    /// Shows the alert; `completion` runs with the response of the pressed button.
    void show(std::function<void(int)> completion = {});
    bool isShown() const { return shown_; }
    /// Presses a button by title; false when the alert is not shown or has no such button.
    bool press(const std::string& title);
    bool pressReturn();
    bool pressEscape();
    /// Puts the alert away without a button; its completion hears `alertAbortReturn`.
    void abort() { finish(alertAbortReturn); }
    std::shared_ptr<Window> window() const { return window_; }

    /// The alerts shown now in the current world, oldest first.
    static std::vector<std::shared_ptr<Alert>> shownAlerts();

private:
    Alert() = default;
    void finish(int response);
    /// The button that Escape presses, by its index among `buttonTitles()`; none without one.
    std::optional<std::size_t> escapeButton() const;
    std::vector<std::string> buttons_;
    std::vector<ButtonRole> roles_;
    bool shown_ = false;
    std::function<void(int)> completion_;
    std::shared_ptr<Window> window_;
};

}  // namespace platform
