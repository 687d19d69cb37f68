#pragma once
// The sheet that adds a custom width or edits one: a percentage field with a stepper, the reason
// the typed value cannot be used, and "Cancel" and "Add"/"Save". Main queue only.

#include <functional>
#include <optional>
#include <string>

#include "platform/forms/Node.hpp"
#include "settings/AppSettings.hpp"

namespace sliverine {

class CustomWidthEditor : public std::enable_shared_from_this<CustomWidthEditor> {
public:
    /// Which sheet: adding a width, or editing the custom width `width`.
    struct Mode {
        std::optional<double> edited;

        static Mode add() { return {}; }
        static Mode edit(double width) { return {width}; }
        bool isAdd() const { return !edited; }
        /// "add", or "edit-" and the width's shortest round-trip text ("edit-0.45").
        std::string id() const;
        friend bool operator==(const Mode&, const Mode&) = default;
    };

    /// `dismiss` closes the sheet. An edit sheet starts with the edited width's percentage.
    CustomWidthEditor(AppSettings& settings, Mode mode, std::function<void()> dismiss);

    platform::forms::Node body();

    const Mode& mode() const { return mode_; }
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    /// The typed whole number, or 50 when the field does not read as one.
    std::int64_t percentValue() const;
    void setPercentValue(std::int64_t percent);
    /// Why the typed value cannot be saved; none when it can.
    std::optional<std::string> validationMessage() const;
    /// Saves the typed width and closes the sheet when that succeeded.
    void commit();
    void cancel();

private:
    AppSettings& settings_;
    Mode mode_;
    std::function<void()> dismiss_;
    std::string text_;
};

}  // namespace sliverine
