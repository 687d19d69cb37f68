// The Shortcuts tab on a simulated desktop: recording a combination with the program in front
// (the hot keys suspended, the key monitor swallowing presses), conflicts with other commands
// and macOS, refusals by the hot-key service, and the chips' marks.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/FormView.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/sim/HotKeyRegistry.hpp"
#include "platform/sim/InputDevices.hpp"
#include "settings_ui/ShortcutRecorder.hpp"
#include "settings_ui/ShortcutsTab.hpp"
#include "support/SettingsWindowFixture.hpp"
#include "support/WindowImages.hpp"

using namespace sliverine;
using namespace sliverine::test;
constexpr std::uint64_t kCtrl = platform::ModifierFlag::control;
constexpr std::uint64_t kOpt = platform::ModifierFlag::option;
constexpr std::uint64_t kShift = platform::ModifierFlag::shift;

namespace {

// Key codes as the events carry them. kA is 0, so zero is an ordinary key here and can't be used
// to mean "no key".
constexpr std::uint16_t kZ = 6, kQ = 12, kA = 0, kF5 = 96, kEscape = 53;
// Bindings store modifiers as KeyCombo masks, while events carry ModifierFlag bits. Tests press
// with kCtrl | kOpt and compare stored combinations with this constant.
constexpr std::uint32_t kControlOption = KeyCombo::controlMask | KeyCombo::optionMask;

// Opens the Shortcuts tab with the default bindings and collects the commands that hot keys
// trigger. Presses go through the simulated input, so suspension, the key monitor and hot-key
// delivery all take part; handToMonitor() is the one shortcut past that route.
struct ShortcutsTabView : SettingsWindowFixture {
    std::vector<std::pair<Action, KeyCombo>> fired;

    void SetUp() override {
        // Replaces the manager's action callback, so a fired hot key is noted in `fired` together
        // with its combination.
        services->manager->onAction = [this](Action a, KeyCombo k) { fired.emplace_back(a, k); };
        // Set before the tab is shown, so its rows start from the known defaults.
        settings->bindings = defaultBindings();
        show(SettingsTab::shortcuts);
    }

    ShortcutRecorder& recorder() { return controller->shortcutsTab()->recorder(); }
    static std::string recordLabel(Action a) { return "Record a shortcut for “" + title(a) + "”"; }
    // Dereferences the row's "+", which disappears while that row is recording. Call it only for a
    // row that isn't recording, on a visible tab.
    bool record(Action a) { return control(recordLabel(a))->press(); }
    void press(std::uint16_t key, std::uint64_t flags = 0) {
        world.input().pressKey(key, flags);
        world.runUntilIdle();
    }
    /// Hands the recorder's key monitor a press, as the system would for a combination that
    /// never reaches the program's monitors (a system shortcut, another program's hot key).
    void handToMonitor(std::uint16_t key, std::uint64_t flags) {
        platform::Event e(platform::EventType::keyDown);
        e.setIntegerValueField(platform::EventField::keyCode, key);
        e.setFlags(flags);
        // A failed ASSERT leaves only this helper, not the calling test, but it still prevents the
        // null dereference on the next line.
        ASSERT_TRUE(recorder().monitor());
        // The handler's result says whether the event passes on: false means it was swallowed.
        EXPECT_FALSE(recorder().monitor()->handler()(*platform::AppEvent::fromEvent(e))) << "swallowed";
        world.runUntilIdle();
    }
    // Counts what the simulated system holds, not the manager's own list, so zero proves that the
    // keys were really released.
    std::size_t worldRegistrations() { return world.input().hotKeys().registrations().size(); }
    // Returns a copy, so a caller can loop over it while the loop's body removes bindings. The
    // action must have an entry, since at() throws otherwise.
    std::vector<KeyCombo> combos(Action a) { return settings->bindings.get().at(a); }
    platform::sim::InputDevices::Delivery::To lastKeyDown() {
        auto all = world.input().deliveries();
        // Searches from the newest delivery backwards, because other events, such as a key's
        // release, may follow the press. With no key-down at all the result is `suppressed`, so
        // clear old deliveries first when only a new press should count.
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->event.type() == platform::EventType::keyDown) return it->to;
        }
        return platform::sim::InputDevices::Delivery::To::suppressed;
    }
    bool recordingShown() { return host().hasText("Recording…"); }
};

