// The console's lines on a virtual-time world: what each line does to the event stream and the
// desktop, and the one-line errors of lines that are not understood, which change nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/FormView.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/input/Event.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/Console.hpp"
#include "platform/sim/console/ConsoleText.hpp"
#include "platform/sim/console/DesktopPlaces.hpp"
#include "support/SimDesktop.hpp"

using namespace platform;
using namespace platform::sim;
using platform::sim::console::Console;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Rounds to two decimals before printing, so a mean of touches that comes out as 0.5499999 still
// reads "0.55". %g then drops trailing zeros, which makes whole coordinates print as "300". It
// keeps six significant digits, enough for the coordinates used here, but a value of a million or
// more would turn into exponent form.
std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", std::round(v * 100) / 100);
    return buffer;
}

// Lists the held modifiers in the fixed order ctrl, opt, shift, cmd, whatever order the line named
// them in: "CMD+Shift+3" is expected as "shift+cmd". The first name brings a leading space and
// later ones a "+", so the result can be appended straight to a word, and no flags add nothing at
// all.
std::string modifiers(std::uint64_t flags) {
    std::string out;
    // Only the first element spells out std::pair. The list's element type is deduced from it, and
    // the plain braces after it are converted to that type.
    for (auto [flag, name] : {std::pair{ModifierFlag::control, "ctrl"}, {ModifierFlag::option, "opt"},
                              {ModifierFlag::shift, "shift"}, {ModifierFlag::command, "cmd"}})
        if (flags & flag) out += (out.empty() ? " " : "+") + std::string(name);
    return out;
}

/// One event as a short text: "keyDown 124 ctrl+opt", "leftMouseDown 300,200",
/// "scroll 0,-10 notched", "gesture 3 began 0.65,0.5".
std::string describe(const Event& e) {
    // Worked out for each event, though the key, scroll and gesture texts leave it out; a pointer
    // event's text ends with it.
    const auto at = number(e.location().x) + "," + number(e.location().y);
    switch (e.type()) {
        case EventType::keyDown:
            return "keyDown " + std::to_string(e.integerValueField(EventField::keyCode)) + modifiers(e.flags());
        case EventType::keyUp: return "keyUp " + std::to_string(e.integerValueField(EventField::keyCode));
        case EventType::flagsChanged: return "flagsChanged" + modifiers(e.flags());
        case EventType::leftMouseDown: return "leftMouseDown " + at;
        case EventType::leftMouseUp: return "leftMouseUp " + at;
        case EventType::rightMouseDown: return "rightMouseDown " + at;
        case EventType::rightMouseUp: return "rightMouseUp " + at;
        case EventType::mouseMoved: return "mouseMoved " + at;
        case EventType::leftMouseDragged: return "leftMouseDragged " + at;
        case EventType::scrollWheel: {
            // The continuous flag is tested before the phase, so a wheel notch reads "notched"
            // whatever its phase field holds. A continuous scroll with a phase outside the three
            // known ones shows as "?", which makes the comparison fail visibly.
            const auto phase = e.integerValueField(EventField::scrollPhase);
            std::string kind = e.integerValueField(EventField::scrollIsContinuous) == 0 ? "notched"
                               : phase == ScrollPhase::began                             ? "began"
                               : phase == ScrollPhase::changed                           ? "changed"
                               : phase == ScrollPhase::ended                             ? "ended"
                                                                                          : "?";
            // Axis 2 is the horizontal delta and axis 1 the vertical one, so they are printed in
            // swapped order to match the DX DY of the scroll line: "s 40 0" must give "20,0", not
            // "0,20".
            return "scroll " + number(e.doubleValueField(EventField::scrollPointDeltaAxis2)) + "," +
                   number(e.doubleValueField(EventField::scrollPointDeltaAxis1)) + " " + kind + modifiers(e.flags());
        }
        case EventType::gesture: {
            // A gesture event must carry at least one touch: the optional is dereferenced and
            // front() is read below without a check.
            const auto& touches = *e.touches();
            Point mean;
            // Averages the normalized finger positions, so the text follows the middle of the hand
            // and does not depend on how the fingers are spread around it.
            for (const auto& t : touches) {
                mean.x += t.normalizedPosition.x / static_cast<double>(touches.size());
                mean.y += t.normalizedPosition.y / static_cast<double>(touches.size());
            }
            // The first finger's phase stands for the whole gesture. A phase that is neither began
            // nor ended is shown as "moved".
            const auto phase = touches.front().phase;
            return "gesture " + std::to_string(touches.size()) + " " +
                   (phase == TouchPhase::began ? "began" : phase == TouchPhase::ended ? "ended" : "moved") + " " +
                   number(mean.x) + "," + number(mean.y);
        }
        // Any other type is printed by its raw number, so an unexpected event shows up as an extra
        // entry in the comparison instead of being dropped.
        default: return "event " + std::to_string(static_cast<std::uint32_t>(e.type()));
    }
}

