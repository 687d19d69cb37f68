#include "settings_ui/CustomWidthEditor.hpp"

#include <charconv>
#include <cmath>

#include "platform/foundation/Localization.hpp"
#include "settings/WidthEditError.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::localized;

std::string CustomWidthEditor::Mode::id() const {
    if (!edited) return "add";
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, *edited);
    return "edit-" + std::string(buffer, r.ptr);
}

CustomWidthEditor::CustomWidthEditor(AppSettings& settings, Mode mode, std::function<void()> dismiss)
    : settings_(settings), mode_(mode), dismiss_(std::move(dismiss)) {
    if (mode_.edited && std::isfinite(*mode_.edited)) text_ = std::to_string(static_cast<long long>(std::round(*mode_.edited * 100)));
}

std::int64_t CustomWidthEditor::percentValue() const { return parseNumberField(text_).value_or(50); }

void CustomWidthEditor::setPercentValue(std::int64_t percent) { text_ = std::to_string(percent); }

std::optional<std::string> CustomWidthEditor::validationMessage() const {
    const auto number = parseNumberField(text_);
    if (!number) return message(WidthEditError::outOfRange);
    const auto error = settings_.canAddWidth(*number, mode_.edited);
    if (!error) return std::nullopt;
    if (*error == WidthEditError::duplicate) return message(WidthEditError::duplicate);
    return message(WidthEditError::outOfRange);
}

void CustomWidthEditor::commit() {
    const auto number = parseNumberField(text_);
    if (validationMessage() || !number) return;
    const auto error = mode_.edited ? settings_.replaceCustomWidth(*mode_.edited, *number) : settings_.addCustomWidth(*number);
    // A refusal leaves the sheet as it is.
    if (!error && dismiss_) dismiss_();
}

void CustomWidthEditor::cancel() {
    if (dismiss_) dismiss_();
}

forms::Node CustomWidthEditor::body() {
    std::weak_ptr<CustomWidthEditor> weak = weak_from_this();
    auto run = [weak](void (CustomWidthEditor::*f)()) {
        return [weak, f] {
            if (auto self = weak.lock()) (self.get()->*f)();
        };
    };
    const std::string width = localized("Width");
    forms::Binding<std::string> text{[weak] {
                                         auto self = weak.lock();
                                         return self ? self->text_ : std::string();
                                     },
                                     [weak](std::string t) {
                                         if (auto self = weak.lock()) self->text_ = std::move(t);
                                     }};
    forms::Binding<double> percent{[weak] {
                                       auto self = weak.lock();
                                       return self ? static_cast<double>(self->percentValue()) : 50.0;
                                   },
                                   [weak](double v) {
                                       if (auto self = weak.lock(); self && std::isfinite(v)) {
                                           self->setPercentValue(static_cast<std::int64_t>(std::round(v)));
                                       }
                                   }};
    const auto problem = validationMessage();

    auto field = forms::textField(width, std::move(text)).labelled(localized("Width in percent")).submit(run(&CustomWidthEditor::commit));
    field.frame.width = 72;
    field.textAlignment = forms::Alignment::trailing;

    auto inputRow = forms::hstack({std::move(field), forms::text("%"),
                                   forms::stepper(width, std::move(percent), 10, 100, 1).withLabelHidden()},
                                  6);
    auto messageText = forms::text(problem ? *problem : localized("Percent of the screen width, from 10 to 100."))
                           .withStyle(platform::TextStyle::caption)
                           .withInk(problem ? forms::Ink::red() : forms::Ink::secondary());
    auto buttons = forms::hstack({forms::spacer(),
                                  forms::button(localized("Cancel"), run(&CustomWidthEditor::cancel))
                                      .withRole(forms::ButtonRole::cancel)
                                      .shortcutKey(forms::KeyboardShortcut::cancelAction),
                                  forms::button(mode_.isAdd() ? localized("Add") : localized("Save"), run(&CustomWidthEditor::commit))
                                      .shortcutKey(forms::KeyboardShortcut::defaultAction)
                                      .disabledIf(problem.has_value())});
    auto fields = forms::vstack({forms::text(mode_.isAdd() ? localized("Add a custom width") : localized("Edit custom width"))
                                     .withStyle(platform::TextStyle::headline)
                                     .fillWidth(),
                                 std::move(inputRow), std::move(messageText).fillWidth(), std::move(buttons)},
                                12, forms::Alignment::leading)
                      .padded(20);
    fields.frame.width = 360;
    return fields;
}

}  // namespace sliverine
