/*
 * Drives the settings object through adding, assigning, removing, resetting and conflict queries
 * on key bindings. The tests compare up to three things after a step: the bindings in memory, the
 * number of publications, and the JSON record under "bindings.v1". They start from the defaults,
 * with no record stored until the first change. Several steps delete the record on purpose, so
 * that finding it again proves the next call wrote it.
 */
#include "SettingsFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;

namespace {

// The second number is a modifier mask: 0x1800 is control (0x1000) plus option (0x800), and 0x100
// is command. The first two combinations are the defaults of focusRight; kCmdSpace is bound to
// nothing by default.
const KeyCombo kCtrlOptRight{124, 0x1800};
const KeyCombo kCtrlOptL{37, 0x1800};
const KeyCombo kCmdSpace{49, 0x100};

class BindingStore : public SettingsFixture {
protected:
    // Declaration order matters: the subscription below needs both s and published, and being
    // declared last it is destroyed before them.
    std::unique_ptr<AppSettings> s = start();
    int published = 0;
    // The first value delivered is dropped, so published stays 0 until the bindings change.
    platform::Subscription sub = s->bindings.publisher().dropFirst().sink([this](const Bindings&) { ++published; });

    // Call this only once a decodable record exists, because both optionals are dereferenced
    // unchecked.
    Bindings storedBindings() { return *decodeStoredBindings(*storedJson("bindings.v1")); }
};

}  // namespace

TEST_F(BindingStore, AddingABinding) {
    // A refusal names the command that holds the combination, and neither kind of refusal
    // publishes or writes.
    EXPECT_EQ(s->addBinding(kCtrlOptRight, Action::focusLeft), BindingAddResult::taken(Action::focusRight));
    EXPECT_EQ(s->addBinding(kCtrlOptRight, Action::focusRight), BindingAddResult::alreadyBound());
    EXPECT_EQ(published, 0);
    EXPECT_FALSE(stored("bindings.v1"));

    EXPECT_EQ(s->addBinding(kCmdSpace, Action::nextWorkspace), BindingAddResult::added());
    EXPECT_EQ(s->bindings.get().at(Action::nextWorkspace), std::vector<KeyCombo>{kCmdSpace});
    EXPECT_EQ(published, 1);
    EXPECT_EQ(storedBindings(), s->bindings.get());

    // An absent list is created.
    auto b = s->bindings.get();
    b.erase(Action::unpinColumn);
    s->bindings = b;
    EXPECT_EQ(s->addBinding({5, 0x100}, Action::unpinColumn), BindingAddResult::added());
    EXPECT_EQ(s->bindings.get().at(Action::unpinColumn), (std::vector<KeyCombo>{{5, 0x100}}));
}

TEST_F(BindingStore, AssigningTakesTheCombinationFromEveryOtherCommand) {
    auto b = s->bindings.get();
    b[Action::retile].push_back(kCtrlOptRight);  // stored data can bind one key twice
    s->bindings = b;
    // The assignment above was itself published, so counting restarts here.
    published = 0;

    // The combination leaves both holders and is appended last: focusLeft goes from {123, 4} to
    // {123, 4, 124}.
    s->assignBinding(kCtrlOptRight, Action::focusLeft);
    EXPECT_EQ(s->bindings.get().at(Action::focusRight), std::vector<KeyCombo>{kCtrlOptL});
    EXPECT_EQ(s->bindings.get().at(Action::retile), (std::vector<KeyCombo>{{17, 0x1A00}}));
    EXPECT_EQ(s->bindings.get().at(Action::focusLeft), (std::vector<KeyCombo>{{123, 0x1800}, {4, 0x1800}, kCtrlOptRight}));
    EXPECT_EQ(s->actionFor(kCtrlOptRight), Action::focusLeft);

    // Again: nothing to move, still published and written.
    db->remove("bindings.v1");
    s->assignBinding(kCtrlOptRight, Action::focusLeft);
    EXPECT_EQ(s->bindings.get().at(Action::focusLeft).size(), 3u);
    EXPECT_EQ(published, 2);
    EXPECT_EQ(storedBindings(), s->bindings.get());

    // Lists emptied by taking stay present.
    s->assignBinding(kCtrlOptL, Action::focusLeft);
    ASSERT_TRUE(s->bindings.get().count(Action::focusRight));
    EXPECT_TRUE(s->bindings.get().at(Action::focusRight).empty());
}

TEST_F(BindingStore, RemovingAndResetting) {
    s->removeBinding(kCtrlOptL, Action::focusRight);
    EXPECT_EQ(s->bindings.get().at(Action::focusRight), std::vector<KeyCombo>{kCtrlOptRight});
    EXPECT_EQ(published, 1);

    // Nothing to remove still writes; an absent list stays absent.
    db->remove("bindings.v1");
    auto b = s->bindings.get();
    b.erase(Action::center);
    s->bindings = b;
    // The assignment wrote the record again, so it is deleted a second time to show that
    // removeBinding writes by itself.
    db->remove("bindings.v1");
    s->removeBinding(kCmdSpace, Action::center);
    // One publication each for the first removal, the assignment and the removal that found
    // nothing.
    EXPECT_EQ(published, 3);
    EXPECT_FALSE(s->bindings.get().count(Action::center));
    EXPECT_TRUE(stored("bindings.v1"));
    EXPECT_FALSE(storedJson("bindings.v1")->contains("center"));

    // Reset: the defaults are assigned as a whole and come back at the next start.
    s->bindings = defaultBindings();
    // Commands without keys are written too, as empty lists, so the record has an entry for all
    // 70.
    EXPECT_EQ(storedJson("bindings.v1")->size(), 70u);
    EXPECT_EQ(start()->bindings.get(), defaultBindings());
}

TEST_F(BindingStore, ConflictAnswers) {
    const std::unordered_set<KeyCombo> system{kCmdSpace, kCtrlOptL};
    // The three answers are another command holding the combination, whether the asked command
    // already holds it, and whether it is in the system set passed in.
    EXPECT_EQ(s->conflicts(kCtrlOptRight, Action::focusLeft, system), (ShortcutConflicts{Action::focusRight, false, false}));
    EXPECT_EQ(s->conflicts(kCtrlOptRight, Action::focusRight, system), (ShortcutConflicts{std::nullopt, true, false}));
    EXPECT_EQ(s->conflicts(kCmdSpace, Action::focusRight, system), (ShortcutConflicts{std::nullopt, false, true}));
    EXPECT_EQ(s->conflicts(kCtrlOptL, Action::retile, system), (ShortcutConflicts{Action::focusRight, false, true}));
    EXPECT_EQ(published, 0);

    // A combination bound twice by stored data answers with the first command in declared
    // order, whatever order the data listed them in.
    storeJson("bindings.v1", R"({"showMinimap":[{"keyCode":49,"modifiers":256}],"focusDown":[{"keyCode":49,"modifiers":256}]})");
    // The stored record is read at start, so a new object is needed; sub stays with the old one
    // and published no longer follows s.
    s = start();
    EXPECT_EQ(s->actionFor(kCmdSpace), Action::focusDown);
    EXPECT_EQ(s->conflicts(kCmdSpace, Action::showMinimap, {}), (ShortcutConflicts{Action::focusDown, false, false}));
    EXPECT_EQ(s->actionFor({99, 0}), std::nullopt);
}