// Gives each test its own simulated desktop with a console attached. Lines go in through run(),
// submit() or events(), and their effects are read from the desktop, from the delivered input
// events or from the lines gathered in printed. Time moves only when a test advances the world or
// runs it until idle, so timing checks are exact.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two displays stand side by side: the first covers x 0 to 1512, the second x 1512 to
        // 3432. Space ids run across displays, so id 3 is the second display's first Space, and
        // the console is expected to call it "Space 1" there. Many expected texts below rest on
        // these numbers.
        auto& d = world.desktop();
        DisplaySpec builtIn;
        builtIn.name = "Built-in";
        builtIn.frame = {0, 0, 1512, 982};
        builtIn.spaces = {{1}, {2}};
        d.addDisplay(builtIn);
        DisplaySpec side;
        side.name = "Side";
        side.frame = {1512, 0, 1920, 1080};
        side.spaces = {{3}};
        d.addDisplay(side);
        // Calendar is installed but not started, so "launch" has something to start and the
        // misspelt "Calender" has a near name to suggest.
        ASSERT_TRUE(d.installApplication({"org.example.Calendar", "Calendar", "/Applications/Calendar.app", {}, {}}));
        notes = testsupport::launchApp(d, "Notes");
        WindowSpec shopping;
        shopping.number = 11;
        shopping.title = "Shopping";
        shopping.frame = {40, 60, 700, 500};
        d.openWindow(notes, shopping);
        WindowSpec ideas;
        // No frame is given here, so the window keeps the default one, which the "windows" test
        // expects as 100,100 800x600.
        ideas.number = 12;
        ideas.title = "Ideas";
        ideas.minimized = true;
        d.openWindow(notes, ideas);
        // The Shopping window gets the focus and Notes comes to the front, which is why window 11
        // is listed as "focused" later on.
        d.focusWindow(11);
        d.activate(notes);
        world.runUntilIdle();
        // Drops whatever was delivered while the scene was set up, so the first events a test sees
        // come from its own line.
        world.input().clearDeliveries();
        Console::Options options;
        // The line arrives as a view, so it is copied into a string before it is kept.
        options.print = [this](std::string_view line) { printed.emplace_back(line); };
        // The "quit" line only raises this counter; the world goes on running, and a test can tell
        // one request from none or two.
        options.quit = [this] { ++quits; };
        options.screenFolder = world.home() / "screens";
        console = Console::create(world, options);
    }

    /// Runs a line, lets its action finish, and answers the events it sent.
    std::vector<std::string> events(std::string_view line) {
        const auto outcome = console->run(line);
        // The error is dereferenced only in the failure message, which is evaluated only when
        // there is an error to show.
        EXPECT_FALSE(outcome.error) << line << ": " << *outcome.error;
        // A line such as a drag or a swipe spreads its events over virtual time and reports the
        // span in busyFor. The extra millisecond steps past the end of that span, so that an event
        // due exactly there is delivered too.
        world.advance(outcome.busyFor + 0.001);
        std::vector<std::string> out;
        for (const auto& d : world.input().deliveries()) out.push_back(describe(d.event));
        // Emptied after reading, so the next call answers only the events of its own line.
        world.input().clearDeliveries();
        return out;
    }

    // Reads a fresh copy of the window's state on each call; an unknown number throws from value()
    // and fails the test.
    WindowState window(WindowNumber n) { return world.desktop().window(n).value(); }

    /// A titled window "Form" of the program showing `host`, key and in front.
    std::shared_ptr<Window> showForm(const std::shared_ptr<forms::FormHost>& host) {
        auto form = std::make_shared<Window>(Rect(200, 300, 300, 160), StyleMask::titled);
        form->setTitle("Form");
        form->setContentView(std::make_shared<FormView>(host, Rect(0, 0, 300, 160)));
        form->makeKeyAndOrderFront();
        Application::shared().activate();
        world.runUntilIdle();
        return form;
    }

    // Declared before the console, so it is destroyed after it: members go in reverse order, and
    // the console was created on this world.
    World world;
    std::shared_ptr<console::Console> console;
    // Collects the console's output across lines. A test that compares the whole list clears it
    // first, or the lines of earlier commands would be counted as well.
    std::vector<std::string> printed;
    int quits = 0;
    // The process id of Notes, which the tests use to look up its windows and its state.
    Pid notes = 0;
};



// The cases run in order on one console and lean on each other. "hold cmd+shift" stays down for
// "key a" until "release", "dc" clicks where the last click left the pointer, and "drop" needs the
// button that the drag ending in "hold" keeps pressed. Moving or removing a case can change what
// later ones send.
TEST_F(ConsoleTest, KeyPointerScrollAndSwipeLinesSendThePersonsEvents) {
    struct Case {
        std::string line;
        std::vector<std::string> events;
    };
    // The events follow from the arguments. A drag from 100,100 to 400,160 in 3 steps moves 100,20
    // at a time; a scroll of -30 is three notches of -10; a continuous 40 is two parts of 20 and
    // an empty end. A swipe of 0.1 is centred on the middle of the pad, from 0.55 to 0.45. "Hi!"
    // needs shift for the H and for the "!" on the 1 key, but not for the i.
    const std::vector<Case> cases = {
        {"key ctrl+opt+right", {"keyDown 124 ctrl+opt", "keyUp 124"}},
        {"k CMD+Shift+3 return", {"keyDown 20 shift+cmd", "keyDown 36", "keyUp 36"}},
        {"key \u2318+=", {"keyDown 24 cmd", "keyUp 24"}},
        {"hold cmd+shift", {"flagsChanged shift+cmd"}},
        {"key a", {"keyDown 0 shift+cmd", "keyUp 0"}},
        {"release", {"flagsChanged"}},
        {"type Hi!", {"keyDown 4 shift", "keyUp 4", "keyDown 34", "keyUp 34", "keyDown 18 shift", "keyUp 18"}},
        {"move 700 400", {"mouseMoved 700,400"}},
        {"click 300 200", {"mouseMoved 300,200", "leftMouseDown 300,200", "leftMouseUp 300,200"}},
        {"dc", {"leftMouseDown 300,200", "leftMouseUp 300,200", "leftMouseDown 300,200", "leftMouseUp 300,200"}},
        {"click 310 200 right", {"mouseMoved 310,200", "rightMouseDown 310,200", "rightMouseUp 310,200"}},
        {"c Right", {"rightMouseDown 310,200", "rightMouseUp 310,200"}},
        {"drag 100 100 400 160 3",
         {"mouseMoved 100,100", "leftMouseDown 100,100", "leftMouseDragged 200,120", "leftMouseDragged 300,140",
          "leftMouseDragged 400,160", "leftMouseUp 400,160"}},
        {"drag 100 100 300 100 2 hold", {"mouseMoved 100,100", "leftMouseDown 100,100", "leftMouseDragged 200,100", "leftMouseDragged 300,100"}},
        {"drop 350 100", {"leftMouseDragged 350,100", "leftMouseUp 350,100"}},
        {"scroll 0 -30", {"scroll 0,-10 notched", "scroll 0,-10 notched", "scroll 0,-10 notched"}},
        {"s 40 0 continuous opt", {"scroll 20,0 began opt", "scroll 20,0 changed opt", "scroll 0,0 ended opt"}},
        {"swipe 3 left 0.1 3",
         {"gesture 3 began 0.55,0.5", "gesture 3 moved 0.5,0.5", "gesture 3 moved 0.45,0.5", "gesture 3 ended 0.45,0.5"}},
        {"sw 4 up 0.1 6", {"gesture 4 began 0.5,0.55", "gesture 4 moved 0.5,0.5", "gesture 4 moved 0.5,0.45", "gesture 4 ended 0.5,0.45"}},
    };
    for (const auto& c : cases) EXPECT_THAT(events(c.line), ElementsAreArray(c.events)) << c.line;
}