const KeyCombo kControlOptionZ{kZ, kControlOption};
const KeyCombo kF5Combo{kF5, 0};

}  // namespace

// Follows two recordings from the "+" to the stored settings, the system's registrations and
// finally the command. The refused Shift press in between must not end the first recording.
TEST_F(ShortcutsTabView, RecordingEndToEndAddsRegistersAndReachesTheCommand) {
    ASSERT_FALSE(settings->actionFor(kControlOptionZ));
    ASSERT_FALSE(settings->actionFor(kF5Combo));
    // Baseline for the count after recording: the suspension drops it to zero, and afterwards it
    // must be this number plus the two new combinations.
    const auto registered = worldRegistrations();
    ASSERT_GT(registered, 0u);
    EXPECT_TRUE(host().hasText("Click a shortcut to remove it, + to record another. One action can have several."));
    // A section per group, each command with its "+"; only moving has a footer.
    for (ActionGroup group : allCases<ActionGroup>()) {
        EXPECT_TRUE(host().hasText(title(group))) << title(group);
        for (Action a : actions(group)) EXPECT_TRUE(control(recordLabel(a))) << title(a);
    }
    EXPECT_TRUE(host().hasText("Each display edge holds one pinned column per Space. Pinning another column there returns the "
                               "previous one to the strip."));

    ASSERT_TRUE(record(Action::focusLeft));
    EXPECT_EQ(worldRegistrations(), 0u) << "the hot keys are suspended while recording";
    EXPECT_TRUE(recordingShown());
    EXPECT_TRUE(host().hasText("Press the new shortcut… (Esc cancels)"));
    EXPECT_FALSE(control(recordLabel(Action::focusLeft)));

    // Shift alone is no shortcut: a beep, and the recording goes on.
    const int beeps = platform::Application::shared().beepCount();
    press(kA, kShift);
    EXPECT_EQ(platform::Application::shared().beepCount(), beeps + 1);
    // The refused press still went to the monitor, so it was swallowed and didn't reach the
    // program as typing.
    EXPECT_EQ(lastKeyDown(), platform::sim::InputDevices::Delivery::To::localMonitor);
    EXPECT_EQ(recorder().recording(), Action::focusLeft);

    // A function key is accepted without any modifier, unlike the letter pressed with Shift above.
    press(kF5);
    EXPECT_FALSE(recorder().recording());
    EXPECT_FALSE(recordingShown());
    ASSERT_TRUE(record(Action::focusLeft));
    press(kZ, kCtrl | kOpt);
    // New combinations are appended in the order recorded: the two defaults first, then F5, then
    // ⌃⌥Z. The stored array keeps that order, so its index 3 is the Z entry.
    const std::vector<KeyCombo> expected{KeyCombo{123, kControlOption}, KeyCombo{4, kControlOption}, kF5Combo, kControlOptionZ};
    EXPECT_EQ(combos(Action::focusLeft), expected);
    auto storedFocusLeft = (*storedJson("bindings.v1"))["focusLeft"];
    ASSERT_EQ(storedFocusLeft.size(), 4u);
    EXPECT_EQ(storedFocusLeft[3]["keyCode"], kZ);
    EXPECT_EQ(worldRegistrations(), registered + 2) << "registered again, with the new ones";

    // The new combinations now reach the command through the hot-key manager.
    press(kZ, kCtrl | kOpt);
    press(kF5);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0], std::make_pair(Action::focusLeft, kControlOptionZ));
    EXPECT_EQ(fired[1], std::make_pair(Action::focusLeft, kF5Combo));
    EXPECT_EQ(lastKeyDown(), platform::sim::InputDevices::Delivery::To::hotKey);
}

