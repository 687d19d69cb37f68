/*
 * Edits a running settings object and checks three things together: what subscribers receive, what
 * the property returns and what the database holds. Tests take an object from start(), assign a
 * property or call an editing method, then read the raw value with stored() or the parsed record
 * with storedJson(). A further start() loads a new object from the same database and shows how a
 * written value reads back. The text "sentinel", put under a key behind the object's back, stays
 * there only if the following call writes nothing.
 */
#include <limits>

#include "SettingsFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;
using platform::Value;
using platform::ValueArray;

namespace {

ValueArray numbers(const std::vector<double>& list) {
    ValueArray a;
    for (double d : list) a.emplace_back(d);
    return a;
}

}  // namespace

using SettingsPublication = SettingsFixture;

TEST_F(SettingsPublication, AssignmentPublishesThenStoresThenWrites) {
    auto s = start();
    std::vector<std::string> events;
    // Both sinks record the property and the database at the moment of the call, so the event
    // texts show the order of the steps and not just their result.
    auto willChange = s->objectWillChange().sink([&](const platform::Unit&) {
        events.push_back("will-change: value " + std::to_string(s->enabled.get()) + ", stored " +
                         std::to_string(db->boolForKey("enabled")));
    });
    auto values = s->enabled.publisher().sink([&](const bool& v) {
        events.push_back("value " + std::to_string(v) + ": property " + std::to_string(s->enabled.get()) +
                         ", stored " + std::to_string(db->boolForKey("enabled")));
    });
    ASSERT_EQ(events, std::vector<std::string>{"value 1: property 1, stored 1"});  // the current value
    events.clear();

    // Subscribers run before the change lands: the second event carries 0 while the property and
    // the database still say 1. A subscriber must therefore use the value it is handed and not
    // read the property back.
    s->enabled.set(false);
    EXPECT_EQ(events, (std::vector<std::string>{"will-change: value 1, stored 1", "value 0: property 1, stored 1"}));
    EXPECT_FALSE(s->enabled.get());
    EXPECT_EQ(stored("enabled"), Value(false));

    // An equal value still publishes on both streams and writes.
    events.clear();
    // With the key gone, only a real write can bring it back, so an assignment that skipped equal
    // values would be noticed.
    db->remove("enabled");
    s->enabled = false;
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(stored("enabled"), Value(false));
}

TEST_F(SettingsPublication, EveryPropertyWritesItsKeyInItsStoredForm) {
    auto s = start();
    int willChange = 0;
    auto sub = s->objectWillChange().sink([&](const platform::Unit&) { ++willChange; });

    s->workspaceCount = 7;
    s->animationSpeed = 10.0;
    s->displayStripLayout = DisplayStripLayout::perDisplay;
    s->centerMode = CenterMode::always;
    s->indicatorColor = IndicatorColor::custom(1, 0.5, 0);
    s->managedDisplayIDs = {"A", "B"};
    s->windowTransferDisplayID = "B";
    s->widthPresets = {0.5, 0.25};
    s->tutorialState = TutorialState::completed;
    s->reservedEdges = ReservedEdges{1, 2, 3, 4};
    s->displayReservedEdges = {{"A", ReservedEdges{0, 5, 0, 0}}};
    WideloomDockSettings dock;
    dock.enabled = true;
    s->wideloomDock = dock;
    // Twelve assignments give twelve notifications: a single assignment announces itself once,
    // even where it replaces a whole list or record.
    EXPECT_EQ(willChange, 12);

    EXPECT_EQ(stored("workspaceCount.v1"), Value(7));
    EXPECT_EQ(stored("animationSpeed"), Value(10.0));
    EXPECT_EQ(stored("displayStripLayout"), Value("perDisplay"));
    EXPECT_EQ(stored("centerMode"), Value("always"));
    // 0.5 of 255 is 127.5, which is stored as 128, or 80 in hexadecimal.
    EXPECT_EQ(stored("indicatorColor"), Value("#FF8000"));
    EXPECT_EQ(stored("managedDisplayIDs.v1"), Value(ValueArray{Value("A"), Value("B")}));
    EXPECT_EQ(stored("windowTransferDisplayID.v1"), Value("B"));
    EXPECT_EQ(stored("widthPresets"), Value(numbers({0.5, 0.25})));
    EXPECT_EQ(stored("tutorial.v1"), Value("completed"));
    EXPECT_EQ(storedJson("reservedEdges.v1"), *platform::parseJson(R"({"top":1,"bottom":2,"left":3,"right":4})"));
    EXPECT_EQ(storedJson("displayReservedEdges.v1"),
              *platform::parseJson(R"({"A":{"top":0,"bottom":5,"left":0,"right":0}})"));
    EXPECT_EQ(storedJson("wideloomDock.v1"), platform::toJson(dock));

    // Assignments are never limited; the next start brings them inside the limits.
    EXPECT_EQ(s->animationSpeed.get(), 10.0);
    s = start();
    EXPECT_EQ(s->animationSpeed.get(), 3.0);
    EXPECT_EQ(s->workspaceCount.get(), 7);
    EXPECT_EQ(s->widthPresets.get(), (std::vector<double>{0.5, 0.25}));
    EXPECT_EQ(s->wideloomDock.get(), dock);
    // The stored 80 stands for 128/255, about 0.502, yet the reloaded colour equals the one made
    // with 0.5, so the rounding in the text does not make the two differ.
    EXPECT_EQ(s->indicatorColor.get(), IndicatorColor::custom(1, 0.5, 0));
}