// Each case starts from the desktop its predecessors left, so the order matters: "close Notes"
// undoes the window count of "open", and "resize" meets the minimum size set by "refuse". The last
// line quits the program, which the fixture only counts.
TEST_F(ConsoleTest, ApplicationWindowDisplayAndSpaceLinesChangeTheDesktop) {
    auto& d = world.desktop();
    struct Case {
        std::string line;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"launch calendar",
         [&] {
             // "calendar" is typed in lower case and still starts Calendar, so application names
             // match without regard to case.
             const auto front = d.application(*d.frontmost());
             EXPECT_EQ(front->name, "Calendar");
         }},
        {"activate Notes", [&] { EXPECT_EQ(d.frontmost(), notes); }},
        {"open Notes \"Draft\" 200 150 600 400",
         [&] {
             // The count of 3 is the two windows of the fixture, the minimized one included, plus
             // the new one. The list runs from front to back, so the window just opened comes
             // first.
             const auto all = d.windows(notes);
             ASSERT_EQ(all.size(), 3u);
             EXPECT_EQ(all.front().title, "Draft");
             EXPECT_EQ(all.front().frame, Rect(200, 150, 600, 400));
         }},
        {"close Notes", [&] { EXPECT_EQ(d.windows(notes).size(), 2u); }},
        {"minimize 11", [&] { EXPECT_TRUE(window(11).minimized); }},
        {"restore 12", [&] { EXPECT_FALSE(window(12).minimized); }},
        {"mw 11 300 200", [&] { EXPECT_EQ(window(11).frame.origin, Point(300, 200)); }},
        {"refuse 11 below 600 450", [&] { EXPECT_EQ(window(11).behaviour.minSize, Size(600, 450)); }},
        {"resize 11 500 300", [&] { EXPECT_EQ(window(11).frame.size, Size(600, 450)) << "the application keeps its minimum"; }},
        {"refuse 11 shrink", [&] { EXPECT_TRUE(window(11).behaviour.refusesToShrink); }},
        {"refuse 11 nothing",
         [&] {
             // "nothing" has to lift both kinds of refusal set by the cases before it, the minimum
             // size as well as the refusal to shrink.
             EXPECT_FALSE(window(11).behaviour.refusesToShrink);
             EXPECT_FALSE(window(11).behaviour.minSize);
         }},
        {"space Built-in 2", [&] { EXPECT_EQ(d.displays()[0].currentSpace, 2); }},
        {"connect \"Projector\" 1280 720",
         [&] {
             // The new display starts where the others end: 1512 + 1920 = 3432.
             ASSERT_EQ(d.displays().size(), 3u);
             EXPECT_EQ(d.displays()[2].frame, Rect(3432, 0, 1280, 720)) << "right of the others";
         }},
        {"disconnect Side", [&] { EXPECT_EQ(d.displays().size(), 2u); }},
        {"quitapp org.example.Notes", [&] { EXPECT_TRUE(d.application(notes)->terminated); }},
        {"quit", [&] { EXPECT_EQ(quits, 1); }},
    };
    for (const auto& c : cases) {
        const auto outcome = console->run(c.line);
        EXPECT_FALSE(outcome.error) << c.line;
        // Lets the desktop carry out what the line asked for before the check reads it.
        world.runUntilIdle();
        SCOPED_TRACE(c.line);
        // An ASSERT inside a check returns from that lambda only, so the loop still runs the cases
        // after it; the trace set above names the line that failed.
        c.check();
    }
}

TEST_F(ConsoleTest, AHangLastsItsSecondsAndALongerOneAskedLaterOutlastsIt) {
    // Asks the desktop again on every call, since a stored copy of the application's state would
    // not show the hang starting or ending.
    const auto hangs = [&] { return world.desktop().application(notes)->behaviour.hangs; };
    console->run("hang Notes 2");
    EXPECT_TRUE(hangs());
    world.advance(1);
    console->run("hang Notes 3");
    world.advance(1.5);
    EXPECT_TRUE(hangs()) << "the first hang's end does not cut the second short";
    world.advance(1.6);
    EXPECT_FALSE(hangs());
    console->run("hang Notes 10");
    console->run("hang Notes 0");
    // A hang of 0 seconds ends the 10-second one at once: time is not advanced between the line
    // and this check.
    EXPECT_FALSE(hangs());
}

