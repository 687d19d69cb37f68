// Every kind of control of a form window worked by a person's pointer and keys on the simulated
// desktop: the clicks, drags and keys reach the controls through the window, and every change is
// stored through the control's binding.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/ColorPanel.hpp"
#include "platform/appkit/FormView.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/ConsoleText.hpp"

using namespace platform;

namespace {

// The underlying type matches the key code that key() takes, so the names pass without a cast. The
// codes stand for keys on the keyboard, not characters; text goes through type() instead.
enum Key : std::uint16_t {
    kReturn = 36,
    kTab = 48,
    kSpace = 49,
    kDelete = 51,
    kEscape = 53,
    kKeypadEnter = 76,
    kLeft = 123,
    kRight = 124,
    kDown = 125,
    kUp = 126,
};

// A window holding one control of each kind, bound to plain variables.
class FormControls : public ::testing::Test {
protected:
    // Declared first so that it is built before the host, window and view and destroyed after
    // them.
    sim::World world;
    bool dim = false;
    // Bound to a switch that is disabled, so it must still be false after a click on that switch.
    bool locked = false;
    std::string look = "System";
    std::string layout = "One";
    std::string width = "Half";
    double gap = 2;
    double level = 20;
    Color tint = Color::rgb(1, 0, 0);
    std::string name = "Ada";
    // Filled by the actions of the "Add" menu's items, in the order they are chosen.
    std::vector<std::string> added;
    // The slider reports true when an adjustment begins and false when it ends, so one complete
    // drag leaves the pair true, false.
    std::vector<bool> editing;
    // An alert the form raises while `asking`, with these buttons; each answer is noted.
    bool asking = false;
    // The form's builder copies this list into the alert when it runs, so a change shows only
    // after the next host->update().
    std::vector<forms::AlertButton> askButtons;
    // The alert's buttons only append here. Closing the alert is left to the last closure of its
    // AlertSpec, which clears `asking`.
    std::vector<std::string> answers;
    int copies = 0;

    // The builder captures `this` and reads the variables above, so they must be declared before
    // the host. Bindings write straight into those variables, while plain texts such as "Level 20"
    // are fixed when the builder runs and change only with a rebuild.
    std::shared_ptr<forms::FormHost> host = std::make_shared<forms::FormHost>([this] {
        namespace f = forms;
        // Title and stored value are the same string, so a test can compare the bound variable
        // with the text of the option it clicked.
        auto text = [](std::string t) { return f::Choice<std::string>(t, t); };
        // The range is 0 to 100 in steps of 10, so a knob position of 74 percent stores 70. The
        // tests' arithmetic on the track rests on these numbers.
        auto levelSlider = f::slider(f::Binding<double>::to(level), 0, 100, 10, [this](bool on) { editing.push_back(on); });
        return f::vstack(
                   {f::toggle("Dim", f::Binding<bool>::to(dim)),
                    f::toggle("Locked", f::Binding<bool>::to(locked)).disabledIf(true),
                    f::picker("Look", f::Binding<std::string>::to(look), {text("System"), text("Light"), text("Dark")},
                              f::PickerStyle::segmented),
                    f::picker("Layout", f::Binding<std::string>::to(layout), {text("One"), text("Two"), text("Three")},
                              f::PickerStyle::inlineList),
                    f::picker("Width", f::Binding<std::string>::to(width),
                              {text("Narrow"), f::Choice<std::string>::separator(), text("Half"), text("Wide")}),
                    f::stepper("Gap", f::Binding<double>::to(gap), 0, 10, 2),
                    f::hstack({f::labeledRow("Level", std::move(levelSlider)).maxWidth(300),
                               f::text("Level " + std::to_string(static_cast<int>(level)))}),
                    f::colorWell("Tint", f::Binding<Color>::to(tint)),
                    f::menuButton("Add", {f::button("Alpha", [this] { added.push_back("Alpha"); }),
                                          f::button("Beta", [this] { added.push_back("Beta"); }).disabledIf(true)}),
                    f::textField("Name", f::Binding<std::string>::to(name)),
                    f::text("Notes").withContextMenu({f::button("Copy", [this] { ++copies; }), f::divider(),
                                                      f::button("Clear", [] {}).disabledIf(true)})},
                   6, f::Alignment::leading)
            .padded(16)
            .withAlert(f::AlertSpec{[this] { return asking; }, "Go on?", "The form waits for an answer.", askButtons,
                                    [this] { asking = false; }});
    });
    // The frame leaves a good part of the 1440 by 900 display uncovered, which the tests need for
    // a click outside the window and for the colour panel beside it.
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(100, 60, 480, 560), StyleMask::titled);
    // Takes the host, so it must come after it, and has the window's size, so the whole form has
    // room.
    std::shared_ptr<FormView> view = std::make_shared<FormView>(host, Rect(0, 0, 480, 560));