TEST_F(SettingsPublication, ARecordThatCannotBeReadBackIsNotWritten) {
    auto s = start();
    s->reservedEdges = ReservedEdges{1, 1, 1, 1};
    const auto before = stored("reservedEdges.v1");
    // JSON has no form for NaN, so the property takes the record but the database keeps the last
    // good one. NaN is unequal to itself, which is why the field is tested with isnan.
    s->reservedEdges = ReservedEdges{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0};
    EXPECT_TRUE(std::isnan(s->reservedEdges.get().top));
    EXPECT_EQ(stored("reservedEdges.v1"), before);

    // A plain number that is not finite is stored and reads back as absent.
    s->innerGap = std::numeric_limits<double>::infinity();
    EXPECT_EQ(start()->innerGap.get(), 8);
}

TEST_F(SettingsPublication, LanguageWritesBothKeys) {
    auto s = start();
    s->language = std::string("xx");
    EXPECT_EQ(stored("language"), Value("xx"));
    EXPECT_EQ(stored("AppleLanguages"), Value(ValueArray{Value("xx")}));
    // Assigning takes a language that loading refuses: "xx" reaches both keys, but the next start
    // reads no language.
    EXPECT_EQ(start()->language.get(), std::nullopt);

    s = start();
    s->language = std::string("ja");
    s = start();
    EXPECT_EQ(s->language.get(), "ja");
    // Having no language is stored as the absence of both keys, not as an empty text.
    s->language = std::nullopt;
    EXPECT_FALSE(stored("language"));
    EXPECT_FALSE(stored("AppleLanguages"));
    // "AppleLanguages" alone is never read.
    db->set("AppleLanguages", ValueArray{Value("de")});
    EXPECT_EQ(start()->language.get(), std::nullopt);
}

using DisplaySettings = SettingsFixture;