TEST_F(ConsoleTest, LookingLinesPrintWindowsDisplaysAndScreenImages) {
    console->run("windows notes");
    // The header is matched in part because the process id is not fixed by the test; the window
    // rows are compared whole, down to their indent.
    EXPECT_THAT(printed, ElementsAre(HasSubstr("\"Notes\" (process"), "  11 \"Shopping\" 40,60 700x500 on display 1 Space 1, focused",
                                     "  12 \"Ideas\" 100,100 800x600 on display 1 Space 1, minimized"));
    printed.clear();
    console->run("displays");
    // The star marks the Space each display currently shows, and Spaces are numbered from 1 on
    // each display, so the second display's Space with id 3 appears as 1.
    EXPECT_THAT(printed, ElementsAre("display 1 \"Built-in\" 0,0 1512x982, Spaces 1* 2", "display 2 \"Side\" 1512,0 1920x1080, Spaces 1*"));
    printed.clear();
    console->run("screens");
    // One image per display, each printed as the path of its file.
    ASSERT_EQ(printed.size(), 2u);
    for (const auto& path : printed) {
        const auto png = summarizePng(path);
        ASSERT_TRUE(png) << path;
        // More than one colour means that something was drawn; a blank image would have a single
        // one.
        EXPECT_GT(png->distinctColors, 1) << path;
    }
    printed.clear();
    console->run("help");
    EXPECT_EQ(printed.size(), console->commands().size() + 1) << "one line with an example per form, and a note";
    for (const auto& form : console->commands()) {
        EXPECT_FALSE(form.example.empty()) << form.name;
        // Compares addresses, so find() must answer the very entry of the console's own list and
        // not a copy. An example without a space, such as "quit", is taken whole, because substr
        // accepts the npos that find gives.
        EXPECT_EQ(console->find(form.example.substr(0, form.example.find(' '))), &form) << "the example is a line of its form";
    }
}

// The text after the command is not split into words: its two spaces and its quotes must survive.
// Putting a text there prints it too, which is why three lines give three printed entries.
TEST_F(ConsoleTest, PasteboardPrintsTheCopiedTextOrPutsOneThere) {
    console->run("pasteboard");
    console->run("pb com.example.Notes  \"two\"");
    EXPECT_EQ(world.services().pasteboardString(), "com.example.Notes  \"two\"") << "the text as typed";
    world.services().setPasteboardString(std::string("copied"));
    console->run("pasteboard");
    EXPECT_THAT(printed, ElementsAre("pasteboard: empty", "pasteboard: \"com.example.Notes  \"two\"\"", "pasteboard: \"copied\""));
}

TEST_F(ConsoleTest, EveryLinkOpenedIsToldWithItsApplicationAndWindowOrWhyNothingOpenedIt) {
    auto& d = world.desktop();
    // Installed in this test only, as the fixture has no application that takes https links. It is
    // not running yet, so the link also has to start it.
    ASSERT_TRUE(d.installApplication({"org.example.Browser", "Browser", "/Applications/Browser.app", {"https"}, {"html"}}));
    // A line's link, and one the program opens.
    console->run("url https://example.org/");
    const auto page = d.windows(*d.frontmost()).front();
    EXPECT_EQ(page.title, "https://example.org/");
    // Exactly one line: the command and the desktop's notice of the opened link must not both
    // report it.
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed.back(), "opened https://example.org/ in \"Browser\", window " + std::to_string(page.number) +
                                  " \"https://example.org/\"");
    // Goes to the desktop directly, as a link opened by the program would. The console still
    // prints it, so it hears of links that did not come from its own lines.
    EXPECT_TRUE(d.openURL("x-apple.systempreferences:com.apple.preference.trackpad"));
    const auto settings = d.windows(*d.frontmost()).front();
    EXPECT_EQ(printed.back(), "opened x-apple.systempreferences:com.apple.preference.trackpad in \"System Settings\", window " +
                                  std::to_string(settings.number) + " \"Trackpad\"");
    // What nothing opens: a line hears it in its error, the program's link is told on its own.
    printed.clear();
    const auto outcome = console->run("url mailto:someone@example.org");
    ASSERT_TRUE(outcome.error);
    EXPECT_THAT(*outcome.error, HasSubstr("no application opens \"mailto\" links"));
    EXPECT_EQ(printed.size(), 1u) << "only the error";
    printed.clear();
    EXPECT_FALSE(d.openURL("file:///nowhere.html"));
    EXPECT_THAT(printed, ElementsAre("could not open file:///nowhere.html: there is no file at /nowhere.html"));
}

// Of the three windows added here, just the one that is both visible and titled may be listed. The
// hidden one is a copy of the first with its own title, so it is left out for its visibility
// alone.
TEST_F(ConsoleTest, WindowsListsTheProgramsOwnTitledWindowsLast) {
    OwnWindowSpec tutorial;
    tutorial.frame = {326, 55, 860, 829};
    tutorial.title = "Sliverine Tutorial";
    const auto number = world.desktop().addOwnWindow(tutorial);
    OwnWindowSpec panel;  // an overlay panel: no title
    panel.frame = {0, 0, 100, 100};
    world.desktop().addOwnWindow(panel);
    OwnWindowSpec hidden = tutorial;
    hidden.title = "Sliverine";
    hidden.visible = false;
    world.desktop().addOwnWindow(hidden);
    console->run("windows");
    ASSERT_GE(printed.size(), 2u);
    // The heading being second to last shows that exactly one row follows it; a row for the panel
    // or for the hidden window would push it further up.
    EXPECT_EQ(printed[printed.size() - 2], "the program's own windows:");
    EXPECT_EQ(printed.back(), "  " + std::to_string(number) + " \"Sliverine Tutorial\" 326,55 860x829");
    printed.clear();
    console->run("windows notes");
    EXPECT_THAT(printed, Not(Contains(HasSubstr("Sliverine Tutorial")))) << "only that application's windows";
}