    // The display comes first, then the window is filled and made key, and the application is
    // activated last. The world runs until idle at the end so that a test's first click or key
    // meets a settled window; some tests press Tab without clicking first.
    FormControls() {
        sim::DisplaySpec d;
        d.frame = Rect(0, 0, 1440, 900);
        world.desktop().addDisplay(d);
        world.runUntilIdle();
        window->setContentView(view);
        window->makeKeyAndOrderFront();
        Application::shared().activate();
        world.runUntilIdle();
    }
    // The open menu and the colour panel are reached through static functions and are not members,
    // so they could outlast the test and take the next one's input. They are closed here, in the
    // destructor's body, while the world still exists.
    ~FormControls() override {
        if (auto menu = Menu::openMenu()) menu->cancel();
        ColorPanel::shared().close();
        window->orderOut();
    }

    // Where a control takes a click on screen: its option, stepper half or knob by name.
    static Point pointIn(const FormView& v, const std::string& control, const std::string& target = {}) {
        // The lookup goes through the given view's own host, which lets the same helper serve the
        // colour panel's form. A failure is recorded with ADD_FAILURE because the ASSERT macros
        // cannot return from a function that yields a Point; the caller then carries on with a
        // default point.
        const auto c = v.host()->control(control);
        if (!c) {
            ADD_FAILURE() << "no control " << control;
            return {};
        }
        // The default empty target matches the place without a name, which is the control as a
        // whole. Named places are such things as "Dark", "+" or "knob". The rectangle is in the
        // view's coordinates and is turned into screen coordinates before its centre is taken.
        for (const auto& t : v.targetsInView(*c)) {
            if (t.name == target) return v.rectOnScreen(t.rect).center();
        }
        ADD_FAILURE() << control << " has no place " << target;
        return {};
    }
    Point at(const std::string& control, const std::string& target = {}) const { return pointIn(*view, control, target); }
    // The slider's track on screen.
    Rect track() const { return view->rectOnScreen(*view->frameInView(*host->control("Level"))); }