TEST_F(DisplaySettings, ManagedDisplaysAndReservedSpace) {
    auto s = start();
    int published = 0;
    // A new subscriber is first handed the current value; dropping it leaves a count of changes
    // alone.
    auto sub = s->managedDisplayIDs.publisher().dropFirst().sink([&](const auto&) { ++published; });

    db->set("managedDisplayIDs.v1", Value("sentinel"));
    s->setDisplayManaged(kDisplay, true);  // already there: nothing at all
    EXPECT_EQ(published, 0);
    EXPECT_EQ(stored("managedDisplayIDs.v1"), Value("sentinel"));

    s->setDisplayManaged("B", true);
    s->setDisplayManaged("A", true);
    EXPECT_EQ(s->managedDisplayIDs.get(), (std::vector<std::string>{kDisplay, "B", "A"}));
    // A direct assignment may hold duplicates, and one removal takes out both copies of "A".
    s->managedDisplayIDs = {"A", "B", "A"};
    s->setDisplayManaged("A", false);
    EXPECT_EQ(s->managedDisplayIDs.get(), std::vector<std::string>{"B"});
    published = 0;
    db->set("managedDisplayIDs.v1", Value("sentinel"));
    s->setDisplayManaged("Z", false);  // not there: still published and written
    EXPECT_EQ(published, 1);
    EXPECT_EQ(stored("managedDisplayIDs.v1"), Value(ValueArray{Value("B")}));

    s->reservedEdges = ReservedEdges{5, 5, 5, 5};
    EXPECT_EQ(s->reservedEdgesForDisplay("A"), (ReservedEdges{5, 5, 5, 5}));
    EXPECT_FALSE(s->customReservedEdges("A"));
    // The method brings each edge within limits before storing: 20.5 rounds to 21, 1000 is cut to
    // 400 and -4 rises to 0. Infinity becomes 0, not the upper limit of 400.
    s->setReservedEdges(ReservedEdges{20.5, 1000, std::numeric_limits<double>::infinity(), -4}, "A");
    EXPECT_TRUE(s->customReservedEdges("A"));
    EXPECT_EQ(s->reservedEdgesForDisplay("A"), (ReservedEdges{21, 400, 0, 0}));
    EXPECT_EQ(s->reservedEdgesForDisplay("B"), (ReservedEdges{5, 5, 5, 5}));
    EXPECT_EQ(storedJson("displayReservedEdges.v1"),
              *platform::parseJson(R"({"A":{"top":21,"bottom":400,"left":0,"right":0}})"));
    // A second call for the same display replaces its entry, so the map still holds one.
    s->setReservedEdges(ReservedEdges{1, 2, 3, 4}, "A");
    EXPECT_EQ(s->displayReservedEdges.get().size(), 1u);
    EXPECT_EQ(s->reservedEdgesForDisplay("A"), (ReservedEdges{1, 2, 3, 4}));
}

using RuleSettings = SettingsFixture;

TEST_F(RuleSettings, AddingAndLookingUpRules) {
    auto s = start();
    // Clearing the list first removes the rules a fresh start brings, so the exact comparisons
    // below see only what is added here.
    s->appRules = {};
    int published = 0;
    auto sub = s->appRules.publisher().dropFirst().sink([&](const auto&) { ++published; });

    EXPECT_EQ(s->addRule("  org.example.editor\n"), "org.example.editor");
    EXPECT_EQ(s->appRules.get(), std::vector<AppRule>{AppRule::tiling("org.example.editor")});
    EXPECT_EQ(platform::fromJson<std::vector<AppRule>>(*storedJson("appRules.v1")), s->appRules.get());
    EXPECT_EQ(published, 1);

    // Blanks around an identifier are trimmed, but one inside it makes the identifier invalid;
    // nothing is then published.
    EXPECT_EQ(s->addRule("org.example bad"), std::nullopt);
    EXPECT_EQ(s->addRule(" \t\n"), std::nullopt);
    // An identifier is at most 255 bytes long, blanks around it aside.
    const std::string longest = "org." + std::string(kLongestBundleID - 4, 'x');
    EXPECT_EQ(s->addRule(longest + "y"), std::nullopt);
    EXPECT_EQ(s->addRule(" " + longest + "\n"), longest);
    EXPECT_EQ(published, 2);
    s->appRules = {AppRule::tiling("org.example.editor")};
    // The assignment above has published as well, so the count is set anew. Adding a known
    // identifier still returns it, but neither publishes nor writes.
    published = 1;
    db->set("appRules.v1", Value("sentinel"));
    EXPECT_EQ(s->addRule("org.example.editor"), "org.example.editor");
    EXPECT_EQ(published, 1);
    EXPECT_EQ(stored("appRules.v1"), Value("sentinel"));

    EXPECT_EQ(s->rule(std::string("org.example.editor")), AppRule::tiling("org.example.editor"));
    EXPECT_EQ(s->rule(std::string("org.example.Editor")), std::nullopt);
    EXPECT_EQ(s->rule(std::nullopt), std::nullopt);
    // With two rules for one identifier, the earlier one in the list decides.
    s->appRules = {AppRule::floatingRule("x"), AppRule::tiling("x")};
    EXPECT_EQ(s->rule(std::string("x")), AppRule::floatingRule("x"));
}