TEST_F(ShortcutsTabView, EscapeRowSwitchesRestoreAndLeavingEndTheRecording) {
    // A snapshot of the stored defaults. Comparing the whole text later catches any write, not
    // just a changed binding.
    const std::string file = defaultsFile();
    ASSERT_TRUE(record(Action::focusLeft));
    // Escape cancels even with Control held; it isn't recorded as ⌃Esc.
    press(kEscape, kCtrl);
    EXPECT_FALSE(recorder().recording());
    EXPECT_EQ(defaultsFile(), file) << "Escape saves nothing";
    EXPECT_TRUE(services->manager->suspensions().empty());

    ASSERT_TRUE(record(Action::focusLeft));
    // Starting on a second row moves the one recording there. The hot keys must stay suspended
    // across the move, which the zero count below confirms.
    ASSERT_TRUE(record(Action::focusRight));
    EXPECT_EQ(recorder().recording(), Action::focusRight);
    EXPECT_TRUE(control(recordLabel(Action::focusLeft))) << "the first row has its + back";
    EXPECT_FALSE(control(recordLabel(Action::focusRight)));
    EXPECT_EQ(worldRegistrations(), 0u);

    press(kEscape);
    EXPECT_FALSE(recorder().recording());

    // An accepted press already on the command only leaves a notice.
    ASSERT_TRUE(record(Action::focusLeft));
    // ⌃⌥H is a default of focusLeft itself, so there is nothing to move: no alert and no write,
    // just the notice.
    press(4, kCtrl | kOpt);
    EXPECT_TRUE(host().hasText("⌃⌥H is already assigned to “" + title(Action::focusLeft) + "”."));
    EXPECT_FALSE(host().alert());
    EXPECT_EQ(defaultsFile(), file);

    // "Restore Defaults" ends a recording and clears the notice.
    ASSERT_TRUE(record(Action::focusUp));
    // The removal also makes the bindings differ from the defaults, so the restore below has
    // something to put back.
    ASSERT_TRUE(control("Remove ⌃⌥H")->press()) << "a chip removes at once, also while recording";
    ASSERT_TRUE(control("Restore Defaults")->press());
    EXPECT_FALSE(recorder().recording());
    EXPECT_FALSE(host().hasText("⌃⌥H is already assigned to “" + title(Action::focusLeft) + "”."));
    EXPECT_EQ(settings->bindings.get(), defaultBindings());
    EXPECT_GT(worldRegistrations(), 0u);

    // Leaving the tab ends it too.
    ASSERT_TRUE(record(Action::focusUp));
    show(SettingsTab::general);
    EXPECT_FALSE(recorder().recording());
    EXPECT_FALSE(recorder().monitor());
    EXPECT_TRUE(services->manager->suspensions().empty());
}

// A clash with another command changes nothing until the alert is answered. The first half cancels
// and expects the stored file unchanged; the second confirms and expects ⌃⌥H to leave focusLeft
// and join the end of focusRight's list.
TEST_F(ShortcutsTabView, ACombinationAnotherCommandHoldsAsksBeforeMovingIt) {
    const std::string right = title(Action::focusRight);
    const std::string left = title(Action::focusLeft);
    ASSERT_TRUE(record(Action::focusRight));
    press(4, kCtrl | kOpt);  // ⌃⌥H, one of focusLeft's
    auto alert = host().alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "⌃⌥H is already in use");
    EXPECT_EQ(alert->message, "“" + left + "” uses ⌃⌥H. Use it for “" + right + "” instead? “" + left + "” keeps its other shortcuts.");
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Use for “" + right + "”", "Cancel"}));
    // The recording ends as the alert appears, so the hot keys don't depend on how or when it is
    // answered.
    EXPECT_TRUE(services->manager->suspensions().empty()) << "the hot keys are back while the alert waits";
    const std::string file = defaultsFile();
    ASSERT_TRUE(host().pressAlertButton("Cancel"));
    EXPECT_FALSE(host().alert());
    EXPECT_EQ(defaultsFile(), file);

    ASSERT_TRUE(record(Action::focusRight));
    press(4, kCtrl | kOpt);
    ASSERT_TRUE(host().pressAlertButton("Use for “" + right + "”"));
    EXPECT_EQ(combos(Action::focusLeft), std::vector<KeyCombo>{KeyCombo(123, kControlOption)}) << "the other keeps its others";
    EXPECT_EQ(combos(Action::focusRight).back(), (KeyCombo{4, kControlOption}));
    EXPECT_FALSE(host().alert());
}

