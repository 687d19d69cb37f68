/*
 * Checks how global hot keys are registered and how presses are dispatched, using a simulated
 * world in place of the real system. A test hands bindings to the manager, which registers each
 * combination under a number, and a press travels back from that number to an action and its
 * combination. The fixture logs both outputs, the actions run and the failure lists reported. The
 * command runs from a queue after the handler has answered, so a test must drain the world before
 * it looks at the log. Some tests press simulated keys, while others call the handler directly
 * with events built by hand.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/input/HotKeys.hpp"
#include "platform/sim/HotKeyRegistry.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/UsKeyboard.hpp"
#include "platform/sim/World.hpp"
#include "system/HotKeyManager.hpp"
#include "system/ShortcutStatus.hpp"

using namespace sliverine;
using platform::sim::key;
using To = platform::sim::InputDevices::Delivery::To;

namespace {

// Modifiers in the mask form that bindings and registrations use. Key presses carry flags instead,
// and `press` converts between the two.
constexpr std::uint32_t kCtrlOpt = KeyCombo::controlMask | KeyCombo::optionMask;
const std::uint32_t kSignature = platform::fourCharCode("SLVM");

KeyCombo ctrlOpt(const char* name) { return KeyCombo{key(name), kCtrlOpt}; }

// Member order matters: `input` refers into `world`, so the world must be built first, and being
// declared first it is also destroyed last, after the manager has let go of its registrations.
// `pressed` and `reports` grow in callback order, which lets tests compare whole sequences and
// also notice calls that should not have come.
struct HotKeyManagerTest : ::testing::Test {
    platform::sim::World world;
    platform::sim::InputDevices& input = world.input();
    std::shared_ptr<HotKeyManager> manager = HotKeyManager::create();
    std::vector<std::pair<Action, KeyCombo>> pressed;
    std::vector<HotKeyFailures> reports;

    HotKeyManagerTest() {
        manager->onAction = [this](Action action, KeyCombo combo) { pressed.emplace_back(action, combo); };
        manager->onFailuresChange = [this](const HotKeyFailures& failures) { reports.push_back(failures); };
    }

    // Returns the ids in the order the simulated registry lists them, so comparisons cover order
    // as well as content. The signature of each registration is checked on the way, which gives
    // every caller that check for free.
    std::vector<std::uint32_t> registeredIDs() const {
        std::vector<std::uint32_t> ids;
        for (const auto& r : input.hotKeys().registrations()) {
            EXPECT_EQ(r.id.signature, kSignature);
            ids.push_back(r.id.id);
        }
        return ids;
    }

    // Goes the whole way from key to callback: the masks become event flags, the key goes through
    // the simulated input, and the queue is drained. Without the last step `pressed` would still
    // be empty on return, because the handler only schedules the command.
    void press(const KeyCombo& combo) {
        std::uint64_t flags = 0;
        if (combo.modifiers & KeyCombo::controlMask) flags |= KeyCombo::controlFlag;
        if (combo.modifiers & KeyCombo::optionMask) flags |= KeyCombo::optionFlag;
        if (combo.modifiers & KeyCombo::shiftMask) flags |= KeyCombo::shiftFlag;
        if (combo.modifiers & KeyCombo::commandMask) flags |= KeyCombo::commandFlag;
        input.pressKey(static_cast<std::uint16_t>(combo.keyCode), flags);
        world.runUntilIdle();
    }
};

// Builds the event without any key going down, so a test can pair a signature and an id that no
// registration has.
platform::HotKeyEvent pressEvent(std::uint32_t signature, std::uint32_t id) {
    return platform::HotKeyEvent::hotKeyPressed({signature, id});
}

}  // namespace

TEST_F(HotKeyManagerTest, IdsFollowTheCommandsOrderAndPressesReachTheirCommand) {
    // Handed in out of order: the walk follows the commands' declared order.
    manager->registerBindings({
        {Action::focusRight, {ctrlOpt("Right")}},
        {Action::focusUp, {}},
        {Action::focusLeft, {ctrlOpt("Left"), ctrlOpt("H")}},
    });
    // Left takes 1, H takes 2 and Right takes 3. Within one action the combinations keep the order
    // of its list, and focusUp, with nothing to register, leaves no gap before focusRight.
    EXPECT_EQ(registeredIDs(), (std::vector<std::uint32_t>{1, 2, 3})) << "an empty list takes no id";
    const std::map<std::uint32_t, HotKeyBinding> expected{
        {1, {Action::focusLeft, ctrlOpt("Left")}},
        {2, {Action::focusLeft, ctrlOpt("H")}},
        {3, {Action::focusRight, ctrlOpt("Right")}},
    };
    // This table is what turns the id in an event back into a command, so it has to agree with the
    // registered ids entry by entry.
    EXPECT_EQ(manager->actions(), expected);
    EXPECT_EQ(manager->refs().size(), 3u);
    EXPECT_TRUE(manager->failures().empty());
    EXPECT_TRUE(reports.empty()) << "no failures before, none now: nothing to report";

    press(ctrlOpt("H"));
    press(ctrlOpt("Right"));
    EXPECT_EQ(pressed, (std::vector<std::pair<Action, KeyCombo>>{{Action::focusLeft, ctrlOpt("H")},
                                                                 {Action::focusRight, ctrlOpt("Right")}}));
    // One answer per press means that a single handler saw it, and noErr means that it claimed the
    // key.
    for (const auto& p : input.hotKeys().presses()) EXPECT_EQ(p.answers, std::vector<platform::OSStatus>{platform::noErr});

    // Registering again replaces everything; the one handler stays.
    manager->registerBindings({{Action::retile, {ctrlOpt("R")}}});
    // Numbering starts at 1 again with each registration, so an id has a meaning only for the
    // current set of bindings: 1 was focusLeft a moment ago and is retile now.
    EXPECT_EQ(registeredIDs(), std::vector<std::uint32_t>{1});
    EXPECT_EQ(input.hotKeys().handlerCount(), 1u);
    pressed.clear();
    press(ctrlOpt("H"));
    EXPECT_TRUE(pressed.empty());
    EXPECT_EQ(input.deliveries().back().to, To::application) << "a dropped hot key reaches the application";

    // Empty bindings are a valid way to give up every key; the id table is emptied along with the
    // registrations.
    manager->registerBindings({});
    EXPECT_TRUE(input.hotKeys().registrations().empty());
    EXPECT_TRUE(manager->actions().empty());
}

TEST_F(HotKeyManagerTest, PressRunsTheCommandLaterOnTheMainQueue) {
    manager->registerBindings({{Action::focusLeft, {ctrlOpt("H")}}});
    const auto event = pressEvent(kSignature, 1);
    // Calling the handler directly leaves the queue untouched, which makes the moment between the
    // answer and the command visible. Id 1 is the only one registered here.
    EXPECT_EQ(HotKeyManager::handleHotKey(&event, manager), platform::noErr);
    EXPECT_TRUE(pressed.empty()) << "the handler answers at once and never runs the command itself";

    // The callback is read when the call runs.
    std::optional<Action> late;
    // Swapped after the handler has answered but before the queue runs. If the callback were
    // captured when the key was pressed, the action would land in `pressed` and `late` would stay
    // empty.
    manager->onAction = [&](Action action, KeyCombo) { late = action; };
    world.runUntilIdle();
    EXPECT_EQ(late, Action::focusLeft);

    // Without a callback, or once the manager is gone, nothing happens.
    manager->onAction = nullptr;
    EXPECT_EQ(HotKeyManager::handleHotKey(&event, manager), platform::noErr);
    world.runUntilIdle();
    manager->onAction = [&](Action, KeyCombo) { ADD_FAILURE() << "ran after the manager was released"; };
    EXPECT_EQ(HotKeyManager::handleHotKey(&event, manager), platform::noErr);
    // The call is already queued when the last owner lets go. The queued work must therefore
    // neither keep the manager alive nor reach its callback, or the failure planted above would
    // fire.
    manager.reset();
    world.runUntilIdle();
    EXPECT_TRUE(input.hotKeys().registrations().empty()) << "a released manager gives its keys back";
}

TEST_F(HotKeyManagerTest, HandlerAnswers) {
    manager->registerBindings({{Action::focusLeft, {ctrlOpt("H")}}});
    // Has the right class and kind but carries no parameter at all, so the lookup of the id itself
    // fails.
    platform::HotKeyEvent noParameter(platform::eventClassKeyboard, platform::eventHotKeyPressed);
    platform::HotKeyEvent wrongType(platform::eventClassKeyboard, platform::eventHotKeyPressed);
    // Eight bytes are as many as two 32-bit numbers take, so it is the declared type of the
    // parameter, not its length, that makes the next event unacceptable.
    const std::array<std::byte, 8> bytes{};
    wrongType.setParameter(platform::eventParamDirectObject, platform::fourCharCode("long"), bytes);
    // Uses id 1, which is registered, so only the signature can cause the refusal. The event after
    // it is the reverse: the right signature with an id beyond the single one in use.
    const auto probe = pressEvent(platform::fourCharCode("SLVP"), 1);
    const auto unknownID = pressEvent(kSignature, 2);
    const auto known = pressEvent(kSignature, 1);

    struct Case {
        const char* what;
        const platform::HotKeyEvent* event;
        bool withManager;
        platform::OSStatus expected;
    };
    const Case cases[] = {
        {"no event", nullptr, true, platform::eventNotHandledErr},
        {"no user data", &known, false, platform::eventNotHandledErr},
        {"no hot-key id", &noParameter, true, platform::eventParameterNotFoundErr},
        {"an id of another type", &wrongType, true, platform::paramErr},
        {"the settings window's probe signature", &probe, true, platform::eventNotHandledErr},
        {"an id not registered now", &unknownID, true, platform::eventNotHandledErr},
        {"a registered id", &known, true, platform::noErr},
    };
    // A null manager stands for a handler called without user data. The handler has to answer
    // that, and a null event, with a status.
    for (const Case& c : cases) {
        EXPECT_EQ(HotKeyManager::handleHotKey(c.event, c.withManager ? manager : nullptr), c.expected) << c.what;
    }
    world.runUntilIdle();
    // Of the seven calls only the last was accepted, so exactly one command may have been queued.
    // A larger count would mean that a refused event still ran something.
    EXPECT_EQ(pressed.size(), 1u);

    // A press that raced a re-registration finds its id gone.
    manager->registerBindings({});
    // The event still carries id 1, which was valid when it was built. The id is looked up when
    // the handler runs, so the press is declined and runs no old command.
    EXPECT_EQ(HotKeyManager::handleHotKey(&known, manager), platform::eventNotHandledErr);
}

TEST_F(HotKeyManagerTest, RefusedCombinationsAreCollectedAndReportedOnChange) {
    // Sets up two kinds of refusal: K is held elsewhere and gives an error status, while N reports
    // success but hands back no reference.
    input.hotKeys().takeCombination(key("K"), kCtrlOpt);
    input.hotKeys().answerWithoutReference(key("N"), kCtrlOpt);
    const Bindings bindings{
        {Action::focusLeft, {ctrlOpt("H"), ctrlOpt("K")}},
        {Action::focusRight, {ctrlOpt("N"), ctrlOpt("L")}},
        {Action::retile, {ctrlOpt("H")}},  // the same combination as focusLeft
    };
    manager->registerBindings(bindings);

    // The attempts run H, K, N, L, H with ids 1 to 5. The second, third and fifth fail, the fifth
    // because the first already holds H, and the list keeps that order.
    const HotKeyFailures expected{
        {ctrlOpt("K"), platform::eventHotKeyExistsErr},
        {ctrlOpt("N"), 0},  // success without a reference registers nothing
        {ctrlOpt("H"), platform::eventHotKeyExistsErr},
    };
    EXPECT_EQ(manager->failures(), expected);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], expected);
    EXPECT_EQ(registeredIDs(), (std::vector<std::uint32_t>{1, 4})) << "every combination tried takes an id";

    // The doubly bound combination still works, for the earlier command.
    press(ctrlOpt("H"));
    EXPECT_EQ(pressed, (std::vector<std::pair<Action, KeyCombo>>{{Action::focusLeft, ctrlOpt("H")}}));

    // The same failures again: not reported again.
    manager->registerBindings(bindings);
    // The new list is compared with the previous one, so registering again with an unchanged
    // outcome stays silent.
    EXPECT_EQ(reports.size(), 1u);

    // Another program lets go of a key: the change is reported.
    input.hotKeys().releaseCombination(key("K"), kCtrlOpt);
    manager->registerBindings(bindings);
    ASSERT_EQ(reports.size(), 2u);
    // K can now be registered and drops out of the list, while N and H fail as before.
    EXPECT_EQ(reports[1], (HotKeyFailures{{ctrlOpt("N"), 0}, {ctrlOpt("H"), platform::eventHotKeyExistsErr}}));

    // A different status for the same combination is a change too.
    input.hotKeys().takeCombination(key("L"), kCtrlOpt, -9879);
    input.hotKeys().answerWithoutReference(key("N"), kCtrlOpt, false);
    input.hotKeys().takeCombination(key("N"), kCtrlOpt, -9879);
    manager->registerBindings(bindings);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2], (HotKeyFailures{{ctrlOpt("N"), -9879},
                                          {ctrlOpt("L"), -9879},
                                          {ctrlOpt("H"), platform::eventHotKeyExistsErr}}));
}

TEST_F(HotKeyManagerTest, SuspensionHoldsEveryKeyUntilTheLastReasonEnds) {
    const Bindings first{{Action::focusLeft, {ctrlOpt("H")}}};
    manager->registerBindings(first);
    // Nothing bound so far uses J. It is taken now so that the later bindings fail, which shows
    // when registration is really attempted.
    input.hotKeys().takeCombination(key("J"), kCtrlOpt);

    manager->setSuspended(true, HotKeySuspension::recording);
    EXPECT_TRUE(input.hotKeys().registrations().empty());
    press(ctrlOpt("H"));
    EXPECT_TRUE(pressed.empty());
    EXPECT_EQ(input.deliveries().back().to, To::application) << "the key reaches the application in front";

    // The two reasons overlap, and the first to start is also the first to end. Suspension is held
    // per reason, so a single on/off flag would release the keys too early here.
    manager->setSuspended(true, HotKeySuspension::tutorial);
    manager->setSuspended(false, HotKeySuspension::recording);
    EXPECT_TRUE(input.hotKeys().registrations().empty()) << "the tutorial still holds the keys";
    manager->setSuspended(false, HotKeySuspension::recording);  // not there: nothing happens
    EXPECT_TRUE(input.hotKeys().registrations().empty());

    // Bindings handed in meanwhile are only stored...
    const Bindings second{{Action::focusRight, {ctrlOpt("L"), ctrlOpt("J")}}};
    manager->registerBindings(second);
    EXPECT_TRUE(input.hotKeys().registrations().empty());
    EXPECT_EQ(manager->bindings(), second);
    // J is bound and taken, yet nothing is reported, because no registration was attempted while
    // the keys were held.
    EXPECT_TRUE(reports.empty());

    // ...and registered when the last reason ends.
    manager->setSuspended(false, HotKeySuspension::tutorial);
    EXPECT_TRUE(manager->suspensions().empty());
    // L gets id 1 and J is refused on its attempt, so this one step yields both a working key and
    // the first failure report.
    EXPECT_EQ(registeredIDs(), std::vector<std::uint32_t>{1});
    EXPECT_EQ(manager->actions().at(1), (HotKeyBinding{Action::focusRight, ctrlOpt("L")}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (HotKeyFailures{{ctrlOpt("J"), platform::eventHotKeyExistsErr}}));
    press(ctrlOpt("L"));
    EXPECT_EQ(pressed, (std::vector<std::pair<Action, KeyCombo>>{{Action::focusRight, ctrlOpt("L")}}));

    // Unregistering keeps the failures and the bindings.
    manager->unregisterAll();
    // Only the live registrations and their references go. What was asked for, and what was
    // refused last time, stay readable.
    EXPECT_TRUE(input.hotKeys().registrations().empty());
    EXPECT_TRUE(manager->refs().empty());
    EXPECT_EQ(manager->failures().size(), 1u);
    EXPECT_EQ(manager->bindings(), second);
}

// Both calls must return the same object, so that a writer and a reader who fetch it separately
// share one list.
TEST(ShortcutStatusTest, OneSharedInstancePublishesTheRefusedCombinations) {
    auto status = ShortcutStatus::makeShared();
    EXPECT_EQ(status, ShortcutStatus::makeShared());
    std::vector<std::size_t> seen;
    auto subscription = status->failed.publisher().sink([&](const auto& failed) { seen.push_back(failed.size()); });
    status->failed = {ctrlOpt("H"), ctrlOpt("K")};
    status->failed = {};
    // The leading 0 is the current value, delivered on subscribing; the 2 and the final 0 are the
    // two assignments. Ending on an empty list also leaves the shared instance as it was found.
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 2, 0}));
}
