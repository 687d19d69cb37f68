/*
 * Shows the available widths as a grid of tiles, the custom ones again as rows with edit and
 * delete buttons, and manages the sheet that edits them. Clicks change the settings, and body()
 * reads tiles, rows and the cycling sentence from there. The open editor is described by two
 * members, its mode and its sheet object, which openEditor() sets and closeEditor() clears
 * together. The sheet's closures read both at the time they are called, so they follow the state
 * after the body was built.
 */
#include "settings_ui/WidthPresetsSection.hpp"

#include <algorithm>

#include "platform/foundation/Localization.hpp"
#include "platform/foundation/LocalizedFormat.hpp"
#include "settings/WidthEditError.hpp"
#include "settings_ui/SharedControls.hpp"
#include "settings_ui/ValueTexts.hpp"
#include "settings_ui/WidthTile.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::localized;

void WidthPresetsSection::togglePreset(double width) {
    // A message about an earlier refused deletion no longer fits once the selection is being
    // changed.
    deleteError_.reset();
    settings_.togglePresetWidth(width);
}

void WidthPresetsSection::deleteCustomWidth(double width) {
    const auto error = settings_.removeCustomWidth(width);
    // Just the refusal to delete the last preset leaves a message. With another result an older
    // message is cleared.
    if (error == WidthEditError::lastPreset) deleteError_ = message(WidthEditError::lastPreset);
    else deleteError_.reset();
}

void WidthPresetsSection::editCustomWidth(double width) { openEditor(CustomWidthEditor::Mode::edit(width)); }

void WidthPresetsSection::addCustomWidth() {
    deleteError_.reset();
    openEditor(CustomWidthEditor::Mode::add());
}

void WidthPresetsSection::openEditor(CustomWidthEditor::Mode mode) {
    // Asking for the mode that is already open keeps the present sheet and whatever was entered in
    // it. A different mode replaces the sheet with a new one.
    if (editor_ == mode) return;
    editor_ = mode;
    // The section owns the sheet and the sheet owns this callback, so a strong pointer here would
    // form a cycle and keep both alive.
    std::weak_ptr<WidthPresetsSection> weak = weak_from_this();
    // Every sheet starts from its own field.
    sheet_ = std::make_shared<CustomWidthEditor>(settings_, mode, [weak] {
        if (auto self = weak.lock()) self->closeEditor();
    });
}

// Reached from the editor's own callback and from the sheet's dismissal. A second call finds both
// members empty and changes nothing.
void WidthPresetsSection::closeEditor() {
    editor_.reset();
    sheet_.reset();
}

std::string WidthPresetsSection::cycleText() const {
    // Sorting works on a copy, so the stored order stays as it is. The lowest width is repeated at
    // the end to show the wrap-around: 0.5 and 0.25 become “¼ → ½ → ¼”.
    std::vector<double> presets = settings_.widthPresets;
    std::sort(presets.begin(), presets.end());
    std::string joined;
    for (double w : presets) joined += shortWidthLabel(w) + " → ";
    // front() on an empty vector is undefined, so an empty list adds nothing.
    joined += presets.empty() ? std::string() : shortWidthLabel(presets.front());

    const Bindings& bindings = settings_.bindings;
    // An action can have several combinations; the sentence names the first. A missing entry and
    // an empty list both count as no shortcut.
    auto first = [&bindings](Action action) -> std::optional<KeyCombo> {
        auto it = bindings.find(action);
        if (it == bindings.end() || it->second.empty()) return std::nullopt;
        return it->second.front();
    };
    const auto forward = first(Action::cycleWidth);
    // Without a forward shortcut the sentence names the command instead, and a backward shortcut
    // is not mentioned even if one is set.
    if (!forward) return platform::localizedFormat("The “Cycle preset widths” shortcut makes the focused window the next width up: %@ …", joined);
    std::string text = platform::localizedFormat("Each press of %@ makes the focused window the next width up: %@ …", forward->displayText(), joined);
    if (const auto back = first(Action::cycleWidthBack)) text += " " + platform::localizedFormat("%@ goes back down.", back->displayText());
    return text;
}