// The conflict alert as a person meets it, by the pointer and the keys alone: the row's "+"
// clicked, ⌃⌥H pressed, the alert listed and drawn over the window, the
// form below taking no click, and the alert answered by a click, by Return or by Escape.
TEST_F(ShortcutsTabView, AClashRecordedByHandAsksThroughAnAlertOverTheWindow) {
    const std::string right = title(Action::focusRight), left = title(Action::focusLeft);
    const KeyCombo h{4, kControlOption}, rightArrow{124, kControlOption};
    // One way of answering the alert. An empty `button` means that `key` is pressed; otherwise
    // `key` is unused, and its 0 is just a filler.
    struct Case {
        const char* how;
        std::string button;  // clicked where `controls` lists it; else a key
        std::uint16_t key;
        bool moved;
    };
    const std::vector<Case> cases{
        {"a click on its first button", "Use for “" + right + "”", 0, true},
        {"a click on Cancel", "Cancel", 0, false},
        {"Return", "", 36, true},
        {"Escape", "", kEscape, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Cases that confirm move ⌃⌥H to focusRight, so each pass needs the defaults back for the
        // clash to occur again.
        settings->bindings = defaultBindings();
        ASSERT_EQ(settings->actionFor(h), Action::focusLeft);
        const auto window = controller->window();
        const auto view = std::dynamic_pointer_cast<platform::FormView>(window->contentView());
        ASSERT_TRUE(view);
        const auto plus = control(recordLabel(Action::focusRight));
        // The control or its frame may be missing; both cases end as an empty optional and are
        // caught by one assertion before the click.
        const auto plusFrame = plus ? view->frameInView(*plus) : std::nullopt;
        ASSERT_TRUE(plusFrame);
        world.input().click(view->rectOnScreen(*plusFrame).center());
        world.runUntilIdle();
        ASSERT_EQ(recorder().recording(), Action::focusRight);
        press(4, kCtrl | kOpt);
        ASSERT_TRUE(host().alert());

        // Listed as the window's alert, with its text and its buttons only.
        EXPECT_NE(lineWith(consoleLine("windows"), "alert \"⌃⌥H is already in use\" over it"), "");
        // Read while the alert is open and reused below: the button clicks come from this listing,
        // as a person at the console would take them.
        const auto listed = consoleLine("controls");
        EXPECT_NE(lineWith(listed, "alert \"⌃⌥H is already in use\": “" + left + "” uses ⌃⌥H."), "");
        EXPECT_EQ(lineWith(listed, "Record a shortcut"), "") << "the form below takes no clicks";
        const std::string use = listedClick(lineWith(listed, "button \"Use for “" + right + "”\""));
        ASSERT_FALSE(use.empty());

        // Drawn where it takes the click: the default button in the accent colour.
        const auto useControl = host().control("Use for “" + right + "”");
        const auto useFrame = useControl ? view->frameInView(*useControl) : std::nullopt;
        ASSERT_TRUE(useFrame);
        const auto button = view->rectOnScreen(*useFrame);
        // The listed click must be the rounded centre of the drawn button, so a button centred at
        // 410.6, 299.5 is listed as "click 411 300". This ties the console's text to the view's
        // geometry.
        EXPECT_EQ(use, "click " + std::to_string(static_cast<int>(std::round(button.midX()))) + " " +
                           std::to_string(static_cast<int>(std::round(button.midY()))));
        // Drawn at scale 1, so one point is one pixel and window coordinates can index the bitmap
        // directly.
        platform::BitmapContext g(window->frame().size, 1, platform::Application::shared().look());
        window->render(g, platform::Rect({0, 0}, window->frame().size));
        // Samples five points inside the left edge at mid-height, clear of the button's centred
        // text. Subtracting the window's origin turns screen coordinates into bitmap ones.
        const std::uint32_t pixel = g.pixel(static_cast<int>(button.minX() + 5 - window->globalFrame().minX()),
                                            static_cast<int>(button.midY() - window->globalFrame().minY()));
        // Compares the blue byte with the red one: 200 against 100 counts as the accent colour,
        // 150 against 100 doesn't. The casts keep the comparison signed.
        EXPECT_GT(static_cast<int>(pixel & 0xFF), static_cast<int>((pixel >> 16) & 0xFF) + 60) << std::hex << pixel;
        // `c` is a reference into `cases`, so comparing addresses picks out the first pass, and
        // the images are written once.
        if (&c == &cases.front()) testsupport::writeWindowImages(*window, "settings-shortcuts-alert");

        // A click on the form below (the row's chip ⌃⌥→) changes nothing.
        const auto chipControl = host().control("Remove ⌃⌥→");
        ASSERT_TRUE(chipControl);
        const auto chip = view->targetsInView(*chipControl);
        ASSERT_FALSE(chip.empty());
        // The chip can still be found through the host although the console doesn't list it, which
        // gives a real spot on the form to click. A click that got through would remove ⌃⌥→.
        const auto p = view->rectOnScreen(chip.front().rect).center();
        consoleLine("click " + std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y)));
        EXPECT_EQ(settings->actionFor(rightArrow), Action::focusRight);
        ASSERT_TRUE(host().alert());

        if (!c.button.empty()) consoleLine(listedClick(lineWith(listed, "button \"" + c.button + "\"")));
        else press(c.key);
        EXPECT_FALSE(host().alert());
        EXPECT_EQ(settings->actionFor(h), c.moved ? Action::focusRight : Action::focusLeft);
        EXPECT_EQ(combos(Action::focusLeft).front(), (KeyCombo{123, kControlOption})) << "the other keeps its others";
        EXPECT_EQ(settings->actionFor(rightArrow), Action::focusRight);
        const auto storedLeft = (*storedJson("bindings.v1"))["focusLeft"];
        // focusLeft starts with two combinations and gives up one if the answer confirmed the
        // move; the stored list must agree with the one in memory.
        EXPECT_EQ(storedLeft.size(), c.moved ? 1u : 2u);
    }
}