TEST_F(ConsoleTest, WindowsListsTheProgramsAlertsAndAboutPanelWithTheirFrames) {
    auto alert = Alert::make();
    alert->messageText = "You're up to date!";
    alert->show();
    Application::shared().orderFrontStandardAboutPanel();
    world.runUntilIdle();
    console->run("windows");
    // Formats the frame as the console does. The global frame is needed here, since the rows are
    // given in the desktop's coordinates, the same ones a click line takes.
    const auto frameOf = [](const Window& w) {
        const auto g = w.globalFrame();
        return number(g.minX()) + "," + number(g.minY()) + " " + number(g.width()) + "x" + number(g.height());
    };
    const auto about = Application::shared().aboutPanel();
    // The About panel was ordered front after the alert, so it is the key window, and the alert's
    // row below ends without ", key".
    EXPECT_THAT(printed, Contains("  " + std::to_string(about->windowNumber()) + " About panel " + frameOf(*about) + ", key"));
    EXPECT_THAT(printed, Contains("  " + std::to_string(alert->window()->windowNumber()) + " alert \"You're up to date!\" " +
                                  frameOf(*alert->window())));
    // The alert and the panel belong to the shared Application and not to the fixture, so the test
    // takes both down itself.
    alert->pressReturn();
    about->orderOut();
}

// Follows the printed directions as a person would: with the menu closed the console prints the
// click that opens it, with the menu open it prints the rows and their clicks. Each printed click
// is fed back as a line, so a wrong position fails the test even where the text looks right.
TEST_F(ConsoleTest, MenuPrintsTheClicksThatOpenTheProgramsItemAndChooseItsRows) {
    console->run("menu");
    EXPECT_THAT(printed, ElementsAre("no menu is open"));
    printed.clear();

    auto item = StatusBar::system().statusItem(squareStatusItemLength);
    item->button()->setToolTip("Sliverine — Paused");
    std::vector<std::string> chosen;
    auto menu = Menu::make();
    // With automatic enabling on, a menu decides for itself which items are enabled and may
    // override setEnabled(false) on the "Paused" row.
    menu->autoenablesItems = false;
    auto paused = MenuItem::make("Paused");
    paused->setEnabled(false);
    menu->addItem(paused);
    menu->addItem(MenuItem::separator());
    auto retile = MenuItem::make("Re-tile Windows", [&](MenuItem&) { chosen.push_back("retile"); });
    // The shortcut is part of the title, set off by a tab; the expected row shows it after two
    // spaces instead.
    retile->setAttributedTitle(AttributedString("Re-tile Windows").append("\t⌃⌥⇧T", {}));
    retile->setState(MenuItem::State::on);
    menu->addItem(retile);
    item->setMenu(menu);

    console->run("menu");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "menu-bar item \"Sliverine — Paused\": click 1492 13");
    // The click stands at the end of the printed line, so everything from "click " on is a
    // complete console line.
    events(printed[0].substr(printed[0].find("click ")));
    ASSERT_TRUE(menu->isOpen());
    printed.clear();
    console->run("menu");
    ASSERT_EQ(printed.size(), 3u);
    // A row without a check mark is indented two columns further, so its title lines up with that
    // of the checked row. Being disabled, it has no click.
    EXPECT_EQ(printed[0], "    Paused (disabled)");
    EXPECT_EQ(printed[1], "  -");
    EXPECT_THAT(printed[2], ::testing::StartsWith("  ✓ Re-tile Windows  ⌃⌥⇧T: click "));
    events(printed[2].substr(printed[2].find("click ")));
    EXPECT_FALSE(menu->isOpen());
    EXPECT_THAT(chosen, ElementsAre("retile"));
    // The status bar is shared by the whole program, so an item left in it would outlive this
    // test.
    StatusBar::system().removeStatusItem(item);
}

TEST_F(ConsoleTest, ControlsListsTheControlsOnScreenWithTheClicksThatReachThem) {
    console->run("controls");
    EXPECT_THAT(printed, ElementsAre("no controls of the program are on screen"));
    printed.clear();

    // The bindings below refer to these variables, so they are declared before the form and
    // outlive it. A click on a control writes straight into them.
    bool dim = false, below = false;
    std::string look = "System";
    double gap = 4;
    auto host = std::make_shared<forms::FormHost>([&] {
        namespace f = forms;
        // The window is 160 high and the spacer alone takes 200, which pushes "Below" out of view.
        // That leaves the heading and four controls, five lines in all.
        return f::vstack({f::toggle("Dim", f::Binding<bool>::to(dim)),
                          f::picker("Look", f::Binding<std::string>::to(look),
                                    {f::Choice<std::string>("System", "System"), f::Choice<std::string>("Dark", "Dark")},
                                    f::PickerStyle::segmented),
                          f::stepper("Gap", f::Binding<double>::to(gap), 0, 10, 2),
                          f::button("Later", [] {}).disabledIf(true), f::spacer(200), f::toggle("Below", f::Binding<bool>::to(below))},
                         6, f::Alignment::leading)
            .padded(10);
    });
    auto window = showForm(host);

    console->run("controls");
    ASSERT_EQ(printed.size(), 5u) << "the toggle below the window's bottom is not listed";
    EXPECT_EQ(printed[0], "window " + std::to_string(window->windowNumber()) + " \"Form\":");
    EXPECT_THAT(printed[1], ::testing::MatchesRegex("  toggle \"Dim\" = off: click [0-9]+ [0-9]+"));
    EXPECT_THAT(printed[2], ::testing::MatchesRegex(
                                "  segmented picker \"Look\" = System: \"System\" click [0-9]+ [0-9]+, \"Dark\" click [0-9]+ [0-9]+"));
    EXPECT_THAT(printed[3], ::testing::MatchesRegex("  stepper \"Gap\" = 4: up click [0-9]+ [0-9]+, down click [0-9]+ [0-9]+"));
    EXPECT_EQ(printed[4], "  button \"Later\" (disabled)");

    // The printed clicks reach the controls.
    const auto clicks = printed;
    // Takes the first click after the marker and everything to the end of the line. It therefore
    // suits only the last click of a row: asked for "up ", it would also carry along ", down click
    // ..." and give no valid line.
    const auto clickAfter = [](const std::string& line, const std::string& marker) {
        const auto at = line.find(marker);
        return line.substr(line.find("click ", at));
    };
    events(clickAfter(clicks[1], ": "));
    events(clickAfter(clicks[2], "\"Dark\""));
    events(clickAfter(clicks[3], "down "));
    EXPECT_TRUE(dim);
    EXPECT_EQ(look, "Dark");
    // One press of "down" takes the step of 2 from 4.
    EXPECT_EQ(gap, 2);
    printed.clear();
    console->run("controls");
    ASSERT_EQ(printed.size(), 5u);
    EXPECT_THAT(printed[1], HasSubstr("\"Dim\" = on: "));
    EXPECT_THAT(printed[2], HasSubstr("\"Look\" = Dark: "));
    EXPECT_THAT(printed[3], HasSubstr("\"Gap\" = 2: "));
    window->orderOut();
    printed.clear();
    console->run("help");
    EXPECT_THAT(printed, Contains(::testing::StartsWith("controls")));
}

