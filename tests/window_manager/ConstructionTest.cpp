// Construction: the stored workspace book and rule decisions, what survives broken entries, and
// the pure queries and orderings.

#include <gtest/gtest.h>

#include "platform/foundation/Json.hpp"
#include "support/SimDesktop.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Checks what a WindowManager knows right after it is made, before it is started, and how it
// treats damaged stored records. The fixture's tests put text into the store or change settings
// and call makeManager(), then read the new manager's fields; those that use the settings make a
// manager once beforehand and again afterwards, so that the second one is constructed from the
// changed values. The remaining tests call the manager's static functions and value types
// directly, and the last one runs a manager with an overlay factory of its own.
constexpr const char* kDecision = R"({"owner":{"pid":41},"hasPlaced":true})";

class ConstructionTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    ConstructionTest() { testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900}); }
    // Dereferences the current manager, so makeManager() has to come first; each further call
    // replaces what this returns.
    WindowManager& wm() { return *scene.manager; }
};

TEST_F(ConstructionTest, WithoutABookTheWorkspaceValuesComeFromTheSettings) {
    scene.makeManager();
    scene.settings->workspacesEnabled = true;
    scene.settings->workspaceCount = 7;
    // The values were set after the first manager was built, so only a newly constructed one can
    // show that they are read at construction.
    scene.makeManager();
    EXPECT_TRUE(wm().workspacesEnabled);
    EXPECT_EQ(wm().workspaceCount, 7);
    EXPECT_TRUE(wm().windowRuleDecisions.empty());
    EXPECT_FALSE(wm().isRunning);
    EXPECT_TRUE(wm().accessibilityAllowsManagement);
}

TEST_F(ConstructionTest, TheStoredBookWinsOverTheSettings) {
    scene.makeManager();
    scene.settings->workspacesEnabled = true;
    scene.settings->workspaceCount = 3;
    // Book and settings disagree on purpose: false against true, and 6 against 3, so each
    // expectation shows which side was used.
    scene.storeText("workspaces.v1", R"({"selected":{"A/1":2},"windows":[],"enabled":false,"configuredCount":6})");
    scene.makeManager();
    EXPECT_FALSE(wm().workspacesEnabled);
    EXPECT_EQ(wm().workspaceCount, 6);
    EXPECT_EQ(wm().workspaces.selectedWorkspace("A", 1), 2);
    // The book has a selection for display A's space 1 only; a space without an entry reads as
    // workspace 1.
    EXPECT_EQ(wm().workspaces.selectedWorkspace("A", 2), 1);
}

TEST_F(ConstructionTest, BrokenEntriesAreLeftOutAndKeptAsideThroughASave) {
    // The list alternates window number and decision. The entry for 8 has an owner of the wrong
    // type, so that pair is dropped while 7 and 9 on either side of it survive.
    const std::string decisions = std::string("[7,") + kDecision + R"(,8,{"owner":"nobody"},9,)" + kDecision + "]";
    const std::string book =
        R"({"selected":{"A/1":3,"B/1":"three"},"windows":[5,{"scope":{"displayID":"A","spaceID":1,"workspace":3},"pid":41},)"
        R"(6,{"pid":41}],"configuredCount":"many"})";
    scene.storeText("windowRuleDecisions.v1", decisions);
    scene.storeText("workspaces.v1", book);
    scene.makeManager();

    // Damage costs just the entry it is in: in the book "B/1", window 6 without a scope and the
    // non-numeric count are dropped, while "A/1" and window 5 remain.
    EXPECT_EQ(wm().windowRuleDecisions.size(), 2u);
    EXPECT_TRUE(wm().windowRuleDecisions.contains(7) && wm().windowRuleDecisions.contains(9));
    EXPECT_EQ(wm().workspaces.selected.size(), 1u);
    ASSERT_EQ(wm().workspaces.windows.size(), 1u);
    EXPECT_EQ(wm().workspaces.windows.at(5).scope.workspace, 3);
    EXPECT_FALSE(wm().workspaces.configuredCount);

    // Saving writes the surviving entries under the original keys, so the full earlier texts must
    // be found under the ".unreadable" keys or the dropped entries would be lost.
    wm().saveRuleDecisions();
    wm().saveWorkspaces();
    EXPECT_EQ(scene.storedText("windowRuleDecisions.v1.unreadable"), decisions);
    EXPECT_EQ(scene.storedText("workspaces.v1.unreadable"), book);
    auto saved = platform::parseJson(scene.storedText("windowRuleDecisions.v1").value());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 4u) << "[7, decision, 9, decision]";
    EXPECT_EQ((*saved)[0], 7);
    EXPECT_EQ((*saved)[2], 9);

    // A second start with the same damage keeps both earlier copies.
    scene.storeText("windowRuleDecisions.v1", "not json");
    // The first ".unreadable" key is already taken, so the new damaged text goes to a numbered one
    // instead of overwriting it.
    scene.makeManager();
    EXPECT_TRUE(wm().windowRuleDecisions.empty());
    EXPECT_EQ(scene.storedText("windowRuleDecisions.v1.unreadable"), decisions);
    EXPECT_EQ(scene.storedText("windowRuleDecisions.v1.unreadable.2"), "not json");
}

TEST_F(ConstructionTest, ARecordOfTheWrongKindIsKeptAsideAndReadsAsEmpty) {
    scene.makeManager();
    // An integer stands where text is expected, and the decisions below are valid JSON but an
    // object instead of a list. Both count as unreadable as a whole.
    scene.db->set("workspaces.v1", platform::Value(std::int64_t{42}));
    scene.storeText("windowRuleDecisions.v1", R"({"7":{}})");
    scene.makeManager();
    EXPECT_TRUE(wm().workspaces == WorkspaceBook{});
    EXPECT_TRUE(wm().windowRuleDecisions.empty());
    EXPECT_TRUE(scene.db->hasValue("workspaces.v1.unreadable"));
    EXPECT_EQ(scene.storedText("windowRuleDecisions.v1.unreadable"), R"({"7":{}})");
}

