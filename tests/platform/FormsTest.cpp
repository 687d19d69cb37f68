/*
 * Checks forms without a desktop window or pointer: a FormHost builds a tree of nodes from plain
 * state, and the tests find controls by name, operate them and read the state back. FormSample
 * holds that state for a settings form; bindings write into it, hooks append to its lists, and the
 * host rebuilds the tree from it after an operation. FormsTest shows the host before each test,
 * because hooks, timers and subscriptions run only while it is visible. The later tests build
 * small hosts of their own for streams, layout and hit testing, and read positions from recorded
 * drawing operations.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/ScratchFolder.hpp"
#include "platform/forms/FormHost.hpp"
#include "platform/forms/FormLayout.hpp"
#include "platform/forms/Streams.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/graphics/RecordingContext.hpp"
#include "platform/sim/World.hpp"

using namespace platform;
using namespace platform::forms;

namespace {
// Identifies the page shown. The tab view stores one of these through its binding, and controls
// can be found only on the page it names.
enum class Tab { general, layout };
// The picker's values. The rules section watches the number behind the value, so the change hook
// tells reserved, floating and reveal apart as 0, 1 and 2.
enum class Placement { reserved, floating, reveal };

// A small settings window: two tabs, grouped sections, controls bound to plain state, a sheet
// and an alert, hooks that count what happened.
struct FormSample {
    Tab tab = Tab::general;
    bool enabled = true;
    bool animations = true;
    double speed = 1.0;
    Placement placement = Placement::reserved;
    // Driven by a stepper from 0 to 400 in steps of 1, whose title stays "0 pt" whatever the
    // value.
    double edge = 0;
    std::string bundleID;
    Color color = Color::rgb(0, 0, 1);
    // Says both whether the sheet is up and what it is for: empty means no sheet, "add" a new
    // width, and "edit-50" a change to the 50% tile.
    std::optional<std::string> editor;
    std::string editorText;
    // Raises the alert on "Remove rule" while true. The button sets it and the alert's closing
    // closure clears it.
    bool confirm = false;
    // One list for hooks and actions alike, so that tests can check their order as well as whether
    // they ran.
    std::vector<std::string> events;
    // Holds true for the start and false for the end of each adjustment of the speed slider.
    std::vector<bool> editing;
    int ticks = 0;
    // The host's callback while it is subscribed, and empty otherwise, which lets a test see both
    // the start and the end of the subscription.
    std::function<void()> notify;
    std::vector<std::string> added;

    // Runs afresh for each rebuild and reads the state as it is then. That is how the hint under
    // the picker comes and goes with `enabled`, how the speed row is disabled without animations,
    // and how "Add" waits for a bundle identifier.
    Node general() {
        return form({
            section({
                toggle("Enable Wideloom Windows", Binding<bool>::to(enabled)),
                toggle("Animate scrolling and rearranging", Binding<bool>::to(animations)),
                labeledRow("Animation speed", slider(Binding<double>::to(speed), 0.5, 3.0, 0.1, [this](bool e) { editing.push_back(e); }))
                    .disabledIf(!animations),
                picker<Placement>("Placement", Binding<Placement>::to(placement),
                                  {{"Reserve bottom space", Placement::reserved},
                                   Choice<Placement>::separator(),
                                   {"Float over windows", Placement::floating},
                                   {"Reveal at bottom edge", Placement::reveal}}),
                enabled ? text("Windows sit side by side.").withInk(Ink::secondary()) : none(),
            })
                .withHeader("Windows")
                .withFooter("Swipe or use shortcuts to scroll through them."),
            section({
                hstack({textField("Bundle identifier", Binding<std::string>::to(bundleID), "e.g. com.example.App")
                            .submit([this] { added.push_back(bundleID); }),
                        button("Add", [this] { added.push_back(bundleID); }).disabledIf(bundleID.empty())}),
                menuButton("Add a Running App", {button("Mail", [this] { added.push_back("mail"); }),
                                                 button("Notes", [] {}).disabledIf(true)}),
                labeledRow("Color", colorWell("Custom color", Binding<Color>::to(color)).withLabelHidden()),
                labeledRow("Top edge", hstack({stepper("0 pt", Binding<double>::to(edge), 0, 400, 1)})),
                button("Remove rule", [this] { confirm = true; })
                    .withRole(ButtonRole::destructive)
                    .withAlert(AlertSpec{[this] { return confirm; }, "Remove the rule?", "It cannot be undone.",
                                         {{"Remove", ButtonRole::destructive, [this] { events.push_back("removed"); }},
                                          {"Cancel", ButtonRole::cancel, {}}},
                                         [this] { confirm = false; }}),
            })
                .withHeader("Rules")
                .onAppear([this] { events.push_back("rules appear"); })
                .onDisappear([this] { events.push_back("rules disappear"); })
                .onChange([this] { return std::to_string(static_cast<int>(placement)); }, [this] { events.push_back("placement changed"); }),
        });
    }

    Node layout() {
        std::vector<Node> tiles;
        // The width is captured by value in the closures, because they run long after the loop
        // variable is gone.
        for (int w : {25, 33, 50, 67, 75, 100}) {
            // The title is "50%" but the label is "50% width", and the tests look tiles up by the
            // label. The menu's "Edit…" stores an id built from the width, which opens the sheet
            // further down.
            tiles.push_back(button(std::to_string(w) + "%", [this, w] { events.push_back("tile " + std::to_string(w)); })
                                .styled(ButtonStyle::plain)
                                .labelled(std::to_string(w) + "% width")
                                .withContextMenu({button("Edit…", [this, w] { editor = "edit-" + std::to_string(w); }),
                                                  button("Delete", [] {}).withRole(ButtonRole::destructive)}));
        }
        // The grid, the button and the canvas share one section, which also carries the sheet, the
        // timer and the subscription. All three therefore belong to this tab and stop when it is
        // left.
        return form({section({grid(72, 8, 8, std::move(tiles)),
                              button("Add Custom Width…", [this] { editor = "add"; }),
                              canvas(Size{0, 40}, [](GraphicsContext& g, const Rect& r) {
                                  // Drawn in the rectangle handed in, so the shape follows the
                                  // width the layout gives it; only the height of 40 is fixed.
                                  g.fill(Path::roundedRect(r.insetBy(2, 2), 4), g.color(SystemColor::accent).withAlpha(0.3));
                              })})
                         .withHeader("Preset widths")
                         .withSheet(SheetSpec{[this] { return editor; },
                                              [this] {
                                                  // The content dereferences `editor`, so it may be
                                                  // built only while the sheet's first closure returns
                                                  // a value.
                                                  return vstack({text(*editor == "add" ? "Add a custom width" : "Edit custom width"),
                                                                 textField("Width", Binding<std::string>::to(editorText)),
                                                                 hstack({spacer(),
                                                                         button("Cancel", [this] { editor.reset(); })
                                                                             .shortcutKey(KeyboardShortcut::cancelAction),
                                                                         button(*editor == "add" ? "Add" : "Save",
                                                                                [this] {
                                                                                    // Notes the text, then empties `editor`, which takes
                                                                                    // the sheet away. The button is disabled while the
                                                                                    // text is empty, so Return cannot commit an empty
                                                                                    // width.
                                                                                    events.push_back("commit " + editorText);
                                                                                    editor.reset();
                                                                                })
                                                                             .shortcutKey(KeyboardShortcut::defaultAction)
                                                                             .disabledIf(editorText.empty())})},
                                                                12, Alignment::leading)
                                                      .padded(20)
                                                      .sized(360, std::nullopt);
                                              },
                                              [this] { editor.reset(); }})
                         .onTimer(2.0, [this] { ++ticks; })
                         .onReceive(
                             [this](std::function<void()> f) {
                                 // Keeps the callback so that a test can play the sender by
                                 // calling it.
                                 notify = std::move(f);
                                 // The pointer owns nothing; only its deleter matters. A
                                 // shared_ptr made with a deleter runs it when the last owner lets
                                 // go, even for null, so dropping this token clears `notify`.
                                 return std::shared_ptr<void>(nullptr, [this](void*) { notify = nullptr; });
                             },
                             [this] { events.push_back("screens changed"); })});
    }

    // Both pages are built on each rebuild, whichever is chosen, so neither may rely on being the
    // one shown.
    Node body() {
        return window("Sliverine", tabView<Tab>(Binding<Tab>::to(tab), {{"General", "gearshape", Tab::general, general()},
                                                                        {"Layout", "rectangle.split.3x1", Tab::layout, layout()}}));
    }
};

// The host's builder reads the sample, so the sample is declared before it; the world comes before
// both and outlives them.
struct FormsTest : ::testing::Test {
    sim::World world;
    FormSample s;
    FormHost host{[this] { return s.body(); }};
    // Showing the host runs the hooks for appearing, so tests start with "rules appear" already in
    // the event list.
    void SetUp() override { host.setVisible(true); }
};
}  // namespace

TEST_F(FormsTest, ControlsAreFoundByTitleOrLabelAndOperated) {
    auto enable = host.control("Enable Wideloom Windows");
    ASSERT_TRUE(enable);
    EXPECT_EQ(enable->kind(), Kind::toggle);
    EXPECT_EQ(enable->isOn(), true);
    EXPECT_TRUE(host.hasText("Windows sit side by side."));
    // Writes false through the binding and has the form rebuilt, so the hint is gone by the next
    // check without a call to update().
    EXPECT_TRUE(enable->toggle());
    EXPECT_FALSE(s.enabled);
    EXPECT_FALSE(host.hasText("Windows sit side by side.")) << "the view follows the state after an operation";

    // A control in a labelled row answers to the row's label.
    auto speed = host.control("Animation speed");
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->kind(), Kind::slider);
    EXPECT_EQ(host.control("Custom color")->kind(), Kind::colorWell);
    EXPECT_EQ(host.control("25% width"), std::nullopt) << "controls of a tab that is not shown cannot be found";
    EXPECT_FALSE(host.control("No such control"));

    // Disabled controls keep showing their value and do not react.
    ASSERT_TRUE(host.control("Animate scrolling and rearranging")->setOn(false));
    EXPECT_FALSE(speed->isEnabled());
    EXPECT_EQ(speed->value(), 1.0);
    // A refused operation returns false and leaves the variable alone.
    EXPECT_FALSE(speed->setValue(2.0));
    EXPECT_EQ(s.speed, 1.0);
}

TEST_F(FormsTest, PickersSlidersSteppersFieldsAndWells) {
    auto placement = host.control("Placement");
    ASSERT_TRUE(placement);
    // The separator is left out of the options, so it cannot be selected either.
    EXPECT_EQ(placement->options(), (std::vector<std::string>{"Reserve bottom space", "Float over windows", "Reveal at bottom edge"}));
    EXPECT_EQ(placement->selection(), "Reserve bottom space");
    EXPECT_TRUE(placement->select("Reveal at bottom edge"));
    EXPECT_EQ(s.placement, Placement::reveal);
    // A title that is no option is refused and the last choice stays.
    EXPECT_FALSE(placement->select("Nowhere"));

    // A slider snaps to its step and stays in its range; one move is one editing session.
    auto speed = host.control("Animation speed");
    struct Case {
        double in, out;
    };
    // Steps are counted from the lower bound: 1.83 is 13.3 steps of 0.1 above 0.5, so it becomes
    // 13 steps, or 1.8. Values outside the range go to the nearer bound, and NAN goes to the lower
    // one. The comparison allows a tiny error because 0.1 has no exact binary form.
    for (Case c : {Case{1.83, 1.8}, Case{9, 3.0}, Case{-1, 0.5}, Case{NAN, 0.5}}) {
        EXPECT_TRUE(speed->setValue(c.in));
        EXPECT_NEAR(s.speed, c.out, 1e-9) << c.in;
    }
    // Four calls to setValue give four complete sessions, even where the value was clamped.
    EXPECT_EQ(s.editing, (std::vector<bool>{true, false, true, false, true, false, true, false}));
    s.editing.clear();
    // Split into its parts, a drag reports its start once and stays silent while it moves, so two
    // moves leave a single true until the end.
    speed->beginDrag();
    speed->dragTo(1.0);
    speed->dragTo(1.2);
    EXPECT_EQ(s.editing, std::vector<bool>{true});
    EXPECT_TRUE(speed->endDrag());
    EXPECT_EQ(s.editing, (std::vector<bool>{true, false}));
    EXPECT_FALSE(speed->endDrag()) << "no drag is under way";

    auto edge = host.control("0 pt");
    ASSERT_TRUE(edge);
    // At 0 a step down is refused and not clamped, which the false result tells the caller.
    EXPECT_TRUE(edge->decrement() == false && s.edge == 0) << "a stepper at its lower bound does nothing";
    EXPECT_TRUE(edge->increment());
    EXPECT_EQ(s.edge, 1);
    // Changed directly and without an update, so the stepper has to compare its bound with the
    // variable's present value.
    s.edge = 400;
    EXPECT_FALSE(edge->increment());

    auto field = host.control("Bundle identifier");
    EXPECT_EQ(field->placeholder(), "e.g. com.example.App");
    // The button's disabled state comes from the text: typing into the field rebuilds the form,
    // and the same lookup then finds it enabled.
    EXPECT_FALSE(host.control("Add")->press()) << "disabled while the field is empty";
    EXPECT_TRUE(field->type("com.example.Mail"));
    // Submitting the field and pressing the button are two ways to the same result. Both run here,
    // so the identifier is stored twice.
    EXPECT_TRUE(field->submit());
    EXPECT_TRUE(host.control("Add")->press());
    EXPECT_EQ(s.added, (std::vector<std::string>{"com.example.Mail", "com.example.Mail"}));

    auto well = host.control("Custom color");
    // The colour goes in with an alpha of 0.5 and is stored with 1, its other parts unchanged.
    EXPECT_TRUE(well->pickColor(Color::rgb(0.2, 0.4, 0.6, 0.5)));
    EXPECT_EQ(s.color, Color::rgb(0.2, 0.4, 0.6, 1)) << "a well without opacity drops the alpha";

    auto menu = host.control("Add a Running App");
    EXPECT_EQ(menu->menuItems(), (std::vector<std::string>{"Mail", "Notes"}));
    // A disabled item is listed but cannot be chosen; "mail" as the last entry shows that only the
    // second call took effect.
    EXPECT_FALSE(menu->chooseMenuItem("Notes"));
    EXPECT_TRUE(menu->chooseMenuItem("Mail"));
    EXPECT_EQ(s.added.back(), "mail");
}

TEST_F(FormsTest, LifeCycleHooksFollowWhatIsShown) {
    // Only the appearing hook has run. The change hook takes the first value as its starting point
    // and does not report it.
    EXPECT_EQ(s.events, std::vector<std::string>{"rules appear"});
    host.control("Placement")->select("Float over windows");
    EXPECT_EQ(s.events.back(), "placement changed");
    // Compares the watched value with the one from the last build, so rebuilding with the same
    // placement stays silent and the count stays at two.
    host.update();
    EXPECT_EQ(s.events.size(), 2u) << "a rebuild without a change runs nothing";

    // Switching tabs: the rules section disappears, the layout tab's timer and stream start.
    EXPECT_EQ(host.tabs(), (std::vector<std::string>{"General", "Layout"}));
    // Leaving the page makes its section disappear and starts the other page's timer and
    // subscription, so `notify` is set from here on.
    EXPECT_TRUE(host.selectTab("Layout"));
    EXPECT_EQ(s.events.back(), "rules disappear");
    ASSERT_TRUE(s.notify);
    // With a period of 2 seconds the timer fires at 2 and at 4, so 4.5 seconds give two ticks.
    world.advance(4.5);
    EXPECT_EQ(s.ticks, 2);
    s.notify();
    EXPECT_EQ(s.events.back(), "screens changed");

    // Hiding drops the subscription's token, whose deleter empties `notify`.
    host.setVisible(false);
    EXPECT_FALSE(s.notify) << "hiding the window ends the subscription";
    world.advance(10);
    EXPECT_EQ(s.ticks, 2) << "and the timer";
    host.setVisible(true);
    // Showing again starts a fresh period, and a tick that falls due exactly at the end of the
    // advance counts.
    world.advance(2.0);
    EXPECT_EQ(s.ticks, 3);
}

// Alerts and sheets appear because state says so and go when that state is cleared. The test sets
// the state through controls and checks what Escape, Return and the buttons make of it.
TEST_F(FormsTest, SheetsAlertsAndContextMenus) {
    host.control("Remove rule")->press();
    auto alert = host.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "Remove the rule?");
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Remove", "Cancel"}));
    // Escape stands for the button with the cancel role. That button has no action, so only the
    // closing closure runs and nothing is added to the events.
    EXPECT_TRUE(host.pressEscape());
    EXPECT_FALSE(host.alert()) << "the cancel button dismissed it";
    host.control("Remove rule")->press();
    // Here the button's own action runs as well as the closing closure, so "removed" is noted and
    // the alert is gone.
    EXPECT_TRUE(host.pressAlertButton("Remove"));
    EXPECT_EQ(s.events.back(), "removed");
    EXPECT_FALSE(host.alert());

    host.selectTab("Layout");
    auto tile = host.control("50% width");
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->contextMenuItems(), (std::vector<std::string>{"Edit…", "Delete"}));
    // The item stores "edit-50", and the rebuild that follows puts up the sheet under that id.
    EXPECT_TRUE(tile->chooseContextMenuItem("Edit…"));
    EXPECT_EQ(host.sheets(), std::vector<std::string>{"edit-50"});
    EXPECT_TRUE(host.hasText("Edit custom width"));
    // Return is bound to the sheet's default button, which is disabled until the field has text,
    // so the press is refused and the sheet stays.
    EXPECT_FALSE(host.pressReturn()) << "the default button is disabled while the field is empty";
    // Typing rebuilds the sheet with its button enabled, so the same key now commits.
    host.control("Width")->type("55");
    EXPECT_TRUE(host.pressReturn());
    EXPECT_EQ(s.events.back(), "commit 55");
    EXPECT_TRUE(host.sheets().empty());

    host.control("Add Custom Width…")->press();
    EXPECT_EQ(host.sheets(), std::vector<std::string>{"add"});
    // The sheet's "Cancel" button carries the cancel shortcut, so Escape empties `editor` through
    // it.
    EXPECT_TRUE(host.pressEscape());
    EXPECT_TRUE(host.sheets().empty());
}

TEST_F(FormsTest, TheWindowIsLaidOutAndRenderedToAnImage) {
    // Only the width is given; the height is whatever the form needs at that width, and the
    // drawing and image sizes below build on it.
    const Size fit = host.fittingSize(820);
    EXPECT_EQ(fit.width, 820);
    EXPECT_GT(fit.height, 300);

    // Records drawing operations instead of pixels, so the texts can be read back and their places
    // checked.
    RecordingContext rec;
    host.draw(rec, Rect(0, 0, 820, fit.height));
    const auto texts = rec.texts();
    for (const char* t : {"Sliverine", "General", "Layout", "Enable Wideloom Windows", "Windows", "Reserve bottom space",
                          "Swipe or use shortcuts to scroll through them."}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    }
    for (const auto& op : rec.ops()) {
        if (op.kind == DrawOp::Kind::text) {
            // No text may run past the right or bottom edge; half a point is allowed for rounding.
            EXPECT_LE(op.deviceBounds().maxX(), 820.5) << op.text.string();
            EXPECT_LE(op.deviceBounds().maxY(), fit.height + 0.5) << op.text.string();
        }
    }

    const testsupport::ScratchFolder scratch("sliverine-forms-test");
    const auto& dir = scratch.path();
    for (auto appearance : {Appearance::light, Appearance::dark}) {
        // Only the look changes between the two images, so both must come out at the same size.
        host.setLook(SystemLook{appearance, std::nullopt, false});
        const auto path = dir / (appearance == Appearance::light ? "settings-light.png" : "settings-dark.png");
        // A height of 0 asks for the fitting height. At scale 1 the image is that height rounded
        // up to whole pixels.
        ASSERT_TRUE(host.renderPng(path, Size{820, 0}, 1));
        const auto png = summarizePng(path);
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, 820);
        EXPECT_EQ(png->height, static_cast<int>(std::ceil(fit.height)));
        // A blank window would have very few colours; smoothed text edges and controls bring in
        // many more.
        EXPECT_GT(png->distinctColors, 50) << "text and controls were drawn";
        EXPECT_EQ(png->coverage, 1.0) << "the window background covers the image";
    }
    // With neither width nor height given there is nothing to draw, and the call reports failure.
    EXPECT_FALSE(host.renderPng(dir / "empty.png", Size{0, 0}));
}

TEST(FormsStreams, NotificationsAndPublishersReachAShownView) {
    sim::World world;
    int screens = 0, values = 0;
    // Declared before the host, so it is destroyed after the view that subscribes to it.
    CurrentValueSubject<int> fingers(3);
    FormHost host([&] {
        return vstack({text("Displays")})
            .onReceive(notification("NSApplicationDidChangeScreenParametersNotification"), [&] { ++screens; })
            .onReceive(publisher(fingers.publisher()), [&] { ++values; });
    });
    // The form is built but not shown, so this post must not reach it, not even later when the
    // view appears.
    NotificationCenter::defaultCenter().post("NSApplicationDidChangeScreenParametersNotification");
    world.runUntilIdle();
    EXPECT_EQ(screens, 0) << "nothing is heard before the view shows";
    // The first value is counted here without running the world. The posts and sends below are
    // followed by runUntilIdle before they are checked.
    host.setVisible(true);
    EXPECT_EQ(values, 1) << "a current-value stream hands its value at once";
    NotificationCenter::defaultCenter().post("NSApplicationDidChangeScreenParametersNotification");
    fingers.send(4);
    world.runUntilIdle();
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(values, 2);
    host.setVisible(false);
    // Sent after hiding to show that both subscriptions ended; the counts must stay where they
    // were.
    fingers.send(3);
    NotificationCenter::defaultCenter().post("NSApplicationDidChangeScreenParametersNotification");
    world.runUntilIdle();
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(values, 2);
}

TEST(FormsLayout, AspectOffsetsLayersAndShrinkingText) {
    // A stage whose height follows its width, with cards placed by offsets; the focused card is
    // drawn on top although it comes first.
    auto card = [](std::string title, double x, double z) {
        // The title is captured by value because the canvas draws after this function has
        // returned. The label makes the card findable as a control.
        return canvas(Size{100, 40}, [title](GraphicsContext& g, const Rect& r) {
                   g.fill(Path::roundedRect(r, 10), Color::white(1));
                   g.drawText(AttributedString::plain(title), r);
               })
            .offsetBy(x, 10)
            .layer(z)
            .labelled(title);
    };
    FormHost host([&] {
        return vstack({zstack({card("Inbox", 150, 1), card("Draft", 20, 0)}, Alignment::leading).fillWidth().aspectFit(2.5),
                       text("Each press of ⌃⌥→ makes the focused window the next width up").lines(1).shrinksTo(0.7).sized(120, std::nullopt)},
                      0, Alignment::leading);
    });
    // The stage fills the width of 500 and at an aspect ratio of 2.5 is 200 high. Below it stands
    // one line at the smallest permitted size, 13 * 0.7 = 9.1 points, with its height rounded up.
    EXPECT_EQ(host.fittingSize(500).height, 200 + std::ceil(measureText(AttributedString::plain("A", Font::system(13 * 0.7))).height));
    RecordingContext rec;
    host.draw(rec, Rect(0, 0, 500, 300));
    const auto texts = rec.ops(DrawOp::Kind::text);
    // Two card titles and the line below. Recorded operations keep drawing order, so "Draft" on
    // layer 0 comes before "Inbox" on layer 1, although the form lists them the other way round.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text.string(), "Draft");
    EXPECT_EQ(texts[1].text.string(), "Inbox");
    // The card starts at the leading edge, so its offset of (150, 10) is also its place in the
    // drawing.
    EXPECT_EQ(texts[1].deviceBounds().minX(), 150);
    EXPECT_EQ(texts[1].deviceBounds().minY(), 10);
    EXPECT_DOUBLE_EQ(texts[2].text.runs()[0].attributes.font.size, 13 * 0.7) << "shrunk as far as allowed, then truncated";
    EXPECT_TRUE(host.control("Inbox"));
}

TEST(FormsLayout, AGeometryReaderBuildsItsContentAtItsLaidOutWidthAndClipsIt) {
    // Collects the width of each build, which tells the build at the nominal size from those at a
    // laid-out size.
    std::vector<double> builtAt;
    auto content = [&](Size size) {
        builtAt.push_back(size.width);
        // Both the canvas's width and its offset come from the size handed in, so the drawing
        // shows which size it was built for.
        return canvas(Size{size.width, 40}, [](GraphicsContext& g, const Rect& r) { g.fill(Path::rect(r), Color::white(1)); })
            .offsetBy(size.width / 2, 0)
            .labelled("Card");
    };
    FormHost host([&] { return vstack({geometryReader(Size{200, 80}, content).aspectFit(2.5).clipped(12)}, 0, Alignment::leading); });
    // Creating the host builds the content once, at the nominal width of 200, so its controls can
    // be found before any layout.
    ASSERT_EQ(builtAt, std::vector<double>{200}) << "the host reads the content built at the nominal size";
    EXPECT_TRUE(host.control("Card"));
    // 500 divided by the aspect ratio of 2.5 gives 200; the nominal height of 80 plays no part.
    EXPECT_EQ(host.fittingSize(500).height, 200) << "fills the width, its height from the aspect ratio";

    RecordingContext rec;
    host.draw(rec, Rect(0, 0, 500, 200));
    // Drawing builds the content again at the real width.
    EXPECT_EQ(builtAt.back(), 500);
    const auto clips = rec.ops(DrawOp::Kind::clip);
    ASSERT_FALSE(clips.empty());
    EXPECT_EQ(clips[0].deviceBounds(), Rect(0, 0, 500, 200)) << "the container clips first, then its canvas";
    const auto fills = rec.ops(DrawOp::Kind::fill);
    ASSERT_EQ(fills.size(), 1u);
    // Half of 500. Content left over from the nominal build would start at 100.
    EXPECT_EQ(fills[0].deviceBounds().minX(), 250) << "offset by half the laid-out width";
}

TEST(FormsLayout, ControlAtFindsTheInnermostShownControlUnderAPoint) {
    int pressed = 0;
    FormHost host([&] {
        return vstack({button("First", [&] { ++pressed; }), text("Words"), button("Off", [&] { pressed += 10; }).disabledIf(true)}, 8,
                      Alignment::leading)
            .padded(10);
    });
    // The same rectangle must be used for the placements and for controlAt, since both lay the
    // form out in it.
    const Rect bounds(0, 0, 300, host.fittingSize(300).height);
    RecordingContext g;
    std::optional<Rect> first, words;
    for (const auto& p : placements(g, host.root(), bounds)) {
        // The kind is checked along with the title so that only the button itself is taken, not
        // another node with that title.
        if (p.node->title == "First" && p.node->kind == Kind::button) first = p.rect;
        if (p.node->title == "Words") words = p.rect;
    }
    ASSERT_TRUE(first && words);
    // The middle of the button's placed rectangle, in the coordinates of the bounds.
    auto hit = host.controlAt(Point{first->midX(), first->midY()}, bounds);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->title(), "First");
    // The control found is a working handle: pressing it runs the button's action. A press of
    // "Off" would add 10 and not 1.
    EXPECT_TRUE(hit->press());
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(host.controlAt(Point{words->midX(), words->midY()}, bounds)) << "a text is no control";
    // Inside the bounds but within the 10 points of padding at the top, where no control lies.
    EXPECT_FALSE(host.controlAt(Point{290, 1}, bounds));
}
