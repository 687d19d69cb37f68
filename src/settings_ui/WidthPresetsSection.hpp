#pragma once
// The "Preset widths" section of the Layout tab: a tile per available width that selects it for
// the width commands, the user's own widths with their editor, and a sentence on what the
// width-cycling shortcut does. Its state (the open editor and the last refused deletion) lives
// as long as the section is shown. Main queue only.

#include <memory>
#include <optional>
#include <string>

#include "platform/forms/Node.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/CustomWidthEditor.hpp"

namespace sliverine {

class WidthPresetsSection : public std::enable_shared_from_this<WidthPresetsSection> {
public:
    explicit WidthPresetsSection(AppSettings& settings) : settings_(settings) {}

    platform::forms::Node body();

    void togglePreset(double width);
    void deleteCustomWidth(double width);
    void editCustomWidth(double width);
    void addCustomWidth();
    /// The sheet closed.
    void closeEditor();

    /// "Each press of ⌃⌥= makes the focused window the next width up: ¼ → ½ → ¼ …" and the like.
    std::string cycleText() const;

    const std::optional<CustomWidthEditor::Mode>& editor() const { return editor_; }
    const std::optional<std::string>& deleteError() const { return deleteError_; }
    /// The open sheet, null while none shows.
    const std::shared_ptr<CustomWidthEditor>& editorSheet() const { return sheet_; }

private:
    void openEditor(CustomWidthEditor::Mode mode);
    platform::forms::Node customWidthRow(double width);

    AppSettings& settings_;
    std::optional<CustomWidthEditor::Mode> editor_;
    std::shared_ptr<CustomWidthEditor> sheet_;
    std::optional<std::string> deleteError_;
};

}  // namespace sliverine