// Runs through three outcomes in turn: a clash with macOS alone, one with a command and macOS
// together, and a refusal by the hot-key service. Each step builds on the bindings the previous
// one left.
TEST_F(ShortcutsTabView, SystemShortcutsAndRefusalsThroughTheKeyMonitor) {
    std::optional<KeyCombo> system;
    for (const auto& c : KeyCombo::systemHotKeys()) {
        // Picks a system shortcut that no command holds, the last one if there are several. A held
        // one would bring up the text about the other command in the first step.
        if (!settings->actionFor(c)) system = c;
    }
    ASSERT_TRUE(system) << "the world has system shortcuts no command holds";
    // Turns the stored modifier masks into event flags, the reverse of what recording does, so the
    // monitor can be given the chosen system shortcut.
    auto flags = [](const KeyCombo& c) {
        std::uint64_t f = 0;
        if (c.modifiers & KeyCombo::commandMask) f |= platform::ModifierFlag::command;
        if (c.modifiers & KeyCombo::shiftMask) f |= kShift;
        if (c.modifiers & KeyCombo::optionMask) f |= kOpt;
        if (c.modifiers & KeyCombo::controlMask) f |= kCtrl;
        return f;
    };
    const std::string keys = system->displayText();
    const std::string macOS = "macOS also uses " + keys +
                              " for one of its keyboard shortcuts (System Settings › Keyboard › Keyboard Shortcuts) and usually "
                              "handles it before Sliverine.";

    // macOS alone: "Use Anyway" adds it.
    ASSERT_TRUE(record(Action::center));
    // The extra bit must not end up in the recorded combination, which is compared with the
    // system's own entry after "Use Anyway".
    handToMonitor(static_cast<std::uint16_t>(system->keyCode), flags(*system) | 0x100);  // device bits are ignored
    auto alert = host().alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, keys + " is already in use");
    EXPECT_EQ(alert->message, macOS);
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Use Anyway", "Cancel"}));
    ASSERT_TRUE(host().pressAlertButton("Use Anyway"));
    EXPECT_EQ(combos(Action::center).back(), *system);

    // Both another command and macOS: both paragraphs, and the button moves it.
    ASSERT_TRUE(record(Action::focusUp));
    // The first step gave this shortcut to `center`, so it now clashes with a command as well as
    // with macOS.
    handToMonitor(static_cast<std::uint16_t>(system->keyCode), flags(*system));
    alert = host().alert();
    ASSERT_TRUE(alert);
    const std::string center = title(Action::center), up = title(Action::focusUp);
    EXPECT_EQ(alert->message, "“" + center + "” uses " + keys + ". Use it for “" + up + "” instead? “" + center +
                                  "” keeps its other shortcuts.\n\n" + macOS);
    ASSERT_TRUE(host().pressAlertButton("Use for “" + up + "”"));
    EXPECT_EQ(settings->actionFor(*system), Action::focusUp);

    // Another program holds ⌃⌥Q: refused with its status, whatever else it conflicts with.
    world.input().hotKeys().takeCombination(kQ, kControlOption);
    // Bound to focusDown on purpose: without the refusal this press would offer to move it. The
    // alert with a single "OK" shows that the refusal is decided first.
    settings->assignBinding(KeyCombo{kQ, kControlOption}, Action::focusDown);
    // Taken after the binding above was stored, so the comparison at the end covers the refused
    // recording alone.
    const std::string file = defaultsFile();
    ASSERT_TRUE(record(Action::focusUp));
    handToMonitor(kQ, kCtrl | kOpt);
    alert = host().alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "⌃⌥Q can't be used");
    EXPECT_EQ(alert->message, "macOS didn't accept ⌃⌥Q as a global shortcut (error -9878). Another app may have reserved it. Choose a "
                              "different shortcut.");
    EXPECT_EQ(alert->buttons, std::vector<std::string>{"OK"});
    ASSERT_TRUE(host().pressEscape());
    EXPECT_FALSE(host().alert());
    EXPECT_EQ(defaultsFile(), file);
}

