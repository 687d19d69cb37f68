#pragma once
// Hosts a declarative view: rebuilds its tree from the current state, runs the life-cycle hooks
// (appear, disappear, change, timers, streams), presents sheets and alerts, and lets tests and the
// world find a control by its title or accessibility label, read its state and operate it the way
// a person would (a disabled control does not react). It also lays the tree out and draws it.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/FormLayout.hpp"
#include "platform/forms/Node.hpp"

namespace platform::forms {

class FormHost;

/// One entry of the pop-up menu that a menu-style picker or a menu button opens.
struct MenuEntry {
    std::string title;
    bool divider = false;
    bool enabled = true;
    /// The picker's current choice.
    bool checked = false;
};

/// A control found in a host. It is looked up again on every call, so it stays usable across
/// rebuilds; calls on a control that is gone do nothing and report false or nothing.
class Control {
public:
    bool exists() const;
    Kind kind() const;
    std::string title() const;
    /// The accessibility label: the explicit one, else the title, else the label of the row
    /// that holds the control.
    std::string accessibilityLabel() const;
    std::string accessibilityValue() const;
    bool isSelected() const;
    bool isEnabled() const;
    std::string help() const;
    std::string symbol() const;

    // buttons
    bool press();
    // toggles
    std::optional<bool> isOn() const;
    bool setOn(bool on);
    bool toggle();
    // pickers (and tab views)
    std::vector<std::string> options() const;
    std::optional<std::string> selection() const;
    bool select(const std::string& optionTitle);
    PickerStyle pickerStyle() const;
    // sliders and steppers
    std::optional<double> value() const;
    double lowerBound() const;
    double upperBound() const;
    double step() const;
    /// Moves a slider to a value as one short drag (snapped to the step, kept in range).
    bool setValue(double v);
    bool beginDrag();
    bool dragTo(double v);
    bool endDrag();
    bool increment();
    bool decrement();
    // text fields
    std::optional<std::string> text() const;
    std::string placeholder() const;
    bool type(const std::string& text);
    bool submit();
    // colour wells
    std::optional<Color> color() const;
    bool pickColor(const Color& c);
    // menu buttons and context menus
    std::vector<std::string> menuItems() const;
    bool chooseMenuItem(const std::string& title);
    std::vector<std::string> contextMenuItems() const;
    bool chooseContextMenuItem(const std::string& title);
    /// The entries of the control's context menu, dividers included.
    std::vector<MenuEntry> contextMenuEntries() const;
    /// Chooses the entry at an index of `contextMenuEntries()` through the item's action; false
    /// for a divider or a disabled item.
    bool chooseContextMenuEntry(std::size_t index);
    /// The entries of the pop-up menu a click on a menu-style picker or a menu button opens: the
    /// picker's choices (its selection checked) or the button's items, dividers included.
    std::vector<MenuEntry> menuEntries() const;
    /// Chooses the entry at an index of `menuEntries()`, through the picker's binding or the
    /// item's action; false for a divider or a disabled item.
    bool chooseMenuEntry(std::size_t index);
    /// The control's value as a person reads it: "on" or "off", the selected choice, the
    /// number, the text, the colour ("#rrggbb"); empty for buttons.
    std::string valueText() const;

private:
    friend class FormHost;
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

/// The selected part of an edited text as byte offsets, `start` ≤ `end`; a caret when equal.
struct TextSelection {
    std::size_t start = 0;
    std::size_t end = 0;
    bool isCaret() const { return start == end; }
    friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

/// A click that asks the window for more than the view draws: the pop-up menu of a menu-style
/// picker or a menu button, the colour panel for a colour well, or the context menu of a view
/// that has one. `frame` is the control's own part where the view is laid out.
struct PopUpRequest {
    Control control;
    Rect frame;
    /// A secondary click asks for the control's context menu, at `point` where the view is laid
    /// out.
    bool contextMenu = false;
    Point point{};
};

/// An arrow key.
enum class Arrow { left, right, up, down };

/// A place where a shown control takes a click, where the view is laid out: a picker's or a tab
/// view's option (named by its title), a stepper's halves ("+", "-"), a slider's knob ("knob"),
/// or the control's own part (unnamed).
struct ControlTarget {
    std::string name;
    Rect rect;
};

struct AlertView {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

class FormHost {
public:
    explicit FormHost(std::function<Node()> body, SystemLook look = {});
    ~FormHost();
    FormHost(const FormHost&) = delete;
    FormHost& operator=(const FormHost&) = delete;

