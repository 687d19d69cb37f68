#pragma once
// Alerts: a message, an explanation and buttons, shown as a modal panel. The first button is the
// default (Return); a button titled "Cancel" answers Escape. Showing an alert returns at once; the
// completion receives the response when a button is pressed (by a test or the world).

#include <functional>
#include <memory>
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

    static std::shared_ptr<Alert> make();

    std::string messageText;
    std::string informativeText;
    Style style = Style::warning;
    /// Adds a button; an alert without buttons shows "OK".
    void addButton(std::string title) { buttons_.push_back(std::move(title)); }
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
    std::vector<std::string> buttons_;
    bool shown_ = false;
    std::function<void(int)> completion_;
    std::shared_ptr<Window> window_;
};

}  // namespace platform