// Puts one shared and one refused shortcut on the same command and compares their chips with an
// ordinary one. Symbol and help text must both tell the three apart.
TEST_F(ShortcutsTabView, ChipsMarkRefusedAndSystemShortcuts) {
    std::optional<KeyCombo> system;
    for (const auto& c : KeyCombo::systemHotKeys()) {
        if (!settings->actionFor(c)) system = c;
    }
    ASSERT_TRUE(system);
    settings->addBinding(*system, Action::center);
    // Fills the failure set directly instead of provoking a refusal, so the test covers how the
    // tab shows a failure and not how one is detected.
    shortcutStatus->failed.set({kControlOptionZ});
    settings->addBinding(kControlOptionZ, Action::center);
    world.runUntilIdle();

    auto failed = control("Remove ⌃⌥Z");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->symbol(), "exclamationmark.triangle.fill");
    EXPECT_EQ(failed->help(), "Remove ⌃⌥Z\nmacOS couldn't register this shortcut, so it doesn't work. Remove it and record another.");
    auto shared = control("Remove " + system->displayText());
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->symbol(), "exclamationmark.circle");
    EXPECT_EQ(shared->help(), "Remove " + system->displayText() + "\nmacOS also uses this shortcut and usually handles it first.");
    auto plain = control("Remove ⌃⌥H");
    EXPECT_EQ(plain->symbol(), "");
    EXPECT_EQ(plain->help(), "Remove ⌃⌥H");
    EXPECT_TRUE(host().hasText("macOS refused some shortcuts. They are marked and won't work until you replace them."));

    // Removing every chip leaves an empty list, stored as such.
    for (const auto& c : combos(Action::center)) ASSERT_TRUE(control("Remove " + c.displayText())->press());
    EXPECT_TRUE(combos(Action::center).empty());
    // An empty array must be stored, not a missing key, so that "no shortcuts" can be told from
    // "nothing stored for this command".
    EXPECT_EQ((*storedJson("bindings.v1"))["center"], platform::Json::array());
}