forms::Node WidthPresetsSection::customWidthRow(double width) {
    std::weak_ptr<WidthPresetsSection> weak = weak_from_this();
    return forms::hstack({forms::text(platform::localizedFormat("Custom width %@", percentValueText(width))), forms::spacer(),
                          forms::button(localized("Edit…"),
                                        [weak, width] {
                                            if (auto self = weak.lock()) self->editCustomWidth(width);
                                        })
                              .small(),
                          forms::button(localized("Delete"),
                                        [weak, width] {
                                            if (auto self = weak.lock()) self->deleteCustomWidth(width);
                                        })
                              .small()
                              .withRole(forms::ButtonRole::destructive)});
}

forms::Node WidthPresetsSection::body() {
    std::weak_ptr<WidthPresetsSection> weak = weak_from_this();
    // Binds one of the width methods to a width as a click handler, holding the section weakly
    // because the nodes may outlive it.
    auto act = [weak](void (WidthPresetsSection::*f)(double), double width) {
        return [weak, f, width] {
            if (auto self = weak.lock()) (self.get()->*f)(width);
        };
    };

    std::vector<forms::Node> tiles;
    for (double width : settings_.availableWidths()) {
        // The width serves as the identity in the handlers: they carry the value itself rather
        // than a position in the list. The menu starts empty and is filled for custom widths
        // alone.
        WidthTile tile{width, settings_.isPresetWidth(width), settings_.isCustomWidth(width), act(&WidthPresetsSection::togglePreset, width), {}};
        if (tile.isCustom) {
            tile.menu.push_back(forms::button(localized("Edit…"), act(&WidthPresetsSection::editCustomWidth, width)));
            tile.menu.push_back(
                forms::button(localized("Delete"), act(&WidthPresetsSection::deleteCustomWidth, width)).withRole(forms::ButtonRole::destructive));
        }
        tiles.push_back(tile.view());
    }
    auto grid = forms::grid(72, 8, 8, std::move(tiles)).padded(forms::EdgeInsets::vertical(4));

    std::vector<forms::Node> rows;
    rows.push_back(std::move(grid));
    for (double width : settings_.customWidths.get()) rows.push_back(customWidthRow(width));
    rows.push_back(forms::hstack({forms::button(localized("Add Custom Width…"),
                                                [weak] {
                                                    if (auto self = weak.lock()) self->addCustomWidth();
                                                }),
                                  forms::spacer()}));
    if (deleteError_) rows.push_back(forms::text(*deleteError_).withStyle(platform::TextStyle::caption).withInk(forms::Ink::red()));
    rows.push_back(forms::text(cycleText()));

    forms::SheetSpec sheet;
    // The identifier tells the form which sheet is up, and no value means none. It comes from the
    // mode, so going from adding to editing can be told apart from an unchanged sheet.
    sheet.presented = [weak]() -> std::optional<std::string> {
        auto self = weak.lock();
        if (!self || !self->editor_) return std::nullopt;
        return self->editor_->id();
    };
    // The form may ask for content after the editor has closed, and then gets an empty node
    // instead of a null sheet being followed.
    sheet.content = [weak]() {
        auto self = weak.lock();
        return self && self->sheet_ ? self->sheet_->body() : forms::none();
    };
    // Without this the mode would survive the dismissal: presented would still report a sheet, and
    // openEditor() would return early when the same mode was asked for again.
    sheet.onDismiss = [weak] {
        if (auto self = weak.lock()) self->closeEditor();
    };

    return forms::section(std::move(rows))
        .withHeader(localized("Preset widths"))
        .withFooter(calloutText(localized("Custom widths can be any whole percentage from 10 to 100. At least one width stays selected. "
                                          "Dragging a window's edge still sets any width you like, and it sticks. Carousel mode "
                                          "doesn't use these: its focused window has its own width.")))
        .withSheet(std::move(sheet));
}

}  // namespace sliverine