// The form's y is counted from the bottom of the 982-high display, so 300 to 460 there is 522 to
// 682 from the top. Notes is moved to y 480 to 580 and x 100 to 600, across the top part of the
// form. Whatever the toggle's height, the padding, gaps and spacer put the stepper at 604 or
// lower, clear of it.
TEST_F(ConsoleTest, ControlsUnderAnotherApplicationsWindowNameItInsteadOfAClick) {
    bool dim = false;
    double gap = 4;
    auto host = std::make_shared<forms::FormHost>([&] {
        namespace f = forms;
        return f::vstack({f::toggle("Dim", f::Binding<bool>::to(dim)), f::spacer(60),
                          f::stepper("Gap", f::Binding<double>::to(gap), 0, 10, 2)},
                         6, f::Alignment::leading)
            .padded(10);
    });
    auto window = showForm(host);
    console->run("controls");
    ASSERT_EQ(printed.size(), 3u);
    // Kept from the time when the form was in front; the last check sends it again after Notes has
    // covered that place.
    const std::string dimClick = printed[1].substr(printed[1].find("click "));

    // A click on Notes' window, which lies behind the form's upper half, brings it forward: the
    // toggle lies under it, the stepper below it does not.
    auto& d = world.desktop();
    ASSERT_TRUE(d.moveWindow(11, {100, 480}));
    ASSERT_TRUE(d.resizeWindow(11, {500, 100}));
    // At x 150 the click misses the form, which begins at 200, and lands on the part of Notes'
    // window that sticks out to its left.
    events("click 150 500");
    ASSERT_EQ(d.frontmost(), notes);
    printed.clear();
    console->run("controls");
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[1], "  toggle \"Dim\" = off: covered by window 11 \"Shopping\" of Notes");
    EXPECT_THAT(printed[2], ::testing::MatchesRegex("  stepper \"Gap\" = 4: up click [0-9]+ [0-9]+, down click [0-9]+ [0-9]+"));

    // What it says is so: the toggle's old click lands on Notes' window and leaves it off.
    events(dimClick);
    EXPECT_FALSE(dim);
    EXPECT_EQ(d.frontmost(), notes);
    window->orderOut();
}

// submit() queues lines where run() acts at once. At 0.4 s the wait still holds back everything
// behind it; by 0.6 s all three are done, in order. A line that is not understood answers false,
// after the lines before it have run.
TEST_F(ConsoleTest, LinesHandedOverRunOneAfterAnotherAndWaitHoldsBackTheNext) {
    std::vector<std::string> done;
    console->submit("wait 0.5", [&](bool ok) { done.push_back(ok ? "wait" : "wait?"); });
    console->submit("move 5 5", [&](bool ok) { done.push_back(ok ? "move" : "move?"); });
    console->submit("mvoe 6 6", [&](bool ok) { done.push_back(ok ? "mvoe" : "mvoe?"); });
    world.advance(0.4);
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(world.input().pointerLocation(), Point(0, 0));
    world.advance(0.2);
    EXPECT_THAT(done, ElementsAre("wait", "move", "mvoe?"));
    EXPECT_EQ(world.input().pointerLocation(), Point(5, 5));
}