TEST_F(ShortcutsTabView, ClosingTheWindowEndsTheRecordingAndGivesTheKeysBack) {
    const auto registered = worldRegistrations();
    const std::string file = defaultsFile();

    // The window's closing ends the recording by itself, whether or not its views are told
    // that they disappear.
    ASSERT_TRUE(record(Action::focusLeft));
    // Calls the close notification directly while the window stays open. The tab's views don't
    // disappear, so the recording's end can come from nothing but this call.
    controller->windowWillClose(*controller->window());
    EXPECT_FALSE(recorder().recording());
    EXPECT_FALSE(recorder().monitor());
    EXPECT_TRUE(services->manager->suspensions().empty());
    EXPECT_EQ(worldRegistrations(), registered);

    ASSERT_TRUE(record(Action::focusLeft));
    controller->window()->performClose();
    world.runUntilIdle();
    EXPECT_FALSE(recorder().recording());
    EXPECT_FALSE(recorder().monitor());
    EXPECT_EQ(worldRegistrations(), registered) << "the hot keys are registered again";

    // The program is still in front: the press reaches it and is recorded as nothing.
    ASSERT_EQ(desktop.frontmost(), desktop.ownProcess());
    // Drops earlier deliveries, so the result below can only come from the new press.
    world.input().clearDeliveries();
    press(kZ, kCtrl | kOpt);
    // ⌃⌥Z isn't among the defaults and no monitor is left, so the press takes the ordinary route
    // to the frontmost program.
    EXPECT_EQ(lastKeyDown(), platform::sim::InputDevices::Delivery::To::ownApplication);
    EXPECT_EQ(defaultsFile(), file) << "no binding was recorded";

    show(SettingsTab::shortcuts);
    EXPECT_TRUE(control(recordLabel(Action::focusLeft)));
    EXPECT_FALSE(recordingShown());
}

// Uses a recorder of its own, apart from the tab's, so that it can be destroyed in the middle of a
// recording.
TEST_F(ShortcutsTabView, ARecorderThatGoesAwayLetsKeysPassAndResumesTheHotKeys) {
    auto recorder = ShortcutRecorder::make(*settings, services);
    recorder->setRecording(Action::focusLeft);
    ASSERT_TRUE(recorder->monitor());
    // Keeps the handler beyond the life of its recorder, as if an event were still on its way to
    // it. It must cope with the recorder being gone.
    auto handler = recorder->monitor()->handler();
    EXPECT_EQ(worldRegistrations(), 0u);
    // Drops the test's reference without ending the recording first, so the recorder's own cleanup
    // has to lift the suspension and register the hot keys again.
    recorder.reset();
    EXPECT_TRUE(services->manager->suspensions().empty());
    EXPECT_GT(worldRegistrations(), 0u);
    platform::Event e(platform::EventType::keyDown);
    e.setIntegerValueField(platform::EventField::keyCode, kZ);
    e.setFlags(kCtrl | kOpt);
    EXPECT_TRUE(handler(*platform::AppEvent::fromEvent(e))) << "a handler without its recorder lets the press pass";
    world.input().clearDeliveries();
    press(kZ, kCtrl | kOpt);
    // Pressed through the real input route this time: the monitor was removed with the recorder,
    // otherwise the delivery would read `localMonitor`.
    EXPECT_EQ(lastKeyDown(), platform::sim::InputDevices::Delivery::To::ownApplication);
}