TEST_F(ConstructionTest, TheWorkspaceBookReadsBackWhatItWrites) {
    WorkspaceBook book;
    book.selected["A/1"] = 2;
    book.windows[5] = {{"A", 1, 2}, 41, platform::Date{1234.5}};
    // Window 6 has neither workspace nor date, next to window 5 which has both, so the round trip
    // also proves that absent values come back absent.
    book.windows[6] = {{"B", 2, std::nullopt}, 42, std::nullopt};
    book.enabled = true;
    book.configuredCount = 4;
    book.migratedSpans = std::set<std::string>{"span/9"};
    auto decoded = WorkspaceBook::decode(book.encoded());
    EXPECT_FALSE(decoded.wholeUnreadable);
    EXPECT_TRUE(decoded.droppedEntries.empty());
    EXPECT_TRUE(decoded.book == book);
    EXPECT_TRUE(WorkspaceBook::decode(R"({"selected":{}})").wholeUnreadable) << "\"windows\" is required";
}

TEST(WindowManagerQueries, RuleDecisionsSurviveOnlyWithTheSameOwner) {
    const platform::Date launched{100};
    auto decision = [](std::int32_t pid, std::optional<std::string> bundle, std::optional<platform::Date> date) {
        WindowRuleDecision d;
        d.owner = {pid, std::move(bundle), date};
        return d;
    };
    std::map<std::uint32_t, WindowRuleDecision> decisions{
        {1, decision(10, "a", launched)},                 // same owner
        {2, decision(10, "a", platform::Date{200})},      // relaunched under the same pid
        {3, decision(11, std::nullopt, std::nullopt)},    // both absent on both sides
        {4, decision(12, "c", launched)},                 // application gone
        {5, decision(11, "b", std::nullopt)},             // bundle id absent now
    };
    // The owners alive now, by process. Process 12 is missing, so decision 4 goes; process 11 has
    // no bundle id or date, which matches decision 3 exactly but not decision 5 with its "b".
    std::map<std::int32_t, WindowRuleDecision::Owner> owners{{10, {10, "a", launched}}, {11, {11, std::nullopt, std::nullopt}}};
    auto kept = WindowManager::retainLiveRuleDecisions(decisions, owners);
    std::vector<std::uint32_t> ids;
    for (const auto& [id, d] : kept) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 3}));
}

TEST(WindowManagerQueries, AutomationMembersDifferInTheirWorkspace) {
    // An absent workspace is a value of its own: it differs from workspace 1 and equals another
    // absent one.
    WindowManager::AutomationLayout::Member a{{"A", 1, std::nullopt}, 0, {}};
    auto b = a;
    b.scope.workspace = 1;
    EXPECT_FALSE(a == b);
    b.scope.workspace.reset();
    EXPECT_TRUE(a == b);
}

TEST(WindowManagerQueries, AdmissionOrderIsLeftEdgeThenTopEdgeThenWindow) {
    auto record = [](std::uint32_t id, platform::Rect frame) {
        return WindowManager::RuleAdmission{std::make_shared<ManagedWindow>(id, 1, platform::AXElement{}, platform::AXElement{},
                                                                            std::nullopt, std::nullopt),
                                            frame, std::nullopt};
    };
    std::vector<WindowManager::RuleAdmission> records{record(4, {10, 5, 1, 1}), record(3, {10, 5, 1, 1}),
                                                      record(2, {10, 0, 1, 1}), record(1, {20, 0, 1, 1}),
                                                      record(5, {-5, 90, 1, 1})};
    // Window 5 leads with left edge -5 despite its top edge of 90. Among those at 10, window 2 has
    // the higher top edge, and 3 and 4 share a frame, so their numbers decide; window 1 at 20
    // comes last.
    std::sort(records.begin(), records.end(), WindowManager::admissionOrder);
    std::vector<std::uint32_t> ids;
    for (const auto& r : records) ids.push_back(r.window->id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{5, 2, 3, 4, 1}));
}

}  // namespace
}  // namespace sliverine::test

namespace sliverine::test {
namespace {

// Counts hideAll() calls through a pointer to the test's own counter, which must outlive every
// instance; all displays add to the same number.
struct CountingOverlays final : DisplayOverlays {
    int* hides;
    explicit CountingOverlays(int* hides) : hides(hides) {}
    void hideAll() override { ++*hides; }
    void refresh(WindowManager&, DisplayState&, const StripGeometry*) override {}
};

TEST(WindowManagerLayers, DisplaysGetTheirOverlaysFromTheInstalledFactory) {
    int hides = 0;
    // The factory is static state shared by all managers, so it must be installed before the scene
    // makes its own. It captures the local counter by reference.
    WindowManager::installOverlaysFactory([&hides] { return std::make_shared<CountingOverlays>(&hides); });
    {
        WindowManagerScene scene;
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
        scene.makeManager();
        // With a strip per display each of the two displays has its own overlays, hence the two
        // hides expected after stopping.
        scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
        scene.start();
        scene.advance(0.2);
        EXPECT_EQ(scene.stopAndWait(), 1);
        EXPECT_EQ(hides, 2) << "stop hides every display's overlays";
        EXPECT_GT(scene.dock().refreshCalls, 0) << "the recording dock stands in";
    }
    // Runs after the inner block has destroyed the scene, and keeps later tests from calling a
    // factory that refers to a counter gone out of scope.
    WindowManager::installOverlaysFactory(nullptr);
}

}  // namespace
}  // namespace sliverine::test