// Checks both the exact text and that a refused line has no effect at all. "key a cmdd+b" begins
// with a good combination and must still send nothing, so a whole line has to be read before any
// of it is acted on. "space Built-in 3" is refused although a Space with id 3 exists, because the
// number counts within the named display.
TEST_F(ConsoleTest, BadLinesPrintOneErrorWithTheNearestFormAndChangeNothing) {
    struct Case {
        std::string line;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"kee ctrl+a", "error: \"kee\" is not understood; nearest: key COMBO [COMBO ...] (e.g. key ctrl+opt+right)"},
        {"xyzzy", "error: \"xyzzy\" is not understood; \"help\" lists the lines"},
        {"key ctrl+blah", "error: key: \"blah\" is neither a modifier nor a key; usage: key COMBO [COMBO ...] (e.g. key ctrl+opt+right)"},
        {"key a cmdd+b", "error: key: \"cmdd\" is neither a modifier nor a key; usage: key COMBO [COMBO ...] (e.g. key ctrl+opt+right)"},
        {"key", "error: key: a word is missing; usage: key COMBO [COMBO ...] (e.g. key ctrl+opt+right)"},
        {"hold cmd+x", "error: hold: \"x\" is not a modifier (cmd, shift, ctrl, opt, fn, caps); usage: hold MODIFIERS (e.g. hold cmd+shift)"},
        {"type caf\u00e9", "error: type: \"\u00e9\" cannot be typed on the US keyboard; usage: type TEXT (e.g. type hello world)"},
        {"move 10", "error: move: a word is missing; usage: move X Y (e.g. move 700 400)"},
        {"move 10 abc", "error: move: \"abc\" is not a number (y); usage: move X Y (e.g. move 700 400)"},
        {"move 1e7 0", "error: move: x 1e7 is outside -1000000 to 1000000; usage: move X Y (e.g. move 700 400)"},
        {"movewindow 11 nan 0", "error: movewindow: \"nan\" is not a number (x); usage: movewindow WINDOW X Y (e.g. movewindow 12 300 200)"},
        {"click 1 2 3", "error: click: \"3\" is one word too many; usage: click [X Y] [right] (e.g. click 700 400)"},
        {"click 5 x right", "error: click: \"x\" is not a number (y); usage: click [X Y] [right] (e.g. click 700 400)"},
        {"drag 1 2 3 4 0", "error: drag: steps 0 is outside 1 to 600; usage: drag X1 Y1 X2 Y2 [STEPS] [hold] (e.g. drag 300 50 600 120 10)"},
        {"drop", "error: drop: no button is held (\"drag X1 Y1 X2 Y2 hold\" holds one); usage: drop [X Y] (e.g. drop 600 120)"},
        {"scroll 0 -10 sideways", "error: scroll: \"sideways\" is neither notched, continuous nor modifiers; usage: scroll DX DY "
                                  "[notched|continuous] [MODIFIERS] (e.g. scroll 0 -120 continuous shift)"},
        {"swipe 6 left", "error: swipe: fingers 6 is outside 1 to 5; usage: swipe FINGERS left|right|up|down [DISTANCE [SPEED]] "
                         "(e.g. swipe 4 left 0.4 1.5)"},
        {"swipe 2.5 left", "error: swipe: fingers 2.5 is not a whole number; usage: swipe FINGERS left|right|up|down [DISTANCE [SPEED]] "
                           "(e.g. swipe 4 left 0.4 1.5)"},
        {"swipe 3 sideways", "error: swipe: \"sideways\" is not a direction (left, right, up, down); usage: swipe FINGERS "
                             "left|right|up|down [DISTANCE [SPEED]] (e.g. swipe 4 left 0.4 1.5)"},
        {"launch Calender", "error: launch: no installed application is called \"Calender\" (nearest: \"Calendar\"); usage: "
                            "launch APPLICATION (e.g. launch Calendar)"},
        {"quitapp Nothing", "error: quitapp: no running application is called \"Nothing\"; usage: quitapp APPLICATION (e.g. quitapp Notes)"},
        {"close 999", "error: close: no application has a window 999 (\"windows\" lists them); usage: close WINDOW (e.g. close 12)"},
        {"resize 11 0 100", "error: resize: width 0 is outside 1 to 100000; usage: resize WINDOW WIDTH HEIGHT (e.g. resize 12 900 700)"},
        {"open Notes \"Draft", "error: a double quote is left open; close it (e.g. open Notes \"Draft\")"},
        {"open Notes Draft 1 2 3", "error: open: a frame takes four numbers: X Y WIDTH HEIGHT; usage: open APPLICATION [TITLE] "
                                   "[X Y WIDTH HEIGHT] (e.g. open Notes \"Draft\" 200 150 600 400)"},
        {"refuse 11 wider", "error: refuse: \"wider\" is none of shrink, below, above, nothing; usage: refuse WINDOW "
                            "shrink|below W H|above W H|nothing (e.g. refuse 12 below 600 400)"},
        {"space Built-in 3", "error: space: the Space 3 is outside 1 to 2 (\"Built-in\" has 2 Spaces); usage: space [DISPLAY] "
                             "NUMBER (e.g. space \"Built-in Display\" 2)"},
        {"disconnect Projector", "error: disconnect: no display is called \"Projector\" (\"displays\" lists them); usage: "
                                 "disconnect DISPLAY (e.g. disconnect \"Studio Monitor\")"},
        {"wait -1", "error: wait: seconds -1 is outside 0 to 3600; usage: wait SECONDS (e.g. wait 0.5)"},
        {"quit now", "error: quit: \"now\" is one word too many; usage: quit (e.g. quit)"},
    };
    auto& d = world.desktop();
    // Snapshots compared after the loop. They catch changes to windows, displays or applications
    // that send no input event.
    const auto windows = d.windows();
    const auto displays = d.displays();
    const auto applications = d.applications();
    for (const auto& c : cases) {
        printed.clear();
        const auto outcome = console->run(c.line);
        // Gives events that a refused line might have scheduled a second to arrive before the
        // delivery list is checked.
        world.advance(1);
        EXPECT_TRUE(outcome.error) << c.line;
        EXPECT_THAT(printed, ElementsAre(c.error)) << c.line;
        EXPECT_TRUE(world.input().deliveries().empty()) << c.line;
        // The mask leaves out the device-specific bits, so only real modifiers count. "hold cmd+x"
        // must not leave cmd down.
        EXPECT_EQ(world.input().modifierFlags() & ModifierFlag::deviceIndependentMask, 0u) << c.line;
    }
    EXPECT_EQ(d.windows(), windows);
    EXPECT_EQ(d.displays(), displays);
    EXPECT_EQ(d.applications(), applications);
    EXPECT_EQ(quits, 0);
}