    /// Shows the view (its hooks start running) or hides it (every shown view disappears).
    void setVisible(bool visible);
    bool isVisible() const;
    /// Rebuilds the tree now and runs the hooks that the rebuild calls for.
    void update();
    /// Rebuilds on the main queue soon; several requests make one rebuild.
    void setNeedsUpdate();
    /// Called after every rebuild (the window redraws).
    void setOnUpdate(std::function<void()> f);

    const Node& root() const;

    // ---- finding -----------------------------------------------------------------------------
    /// The first shown control whose title or accessibility label is `name` (the `occurrence`-th
    /// when several match).
    std::optional<Control> control(const std::string& name, int occurrence = 0) const;
    /// Shown controls of a kind, in tree order.
    std::vector<Control> controls(std::optional<Kind> kind = std::nullopt) const;
    /// The innermost shown control drawn at a point of the view laid out in `bounds` (a person's
    /// click), or none.
    std::optional<Control> controlAt(Point point, const Rect& bounds) const;
    /// Where a shown control is drawn when the view is laid out in `bounds` (in a sheet's frame
    /// for a control of a sheet); none when it is not drawn.
    std::optional<Rect> frameOf(const Control& control, const Rect& bounds) const;
    /// The controls that take clicks now: those of the frontmost sheet, else of the view.
    std::vector<Control> frontControls() const;
    /// Where a shown control takes clicks when the view is laid out in `bounds`; empty when it
    /// is not drawn.
    std::vector<ControlTarget> targetsOf(const Control& control, const Rect& bounds) const;
    /// Every shown text (texts, labels, headers and footers), in tree order.
    std::vector<std::string> texts() const;
    bool hasText(const std::string& t) const;
    /// Titles of the tabs of the first shown tab view, and the selected one.
    std::vector<std::string> tabs() const;
    std::optional<std::string> selectedTab() const;
    bool selectTab(const std::string& title);
    /// The parts of the view laid out in `bounds` that stay in view while the rest of it scrolls
    /// (a tab view's tab bar, a row pinned to the bottom; see `forms::fixedBands`).
    FixedBands fixedBands(const Rect& bounds) const;
    /// Identities of the sheets shown, outermost first. A presented alert shows as the frontmost
    /// sheet, named "alert".
    std::vector<std::string> sheets() const;

    // ---- alerts and keys ---------------------------------------------------------------------
    /// The alert presented by a shown view, if any. It is drawn over the view as the frontmost
    /// sheet: its title, its message and its buttons (the first one the default, Return; the
    /// one of cancel role answers Escape, as does the only button of a one-button alert). While
    /// it shows, only its buttons take clicks and keys; any button dismisses it.
    std::optional<AlertView> alert() const;
    /// Where the alert is drawn over a view laid out in `bounds`; none while none shows.
    std::optional<Rect> alertFrame(const Rect& bounds) const;
    bool pressAlertButton(const std::string& title);
    /// Return: the default button of the frontmost sheet or alert, else of the view.
    bool pressReturn();
    /// Escape: the button of cancel role of the frontmost alert or sheet (never found by its
    /// title), else the only button of an alert, else the sheet's own dismissal.
    bool pressEscape();

    // ---- the keyboard in text fields -----------------------------------------------------------
    /// The longest text, in bytes, that typing or pasting leaves in a field.
    static constexpr std::size_t kLongestFieldText = 4096;

