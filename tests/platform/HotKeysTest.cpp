/*
 * Registers hot keys in a simulated world, presses simulated keys and checks where each press ends
 * up and which statuses the calls give back. A test first arranges the world (combinations held
 * elsewhere, a front application), then registers combinations and installs handlers through the
 * fixture's two helpers. A press does not run a handler at once, so `runUntilIdle` has to come
 * before a test looks at what a handler saw. Results are read from two sides: the ids the handlers
 * recorded, and the simulator's own lists of registrations, presses and deliveries.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/foundation/Process.hpp"
#include "platform/input/Event.hpp"
#include "platform/input/HotKeys.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/HotKeyRegistry.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/UsKeyboard.hpp"
#include "platform/sim/World.hpp"

using namespace platform;
using To = sim::InputDevices::Delivery::To;

namespace {

// The same two modifiers in two encodings. Registration takes `HotKeyModifier` bits while
// simulated presses carry `ModifierFlag` bits, so these constants are not interchangeable.
constexpr std::uint32_t kCtrlOpt = HotKeyModifier::control | HotKeyModifier::option;
constexpr std::uint64_t kCtrlOptFlags = ModifierFlag::control | ModifierFlag::option;
const std::uint32_t kSignature = fourCharCode("SLVM");

struct HotKeysTest : ::testing::Test {
    sim::World world;
    // Has to stay below `world`: members are initialised in declaration order, and this reference
    // is obtained from it.
    sim::InputDevices& input = world.input();

    // All hot keys made here share one signature, so the id alone tells them apart. An empty
    // result does not by itself mean failure, because a registration can succeed without a
    // reference; pass `status` where the difference matters.
    HotKeyRef registerCombo(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id, OSStatus* status = nullptr) {
        HotKeyRef ref;
        const OSStatus s = registerEventHotKey(keyCode, modifiers, {kSignature, id}, applicationEventTarget(), 0, &ref);
        if (status) *status = s;
        return ref;
    }

    /// Installs a handler that records the hot-key id of each event it sees and answers `answer`.
    EventHandlerRef installRecorder(std::vector<HotKeyID>& seen, OSStatus answer) {
        // The handler below keeps a reference to `seen`, so the caller's vector has to outlive
        // every later run of the main queue. `answer` is copied.
        const EventTypeSpec spec{eventClassKeyboard, eventHotKeyPressed};
        EventHandlerRef ref;
        const OSStatus s = installEventHandler(
            applicationEventTarget(),
            [&seen, answer](const HotKeyEvent* event) {
                HotKeyID id;
                std::size_t size = 0;
                // The parameter is read as raw bytes into `id`. The reported size must be 8: a
                // 32-bit signature and a 32-bit id.
                const OSStatus read = event->getParameter(eventParamDirectObject, typeEventHotKeyID,
                                                          std::as_writable_bytes(std::span(&id, 1)), &size);
                EXPECT_EQ(read, noErr);
                EXPECT_EQ(size, 8u);
                // Recorded before answering, so a handler that answers `eventNotHandledErr` still
                // shows that it was asked.
                seen.push_back(id);
                return answer;
            },
            std::span(&spec, 1), &ref);
        EXPECT_EQ(s, noErr);
        return ref;
    }
};

}  // namespace

TEST(HotKeyIdentity, SignatureIsPackedBigEndian) {
    // The first character lands in the highest byte: S is 0x53, L 0x4C, V 0x56 and M 0x4D, giving
    // 0x534C564D.
    EXPECT_EQ(fourCharCode("SLVM"), 0x534C564Du);
    EXPECT_EQ(eventClassKeyboard, 0x6B657962u);
    EXPECT_EQ(typeEventHotKeyID, 0x686B6964u);
}

TEST_F(HotKeysTest, RegistrationStatuses) {
    // Three special answers are prepared before anything is registered: command-Space is refused
    // with the default status, K with a status of its own, and N reports success but hands back no
    // reference. H is then really registered, so that the table can collide with it.
    input.hotKeys().takeCombination(sim::key("Space"), HotKeyModifier::command);
    input.hotKeys().takeCombination(sim::key("K"), kCtrlOpt, -9879, 501);
    input.hotKeys().answerWithoutReference(sim::key("N"), kCtrlOpt);
    ASSERT_TRUE(registerCombo(sim::key("H"), kCtrlOpt, 1));

    struct Case {
        const char* what;
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        OSStatus status;
        bool hasRef;
    };
    // The rows share one world and successful registrations stay in place, so repeating a free
    // combination further down would turn it into a collision. Caps lock is left out when
    // combinations are compared, whereas shift makes a different one.
    const Case cases[] = {
        {"a free combination", sim::key("L"), kCtrlOpt, noErr, true},
        {"held by another program", sim::key("Space"), HotKeyModifier::command, eventHotKeyExistsErr, false},
        {"held by another program, its own status", sim::key("K"), kCtrlOpt, -9879, false},
        {"registered by the program already", sim::key("H"), kCtrlOpt, eventHotKeyExistsErr, false},
        {"the same with the caps-lock bit carried along", sim::key("H"), kCtrlOpt | HotKeyModifier::capsLock,
         eventHotKeyExistsErr, false},
        {"same key, other modifiers", sim::key("H"), kCtrlOpt | HotKeyModifier::shift, noErr, true},
        {"success without a reference", sim::key("N"), kCtrlOpt, noErr, false},
    };
    for (const Case& c : cases) {
        // Preset to a value that no row expects, so a status left unwritten would fail the
        // comparison.
        OSStatus status = 1;
        // `ref` goes out of scope on each pass, yet the count after the loop is still 3: dropping
        // a reference does not unregister its combination. N adds nothing to that count although
        // its status was `noErr`.
        const HotKeyRef ref = registerCombo(c.keyCode, c.modifiers, 9, &status);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(static_cast<bool>(ref), c.hasRef) << c.what;
    }
    // Only real registrations are held: H, L, and shift-H.
    EXPECT_EQ(input.hotKeys().registrations().size(), 3u);

    // Key 4 is H, already held with these modifiers. Getting `paramErr` instead of
    // `eventHotKeyExistsErr` shows that the unknown target is what decides the answer.
    HotKeyRef bad;
    EXPECT_EQ(registerEventHotKey(4, kCtrlOpt, {kSignature, 1}, EventTarget{42}, 0, &bad), paramErr);
}

TEST_F(HotKeysTest, UnregisterFreesTheCombinationOnce) {
    const HotKeyRef ref = registerCombo(sim::key("H"), kCtrlOpt, 1);
    ASSERT_TRUE(ref);
    EXPECT_EQ(unregisterEventHotKey(ref), noErr);
    EXPECT_EQ(unregisterEventHotKey(ref), paramErr) << "a handle is good for one unregistration";
    EXPECT_EQ(unregisterEventHotKey(HotKeyRef{}), paramErr);
    // Registering the same combination again shows that the first unregistration really released
    // it; otherwise this would answer `eventHotKeyExistsErr`.
    OSStatus status = 1;
    EXPECT_TRUE(registerCombo(sim::key("H"), kCtrlOpt, 2, &status));
    EXPECT_EQ(status, noErr);
}

TEST_F(HotKeysTest, APressReachesTheHandlerOnTheMainQueueWithItsId) {
    std::vector<HotKeyID> seen;
    installRecorder(seen, noErr);
    // Two combinations with different ids, so the recorded id proves which one matched and not
    // merely that something fired.
    registerCombo(sim::key("Left"), kCtrlOpt, 1);
    registerCombo(sim::key("H"), kCtrlOpt, 2);

    input.pressKey(sim::key("H"), kCtrlOptFlags);
    EXPECT_TRUE(seen.empty()) << "handlers run on the main queue";
    world.runUntilIdle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (HotKeyID{kSignature, 2}));

    const auto presses = input.hotKeys().presses();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].answers, std::vector<OSStatus>{noErr});
    // An ordinary press leaves two deliveries, key-down and key-up. A hot-key press leaves a
    // single one, with no separate entry for the release.
    const auto deliveries = input.deliveries();
    ASSERT_EQ(deliveries.size(), 1u) << "a hot key is taken out of the stream: no key reaches an application";
    EXPECT_EQ(deliveries[0].to, To::hotKey);

    // Modifiers held beforehand count as much as those of the press.
    input.holdModifiers(kCtrlOptFlags);
    input.pressKey(sim::key("Left"));
    // The modifiers are released before the queue runs, and the hot key still fires: what counts
    // is the state at the time of the press.
    input.releaseModifiers(kCtrlOptFlags);
    world.runUntilIdle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].id, 1u);
}

TEST_F(HotKeysTest, UnhandledAnswerPassesToTheOlderHandler) {
    std::vector<HotKeyID> older, newer;
    // Installation order matters here, because the newest handler is asked first. Its "not
    // handled" answer is what passes the press on to the older one.
    installRecorder(older, noErr);
    installRecorder(newer, eventNotHandledErr);
    registerCombo(sim::key("H"), kCtrlOpt, 7);

    input.pressKey(sim::key("H"), kCtrlOptFlags);
    world.runUntilIdle();
    EXPECT_EQ(newer.size(), 1u);
    EXPECT_EQ(older.size(), 1u);
    ASSERT_EQ(input.hotKeys().presses().size(), 1u);
    // The answers are listed in the order the handlers were asked, which is the reverse of their
    // installation.
    EXPECT_EQ(input.hotKeys().presses()[0].answers, (std::vector<OSStatus>{eventNotHandledErr, noErr}));
}

TEST_F(HotKeysTest, PressesGoToTheSystemTheHolderOrTheFrontApplication) {
    sim::ApplicationSpec app;
    app.pid = 321;
    // Gives presses that nobody claims a front application to go to.
    ASSERT_TRUE(world.desktop().launch(app));
    ASSERT_TRUE(world.desktop().activate(321));
    std::vector<HotKeyID> seen;
    installRecorder(seen, noErr);
    input.hotKeys().takeCombination(sim::key("K"), kCtrlOpt, eventHotKeyExistsErr, 501);
    // ⌃← is an enabled system shortcut: registering it works, but the system takes the press.
    OSStatus status = 1;
    registerCombo(sim::key("Left"), HotKeyModifier::control, 3, &status);
    EXPECT_EQ(status, noErr);
    registerCombo(sim::key("H"), kCtrlOpt, 4);

    input.pressKey(sim::key("Left"), ModifierFlag::control);
    input.pressKey(sim::key("K"), kCtrlOptFlags);
    input.pressKey(sim::key("J"), kCtrlOptFlags);  // nobody's hot key
    input.pressKey(sim::key("H"), kCtrlOptFlags);
    world.runUntilIdle();

    std::vector<std::pair<To, std::int32_t>> got;
    // Releases are skipped because the unclaimed J also delivers its key-up, while the expected
    // list has one entry per press.
    for (const auto& d : input.deliveries())
        if (d.event.type() != EventType::keyUp) got.emplace_back(d.to, d.pid);
    // In pressing order: control-Left, K, J, H. The system is recorded with pid 0, a hot key with
    // this process's own id.
    const std::vector<std::pair<To, std::int32_t>> want = {
        {To::system, 0}, {To::otherProgram, 501}, {To::application, 321}, {To::hotKey, processIdentifier()}};
    EXPECT_EQ(got, want);
    // Id 3 is missing although its registration reported `noErr`: success does not promise that
    // presses will arrive.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, 4u);
}

TEST_F(HotKeysTest, ParameterReadsFailWithAStatus) {
    const HotKeyEvent pressed = HotKeyEvent::hotKeyPressed({kSignature, 5});
    HotKeyID id;
    auto out = std::as_writable_bytes(std::span(&id, 1));
    EXPECT_EQ(pressed.getParameter(eventParamDirectObject, typeEventHotKeyID, out), noErr);
    EXPECT_EQ(id, (HotKeyID{kSignature, 5}));
    // A wrong name and a wrong type fail differently: an unknown parameter is "not found", while
    // an existing one requested as another type is a `paramErr`.
    EXPECT_EQ(pressed.getParameter(fourCharCode("kcod"), typeEventHotKeyID, out), eventParameterNotFoundErr);
    EXPECT_EQ(pressed.getParameter(eventParamDirectObject, fourCharCode("TEXT"), out), paramErr);
    // Half of the 8 bytes needed. The read is refused instead of being cut short.
    std::array<std::byte, 4> small{};
    EXPECT_EQ(pressed.getParameter(eventParamDirectObject, typeEventHotKeyID, small), paramErr);
    // Built from class and kind alone, this event carries no hot-key id, so the read that worked
    // above finds nothing.
    HotKeyEvent other(eventClassKeyboard, eventHotKeyPressed);
    EXPECT_EQ(other.getParameter(eventParamDirectObject, typeEventHotKeyID, out), eventParameterNotFoundErr);
}

TEST_F(HotKeysTest, HandlerInstallationChecksItsArguments) {
    const EventTypeSpec spec{eventClassKeyboard, eventHotKeyPressed};
    EventHandlerRef ref;
    auto proc = [](const HotKeyEvent*) { return noErr; };
    // Each of these three calls breaks exactly one argument (target, event list, handler) and
    // keeps the others valid, so each `paramErr` has one possible cause. None of them fills `ref`.
    EXPECT_EQ(installEventHandler(EventTarget{9}, proc, std::span(&spec, 1), &ref), paramErr);
    EXPECT_EQ(installEventHandler(applicationEventTarget(), proc, {}, &ref), paramErr);
    EXPECT_EQ(installEventHandler(applicationEventTarget(), nullptr, std::span(&spec, 1), &ref), paramErr);
    EXPECT_FALSE(ref);
    ASSERT_EQ(installEventHandler(applicationEventTarget(), proc, std::span(&spec, 1), &ref), noErr);
    EXPECT_EQ(removeEventHandler(ref), noErr);
    // As with hot keys, a handle is good for one removal.
    EXPECT_EQ(removeEventHandler(ref), paramErr);
}