TEST_F(ConsoleTest, WindowsNamesTheKeyWindowTheDisplayAndTheSpaceAndMarksParkedWindows) {
    auto& d = world.desktop();
    testsupport::launchApp(d, "Mail");
    // The order sets the scene: Inbox is opened last and lies in front of Parked, then Notes is
    // activated, so Mail's front window is its main window but not the focused one. Parked spans x
    // -599 to 1, which leaves one point of it on the first display.
    for (const auto* line : {"open Mail \"Parked\" -599 100 600 400", "open Mail \"Inbox\" 1600 100 600 400", "activate Notes"})
        EXPECT_FALSE(console->run(line).error) << line;
    world.runUntilIdle();
    printed.clear();
    console->run("windows Mail");
    EXPECT_THAT(printed, ElementsAre(HasSubstr("\"Mail\" (process"), HasSubstr(" \"Inbox\" 1600,100 600x400 on display 2 Space 1, main"),
                                     HasSubstr(" \"Parked\" -599,100 600x400 on display 1, parked, Space 1")))
        << "the key window is the frontmost application's; a Space is numbered on its own display";
    console->run("space Built-in 2");
    console->run("open Mail \"Later\" 100 100 300 200");
    world.runUntilIdle();
    printed.clear();
    console->run("windows Mail");
    EXPECT_THAT(printed, Contains(HasSubstr("\"Later\" 100,100 300x200 on display 1 Space 2")));
    // Makes the second display the current one, so "There" is expected on Space 1, that display's
    // own numbering for the Space with id 3.
    console->run("space Side 1");
    console->run("open Mail \"There\" 1700 100 300 200");
    world.runUntilIdle();
    printed.clear();
    console->run("windows Mail");
    EXPECT_THAT(printed, Contains(HasSubstr("\"There\" 1700,100 300x200 on display 2 Space 1")));

    // Where frames lie, the sliver of a parked window and a frame off every display included.
    const auto displays = d.displays();
    struct Case {
        Rect frame;
        std::optional<DisplayID> display;
        bool parked;
    };
    // The display holding the larger part of the frame wins: from x 1400, 112 points lie on the
    // first and 488 on the second. At 1511 one point is left on the first, but the rest is on the
    // second, so the window is not parked. At -599, at 3431 and at y 1079 a single point is all
    // that any display shows, and that is parked. A frame touching no display has neither.
    const std::vector<Case> cases = {
        {{100, 100, 300, 200}, 1, false},  {{1400, 100, 600, 200}, 2, false}, {{1511, 100, 600, 200}, 2, false},
        {{-599, 100, 600, 200}, 1, true},  {{3431, 100, 600, 200}, 2, true},  {{1600, 1079, 300, 200}, 2, true},
        {{5000, 5000, 10, 10}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // The fixture has a member of the same name, but a name before "::" is looked up among
        // namespaces and types only, so this means the namespace.
        const auto place = console::framePlace(displays, c.frame);
        EXPECT_EQ(place.display, c.display) << c.frame.origin.x << "," << c.frame.origin.y;
        EXPECT_EQ(place.parked, c.parked) << c.frame.origin.x << "," << c.frame.origin.y;
    }
    WindowState lost;
    lost.frame = {5000, 5000, 10, 10};
    lost.space = 3;
    // The Space's own display is named when the frame does not lie on it; a number alone would be
    // taken for a Space of the frame's display.
    EXPECT_EQ(console::windowPlaceText(displays, lost), "off every display, Space 1 of display 2");
    WindowState across;
    across.frame = {100, 100, 300, 200};
    across.space = 3;
    EXPECT_EQ(console::windowPlaceText(displays, across), "display 1, Space 1 of display 2");
    // Being on every Space takes precedence, and the Space id still set in the state is ignored.
    across.onAllSpaces = true;
    EXPECT_EQ(console::windowPlaceText(displays, across), "display 1, every Space");
}

TEST_F(ConsoleTest, ALineOverTheLimitIsRefusedWholeAndALongWordGetsNoSuggestion) {
    // A valid move followed by enough blanks to pass the limit. If the console cut the line short
    // instead of refusing it, the pointer would go to 1,2, which the check on its location rules
    // out.
    const std::string longLine = "move 1 2" + std::string(Console::kLongestLine, ' ');
    printed.clear();
    EXPECT_TRUE(console->run(longLine).error);
    EXPECT_THAT(printed, ElementsAre("error: the line is longer than 65536 bytes, the most the console reads; it was skipped"));
    EXPECT_EQ(world.input().pointerLocation(), Point(0, 0));
    printed.clear();
    // Exactly at the limit, so the line is read and fails only as an unknown word.
    EXPECT_TRUE(console->run(std::string(Console::kLongestLine, 'k')).error);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_THAT(printed[0], HasSubstr("is not understood; \"help\" lists the lines"));
    // One letter over the longest word that gets a suggestion; the short "kee" after it shows that
    // the same list does give one.
    EXPECT_EQ(console::nearestWord(std::string(console::kLongestSuggestedWord + 1, 'k'), {"key"}), std::nullopt);
    EXPECT_EQ(console::nearestWord("kee", {"key"}), "key");
}

// Parses a combination and prints it again, which must give back the same text. The samples
// therefore name their modifiers in the printed order: ctrl, opt, shift, cmd.
TEST(ConsoleText, CombinationsArePrintedAsTheKeyLineReadsThem) {
    for (const std::string text : {"ctrl+opt+right", "ctrl+opt+shift+h", "cmd+=", "ctrl+opt+[", "f5", "ctrl+opt+shift+cmd+home"}) {
        std::string error;
        const auto combo = console::parseKeyCombination(text, &error);
        ASSERT_TRUE(combo) << error;
        EXPECT_EQ(console::combinationText(combo->keyCode, combo->flags), text);
    }
    // A key code without a name is printed as its decimal number: 0xFFF is 4095.
    EXPECT_EQ(console::combinationText(0xFFF, 0), "key 4095");
}

}  // namespace