    /// A person's click (the press) at a point of the view laid out in `bounds`. While a sheet
    /// shows, only the frontmost sheet takes clicks; a disabled control takes none. An enabled
    /// text field under the point takes the keyboard with the caret at the end of its text; a
    /// tab of a tab view or an option of a segmented or inline-list picker is selected; a button
    /// is pressed; a switch flips; a stepper steps up in its upper half and down in its lower
    /// half; a slider's knob is taken, or the knob jumps to a point of its track, and follows
    /// `drag` until `release`; a menu-style picker, a menu button or a colour well asks the
    /// pop-up handler for its menu or the colour panel. A click on a stepper leaves the edited field
    /// the keyboard (its caret at the end of its text); a click anywhere else ends editing. True
    /// when the click did one of these. Every change goes through the control's binding.
    bool click(Point point, const Rect& bounds);
    /// The pointer moves with the button held: a taken slider's knob follows it, in the
    /// slider's steps. False when no slider is taken.
    bool drag(Point point, const Rect& bounds);
    /// The button comes up: a taken slider's drag ends there. False when no slider is taken.
    bool release(Point point, const Rect& bounds);
    /// A secondary click (or a Control-click) at a point of the view laid out in `bounds`: the
    /// innermost shown view under the point that has a context menu, and is enabled, asks the
    /// pop-up handler for it. While a sheet shows, only the frontmost sheet takes it. True when
    /// a menu was asked for.
    bool secondaryClick(Point point, const Rect& bounds);
    /// Receives the clicks that need a pop-up menu or the colour panel (see `click`).
    void setPopUpHandler(std::function<void(const PopUpRequest&)> handler);
    /// The text field that has the keyboard, none when none has. A field that goes away, is
    /// disabled, or is covered by a sheet gives the keyboard up.
    std::optional<Control> focusedField() const;
    /// Gives an enabled text field the keyboard, its whole text selected.
    bool focus(const Control& field);
    /// The field that has the keyboard gives it up.
    void endEditing();
    /// The selection in the focused field's text; none when no field has the keyboard.
    std::optional<TextSelection> selection() const;
    std::string selectedText() const;
    /// Replaces the selection with typed or pasted text, as one line (see `singleLineText`),
    /// and leaves the caret after it; stores through the field's binding. False, changing
    /// nothing, when no field has the keyboard, the text is not UTF-8, or the field's text would
    /// grow beyond `kLongestFieldText`.
    bool insertText(std::string_view text);
    /// Deletes the selection, or the character before the caret; false when there is nothing.
    bool deleteBackward();
    /// Moves the caret one character left (negative) or right, collapsing a selection to its
    /// side; false when no field has the keyboard.
    bool moveCaret(int direction);
    bool selectAll();
    /// Tab: the next (or previous) enabled text field of the frontmost sheet, or of the view,
    /// takes the keyboard with its whole text selected; false when there is none.
    bool focusNextField(bool backwards = false);
    /// Return in the focused field: its submission, when it has one.
    bool submitField();
    /// The control that has the keyboard: the edited text field, or another control reached by
    /// Tab; none when none has.
    std::optional<Control> focusedControl() const;
    /// Tab: the next (or previous) enabled control of the frontmost sheet, or of the view (its tab
    /// bar first), takes the keyboard (a text field with its whole text selected; the tab bar
    /// with its ring on the selected tab); false when there is none.
    bool focusNextControl(bool backwards = false);
    /// Space on the control that has the keyboard (not a text field): a switch flips, a button
    /// is pressed, a pop-up picker, a menu button or a colour well opens, the tab under the tab
    /// bar's ring is selected; false otherwise.
    bool pressSpace(const Rect& bounds);
    /// An arrow on the control that has the keyboard (not a text field): a slider moves by its
    /// step (a twentieth of its range without one) and a stepper steps, up or right raising
    /// them; a segmented or inline-list picker chooses the option before (left, up) or after
    /// (right, down) its choice; on the tab bar the ring moves to the tab beside. False when
    /// nothing changed.
    bool pressArrow(Arrow arrow);
    /// The tab of the tab bar under the keyboard's ring while the tab bar has the keyboard.
    std::optional<std::string> focusedTab() const;
    /// Ctrl-Tab (Ctrl-Shift-Tab): the tab after (before) the selected one is selected, round
    /// the end; false while a sheet or an alert shows or there is no tab view.
    bool selectNextTab(bool backwards = false);

    // ---- drawing -----------------------------------------------------------------------------
    const SystemLook& look() const;
    void setLook(SystemLook look);
    /// The size the view takes at a width (its height follows its content).
    Size fittingSize(double width) const;
    void draw(GraphicsContext& g, const Rect& bounds) const;
    /// Lays the view out at `size` (height 0: the fitting height) and writes it as a PNG image.
    bool renderPng(const std::filesystem::path& path, Size size, double scale = 1) const;

    struct Impl;

private:
    /// A control looked up by its path in the tree.
    Control controlWithPath(const std::string& path) const;

    std::shared_ptr<Impl> impl_;
};

}  // namespace platform::forms