    // The input is only posted by the device; running the world until idle delivers it, so that
    // callers can check the result on the next line. Tests that look at a drag half way use
    // world.input() directly.
    void click(Point p) {
        world.input().click(p);
        world.runUntilIdle();
    }
    // Flags carry the modifiers held with the key, as in key(kTab, ModifierFlag::shift).
    void key(std::uint16_t code, std::uint64_t flags = 0) {
        world.input().pressKey(code, flags);
        world.runUntilIdle();
    }
    // Each character is turned into the key and modifiers that type it. The lookup's result is
    // dereferenced unchecked, so the text may hold only characters that a key can type. The world
    // runs once, after the last key.
    void type(std::string_view text) {
        for (const char c : text) world.input().pressKey(sim::console::keyTyping(c)->keyCode, sim::console::keyTyping(c)->flags);
        world.runUntilIdle();
    }
    // The open menu's row showing `title`.
    static std::optional<Rect> row(const std::string& title) {
        // Gives nothing when no menu is open or no row has the title. Callers dereference the
        // result at once, so they must be sure that the menu is open.
        auto menu = Menu::openMenu();
        if (!menu) return std::nullopt;
        // Separators are passed over before titles are compared, so they cannot be mistaken for a
        // choice.
        for (const auto& [item, r] : menu->itemRows()) {
            if (!item->isSeparatorItem() && item->title() == title) return r;
        }
        return std::nullopt;
    }
    // A dash stands for no focus, which lets tests compare a plain string in both cases.
    std::string focused() const { return host->focusedControl() ? host->focusedControl()->accessibilityLabel() : std::string("-"); }
    // Tab until the control has the keyboard.
    void tabTo(const std::string& label) {
        // Does nothing if the control already has the focus, so repeated calls keep it there. The
        // bound of 20 ends the search when the label is not reached. The assertion that follows
        // leaves only this helper, not the calling test.
        for (int i = 0; i < 20 && focused() != label; ++i) key(kTab);
        ASSERT_EQ(focused(), label);
    }
    // Shows the alert with these buttons, as the program's state does.
    void ask(std::vector<forms::AlertButton> buttons) {
        // The buttons must be in place before the update, since the rebuild copies them into the
        // alert; `asking` is read through a closure.
        askButtons = std::move(buttons);
        asking = true;
        host->update();
        world.runUntilIdle();
    }
    // The colour drawn at a point of the screen inside the window.
    Color drawnAt(Point p) const {
        // Renders the window afresh at scale 1, so one point is one pixel. Subtracting the frame's
        // origin turns screen into window coordinates: with an origin of (100, 60), the point
        // (105, 70) reads pixel (5, 10).
        BitmapContext g(window->frame().size, 1, Application::shared().look());
        window->render(g, Rect({0, 0}, window->frame().size));
        const Rect frame = window->globalFrame();
        // The pixel holds red in bits 16 to 23, green in bits 8 to 15 and blue in the lowest
        // eight. The alpha byte is dropped, so the result is an opaque colour.
        const std::uint32_t v = g.pixel(static_cast<int>(p.x - frame.minX()), static_cast<int>(p.y - frame.minY()));
        return Color::rgb(((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0);
    }
    // Gives an empty list when no menu is open. Separators are part of the list and appear as "-".
    static std::vector<std::string> openTitles() {
        auto menu = Menu::openMenu();
        return menu ? menu->itemTitles() : std::vector<std::string>{};
    }
};

// The table names a control, a place on it and a condition that must hold after the click. The
// conditions are closures, so they read the variables after the click and not when the table is
// built.
TEST_F(FormControls, AClickWorksEachControlThroughItsBinding) {
    struct Case {
        const char* control;
        const char* target;
        std::function<bool()> done;
    };
    // The rows share one form and depend on their order. Gap starts at 2 and goes to 4, 6 and back
    // to 4, and the second click on "Dim" undoes the first.
    const std::vector<Case> cases{
        {"Dim", "", [&] { return dim; }},
        {"Dim", "", [&] { return !dim; }},
        {"Look", "Dark", [&] { return look == "Dark"; }},
        {"Look", "Light", [&] { return look == "Light"; }},
        {"Layout", "Three", [&] { return layout == "Three"; }},
        {"Layout", "Two", [&] { return layout == "Two"; }},
        {"Gap", "+", [&] { return gap == 4; }},
        {"Gap", "+", [&] { return gap == 6; }},
        {"Gap", "-", [&] { return gap == 4; }},
        {"Locked", "", [&] { return !locked; }},  // disabled: the click is ignored
    };
    for (const auto& c : cases) {
        // The place is looked up anew for each row, because the click before it may have rebuilt
        // the form.
        click(at(c.control, c.target));
        EXPECT_TRUE(c.done()) << c.control << " " << c.target;
    }
    // Set past the form's back, so the host must be updated before the click. With a step of 2 the
    // next value would be 12, above the bound of 10.
    gap = 10;
    host->update();
    click(at("Gap", "+"));
    EXPECT_EQ(gap, 10) << "the stepper stops at its upper bound";

    // A click on the slider's track moves the knob there, in the slider's steps; the value text
    // follows.
    const Rect t = track();
    // The knob's centre travels from 9 points inside one end of the track to 9 points inside the
    // other, hence the width less 18. A fraction of 0.74 means 74 on the scale of 0 to 100, which
    // snaps to 70.
    click(Point{t.minX() + 9 + (t.width() - 18) * 0.74, t.midY()});
    EXPECT_EQ(level, 70);
    EXPECT_TRUE(host->hasText("Level 70"));
    EXPECT_EQ(editing, (std::vector<bool>{true, false})) << "one short drag";
    // The point is 40 points past the track's right end. Were it clamped to the track, the level
    // would become 100.
    click(Point{t.maxX() + 40, t.midY()});
    EXPECT_EQ(level, 70) << "beside the track nothing moves";
}

// Pointer events are posted one by one here, not through click(), so that the level can be read
// while the button is still down.
TEST_F(FormControls, TheSlidersKnobFollowsTheDragInStepsUntilReleased) {
    const Rect t = track();
    const Point knob = at("Level", "knob");
    world.input().movePointer(knob);
    world.input().mouseDown();
    world.runUntilIdle();
    EXPECT_EQ(level, 20) << "taking the knob moves nothing";
    // The distance the knob's centre can travel, which stands for the full range of 100. Moves
    // below are fractions of it, counted from where the knob was taken at 20.
    const double span = t.width() - 18;
    // A third of the way adds 33 to 20, and 53 snaps to 50. The extra 30 points downwards show
    // that a drag under way follows only the horizontal position.
    world.input().movePointer(Point{knob.x + span * 0.33, knob.y + 30});
    world.runUntilIdle();
    EXPECT_EQ(level, 50) << "mid-drag, snapped to a step; the pointer may leave the row";
    EXPECT_TRUE(host->hasText("Level 50"));
    // Twice the span would give 220, which is held at the upper bound of 100.
    world.input().movePointer(Point{knob.x + span * 2, knob.y});
    world.runUntilIdle();
    EXPECT_EQ(level, 100) << "kept in range";
    // Four below the start is 16, which snaps back to 20. The move and the release are posted
    // together, so the release must come after the move has been taken into account.
    world.input().movePointer(Point{knob.x - span * 0.04, knob.y});
    world.input().mouseUp();
    world.runUntilIdle();
    EXPECT_EQ(level, 20);
    EXPECT_EQ(editing, (std::vector<bool>{true, false}));
    // With the button still down this move would give 70.
    world.input().movePointer(Point{knob.x + span * 0.5, knob.y});
    world.runUntilIdle();
    EXPECT_EQ(level, 20) << "released: the knob stays";
}

// Follows one pop-up through its ways of closing: a click on a row, Return, Escape and a click
// elsewhere. The first two store a choice and the others leave the variable alone.
TEST_F(FormControls, APopUpPickerOpensItsMenuOverTheWindowAndChoosesByClickOrKeys) {
    click(at("Width"));
    ASSERT_TRUE(Menu::openMenu());
    EXPECT_EQ(openTitles(), (std::vector<std::string>{"Narrow", "-", "Half", "Wide"}));
    EXPECT_EQ(Menu::openMenu()->highlightedItem()->title(), "Half");
    EXPECT_EQ(Menu::openMenu()->item("Half")->state(), MenuItem::State::on);
    // The picker's frame is compared with the row of the current choice: the menu is placed so
    // that this row covers the picker, within 2 points.
    const Rect picker = view->rectOnScreen(*view->frameInView(*host->control("Width")));
    EXPECT_LT(std::abs(row("Half")->midY() - picker.midY()), 2) << "the choice shows over the picker";
    click(row("Wide")->center());
    EXPECT_FALSE(Menu::openMenu());
    EXPECT_EQ(width, "Wide");

    // The keys: the arrows move over the divider, Return chooses.
    click(at("Width"));
    // The menu opens at "Wide", chosen just before. The first Up goes to "Half" and the second
    // skips the divider to "Narrow".
    key(kUp);
    key(kUp);
    EXPECT_EQ(Menu::openMenu()->highlightedItem()->title(), "Narrow");
    // Up on the first row must stay there. If it wrapped round to "Wide", the Down that follows
    // could not end on "Half".
    key(kUp);
    key(kDown);
    EXPECT_EQ(Menu::openMenu()->highlightedItem()->title(), "Half");
    key(kReturn);
    EXPECT_FALSE(Menu::openMenu());
    EXPECT_EQ(width, "Half");

    // Escape, or a click outside the menu, closes it and changes nothing.
    click(at("Width"));
    // Moves the highlight to "Wide" first, so that Escape has something to discard: highlighting
    // alone stores nothing.
    key(kDown);
    key(kEscape);
    EXPECT_FALSE(Menu::openMenu());
    click(at("Width"));
    // Inside the display of 1440 by 900 but well to the right of the window, which spans 100 to
    // 580.
    click(Point{1300, 800});
    EXPECT_FALSE(Menu::openMenu());
    EXPECT_EQ(width, "Half");
    click(at("Dim"));
    EXPECT_TRUE(dim) << "the window takes clicks again";
}

TEST_F(FormControls, AMenuButtonOpensItsItemsBelowItAndADisabledItemIgnoresClicks) {
    click(at("Add"));
    ASSERT_TRUE(Menu::openMenu());
    EXPECT_EQ(openTitles(), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_FALSE(Menu::openMenu()->item("Beta")->isEnabled());
    const Rect button = view->rectOnScreen(*view->frameInView(*host->control("Add")));
    // Screen y grows downwards, so a menu below the button has its top edge at or past the
    // button's bottom edge.
    EXPECT_GE(Menu::openMenu()->frameOnScreen().minY(), button.maxY());
    // The disabled row must also leave the menu open, because the next click looks up "Alpha" in
    // that same menu.
    click(row("Beta")->center());
    EXPECT_TRUE(added.empty());
    click(row("Alpha")->center());
    EXPECT_EQ(added, (std::vector<std::string>{"Alpha"}));
    EXPECT_FALSE(Menu::openMenu());
}

// The panel is driven by the same pointer and keys as the form, and its choices come back into
// `tint` through the well's binding.
TEST_F(FormControls, AColourWellOpensTheColourPanelWhoseSwatchesAndHexFieldSetTheColour) {
    click(at("Tint"));
    auto& panel = ColorPanel::shared();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.window()->title(), "Colors");
    EXPECT_EQ(panel.color(), Color::rgb(1, 0, 0));
    EXPECT_FALSE(panel.window()->frame().intersects(window->frame())) << "beside the window, not over the well";
    // The panel's content is a form view too, so pointIn finds its swatches and field by label as
    // it does in the main window. A failed cast gives null and ends the test here.
    auto panelView = std::dynamic_pointer_cast<FormView>(panel.window()->contentView());
    ASSERT_TRUE(panelView);

    click(pointIn(*panelView, "Blue"));
    // The expected colour is read from the panel's own list, whose entry at index 6 must be the
    // one labelled "Blue".
    EXPECT_EQ(tint, ColorPanel::swatches()[6].second);
    EXPECT_TRUE(panel.isVisible()) << "the panel stays for another choice";

    // A colour typed into the field: a bad one beeps and changes nothing.
    click(pointIn(*panelView, "Hex"));
    // Seven presses, as many as "#336699" has characters, clear the field before a new value is
    // typed.
    for (int i = 0; i < 7; ++i) key(kDelete);
    // The application object is shared, so only the increase over this count says anything about
    // the test.
    const int beeps = Application::shared().beepCount();
    // One digit short of six, so Return refuses it. The text stays in the field, which is why
    // typing a single "9" afterwards completes "#336699".
    type("#33669");
    key(kReturn);
    EXPECT_EQ(Application::shared().beepCount(), beeps + 1);
    EXPECT_EQ(tint, ColorPanel::swatches()[6].second);
    type("9");
    key(kReturn);
    // The typed value has no alpha part; the colour comes out opaque, hence the trailing "ff".
    EXPECT_EQ(tint.hex(), "#336699ff");
    key(kEscape);  // the field gives up the keyboard
    // With the field out of the way, this Escape reaches the panel and closes it.
    key(kEscape);
    EXPECT_FALSE(panel.isVisible());
}

// Walks the focus forwards and backwards through the form, relying on the order in which the
// builder lists the controls.
TEST_F(FormControls, TabMovesOverTheEnabledControlsAndSpaceWorksTheFocusedOne) {
    // Nothing has the focus at first, so Tab takes the first control.
    key(kTab);
    EXPECT_EQ(focused(), "Dim");
    key(kSpace);
    EXPECT_TRUE(dim);
    key(kTab);
    EXPECT_EQ(focused(), "Look") << "the disabled switch is passed over";
    // Back over the disabled switch to "Dim", where Space turns it off again.
    key(kTab, ModifierFlag::shift);
    key(kSpace);
    EXPECT_FALSE(dim);
    key(kTab, ModifierFlag::shift);
    EXPECT_EQ(focused(), "Name") << "backwards from the first: the last";
    // Arriving by Tab selects the whole text, so the space typed next replaces "Ada" instead of
    // adding to it.
    EXPECT_EQ(host->selectedText(), "Ada");
    type(" ");
    EXPECT_EQ(name, " ") << "Space in a text field is typed";
    EXPECT_FALSE(dim);
    // Four steps from the last control: round to "Dim", then "Look", "Layout" and "Width". The
    // inline list counts as one stop, not one for each option.
    key(kTab);
    key(kTab);
    key(kTab);
    key(kTab);
    EXPECT_EQ(focused(), "Width");
    key(kSpace);
    ASSERT_TRUE(Menu::openMenu()) << "Space opens the pop-up";
    // The menu opens at "Half", so one Down reaches "Wide".
    key(kDown);
    key(kReturn);
    EXPECT_EQ(width, "Wide");
    // Return has already closed the menu, so Escape goes to the form and takes the focus away.
    key(kEscape);
    EXPECT_EQ(focused(), "-");
}

TEST_F(FormControls, TheArrowsWorkTheFocusedSliderStepperAndPickers) {
    struct Case {
        const char* control;
        std::uint16_t arrow;
        std::function<bool()> done;
    };
    // The rows run in order on one form, so each starts from the value the last one left. Level,
    // for instance, goes from 20 to 30, 40 and back to 30. For "Name", the whole text is selected
    // on arrival, and Left collapses the selection to its start.
    const std::vector<Case> cases{
        {"Look", kRight, [&] { return look == "Light"; }},
        {"Look", kRight, [&] { return look == "Dark"; }},
        {"Look", kRight, [&] { return look == "Dark"; }},  // the last option stays
        {"Look", kLeft, [&] { return look == "Light"; }},
        {"Layout", kDown, [&] { return layout == "Two"; }},
        {"Layout", kUp, [&] { return layout == "One"; }},
        {"Layout", kUp, [&] { return layout == "One"; }},
        {"Width", kDown, [&] { return width == "Half" && !Menu::openMenu(); }},  // a pop-up's arrows are its menu's
        {"Gap", kUp, [&] { return gap == 4; }},
        {"Gap", kRight, [&] { return gap == 6; }},
        {"Gap", kDown, [&] { return gap == 4; }},
        {"Level", kRight, [&] { return level == 30; }},
        {"Level", kUp, [&] { return level == 40; }},
        {"Level", kLeft, [&] { return level == 30; }},
        {"Name", kLeft, [&] { return name == "Ada" && host->selection() == forms::TextSelection{0, 0}; }},
    };
    for (const auto& c : cases) {
        // For rows on the same control this presses no key, so only the arrow acts between two
        // checks.
        tabTo(c.control);
        key(c.arrow);
        EXPECT_TRUE(c.done()) << c.control << " after key " << c.arrow;
    }
    EXPECT_EQ(editing, (std::vector<bool>{true, false, true, false, true, false})) << "each step of the slider is one short drag";
    EXPECT_TRUE(host->hasText("Level 30"));
}

// Raises the same two-button alert once for each way of answering it, and checks before each
// answer that the form below is out of reach.
TEST_F(FormControls, AnAlertShowsOverTheFormAndTakesItsClicksAndKeys) {
    const forms::AlertButton go{"Go", forms::ButtonRole::normal, [&] { answers.emplace_back("Go"); }};
    const forms::AlertButton stop{"Stop", forms::ButtonRole::cancel, [&] { answers.emplace_back("Stop"); }};
    struct Case {
        const char* how;
        std::function<void()> answer;
        const char* answered;
    };
    // Return and Enter go to the button with the normal role and Escape to the one with the cancel
    // role. A single Tab lands on "Stop", although "Go" is first in the list.
    const std::vector<Case> cases{
        {"a click on the default button", [&] { click(at("Go")); }, "Go"},
        {"a click on the cancel button", [&] { click(at("Stop")); }, "Stop"},
        {"Return", [&] { key(kReturn); }, "Go"},
        {"the keypad's Enter", [&] { key(kKeypadEnter); }, "Go"},
        {"Escape", [&] { key(kEscape); }, "Stop"},
        {"Tab to a button and Space", [&] { key(kTab); key(kSpace); }, "Stop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Emptied for each round, so the check below also catches an answer given twice.
        answers.clear();
        ask({go, stop});
        ASSERT_TRUE(host->alert());
        EXPECT_EQ(host->sheets(), std::vector<std::string>{"alert"});
        // Drawn over the window: the default button in the accent colour, where it takes clicks.
        const auto goFrame = host->control("Go") ? view->frameInView(*host->control("Go")) : std::nullopt;
        // The frame is dereferenced below, so the test must stop here if the button is not laid
        // out inside the view.
        ASSERT_TRUE(goFrame && view->bounds().contains(goFrame->center()));
        const Rect goButton = view->rectOnScreen(*goFrame);
        // Sampled 5 points in from the left edge to meet the button's fill and not its title. In a
        // grey button red and blue would be equal, so the margin of 0.3 tells the accent colour
        // from it.
        const Color drawn = drawnAt({goButton.minX() + 5, goButton.midY()});
        EXPECT_GT(drawn.blue, drawn.red + 0.3) << drawn.hex();
        // Modal: the form below takes no click.
        click(at("Dim"));
        EXPECT_FALSE(dim) << "a click on the form under the alert";
        c.answer();
        EXPECT_EQ(answers, std::vector<std::string>{c.answered});
        // The button's action only notes the answer. The alert goes because the spec's closure
        // clears `asking` and the form is rebuilt.
        EXPECT_FALSE(host->alert());
        EXPECT_TRUE(host->sheets().empty());
    }
    click(at("Dim"));
    EXPECT_TRUE(dim) << "the form takes clicks again";

    // An alert with only an "OK" (no cancel role) closes on Escape too.
    answers.clear();
    // Without a cancel button Escape falls to the only button there is, and its action runs as if
    // it had been clicked.
    ask({{"OK", forms::ButtonRole::normal, [&] { answers.emplace_back("OK"); }}});
    key(kEscape);
    EXPECT_EQ(answers, std::vector<std::string>{"OK"});
    EXPECT_FALSE(host->alert());
}

TEST_F(FormControls, ASecondaryClickOrAControlClickOpensAContextMenuAtThePointer) {
    const auto notes = host->control("Notes");
    ASSERT_TRUE(notes);
    const Point p = view->rectOnScreen(*view->frameInView(*notes)).center();
    // Both gestures must give the same menu, so one body checks them; only the input differs.
    for (const bool controlClick : {false, true}) {
        SCOPED_TRACE(controlClick ? "Control-click" : "secondary click");
        if (controlClick) {
            // The modifier is held around the whole click and released before the menu is used, so
            // the clicks on its rows are plain ones.
            world.input().holdModifiers(ModifierFlag::control);
            click(p);
            world.input().releaseModifiers(ModifierFlag::control);
            world.runUntilIdle();
        } else {
            world.input().secondaryClick(p);
            world.runUntilIdle();
        }
        ASSERT_TRUE(Menu::openMenu());
        EXPECT_EQ(openTitles(), (std::vector<std::string>{"Copy", "-", "Clear"}));
        EXPECT_FALSE(Menu::openMenu()->item("Clear")->isEnabled());
        const Rect menu = Menu::openMenu()->frameOnScreen();
        // The menu's top left corner lies at the pointer, within a point for rounding.
        EXPECT_NEAR(menu.minX(), p.x, 1);
        EXPECT_NEAR(menu.minY(), p.y, 1) << "the menu opens at the pointer";
        // The menu must survive this click, since "Copy" is looked up in it next.
        click(row("Clear")->center());
        EXPECT_TRUE(Menu::openMenu()) << "a disabled item takes no click";
        click(row("Copy")->center());
        EXPECT_FALSE(Menu::openMenu());
    }
    // One for each gesture; the clicks on the disabled item add nothing.
    EXPECT_EQ(copies, 2);

    // Where no context menu is, a secondary click opens nothing, and a Control-click is a click.
    world.input().secondaryClick(at("Dim"));
    world.runUntilIdle();
    EXPECT_FALSE(Menu::openMenu());
    EXPECT_FALSE(dim);
    // "Dim" has no context menu, so the modifier makes no difference and the switch turns on.
    world.input().holdModifiers(ModifierFlag::control);
    click(at("Dim"));
    world.input().releaseModifiers(ModifierFlag::control);
    EXPECT_TRUE(dim);
}

}  // namespace
