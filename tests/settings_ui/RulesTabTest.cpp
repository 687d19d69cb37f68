// The Rules tab on a simulated desktop: adding rules from the running applications or a typed
// identifier, editing one rule's fields, removing rules and applying them now.
#include <gtest/gtest.h>

#include "settings_ui/RulesTab.hpp"
#include "support/SettingsWindowFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;

namespace {

// Drives the settings window through its controls and checks each action twice over: in the live
// settings list and in the JSON kept under "appRules.v1". The fixture empties the rule list, opens
// the tab, and offers helpers that start simulated applications and read rules back from either
// side. Tests find controls by label, act on them, then look them up again, because adding,
// removing or editing a rule changes which controls exist and what they offer. Steps within a test
// build on each other, so their order matters.
struct RulesTabView : SettingsWindowFixture {
    // The list is emptied before the tab is shown, so each test starts from a view built with no
    // rules.
    void SetUp() override {
        settings->appRules = std::vector<AppRule>{};  // no rules of a new installation
        show(SettingsTab::rules);
    }

    // Starts an application with no launch time and runs the world until idle, so the launch has
    // been handled when this returns. The same name and identifier may be launched again to get a
    // second instance.
    platform::sim::Pid launch(const std::string& name, const std::string& bundleID,
                              platform::sim::AppPolicy policy = platform::sim::AppPolicy::regular) {
        platform::sim::ApplicationSpec a;
        a.name = name;
        a.bundleIdentifier = bundleID;
        a.launchDuration = 0;
        a.policy = policy;
        auto pid = desktop.launch(a).value();
        world.runUntilIdle();
        return pid;
    }
    // Identifiers in list order, which is the order in which rules were added; the tests compare
    // that order too.
    std::vector<std::string> ruleIDs() const {
        std::vector<std::string> ids;
        for (const auto& r : settings->appRules.get()) ids.push_back(r.bundleID);
        return ids;
    }
    /// The stored rule of an identifier, as JSON.
    platform::Json storedRule(const std::string& id) const {
        auto rules = storedJson("appRules.v1");
        if (!rules) return {};
        for (const auto& r : *rules) {
            if (r["bundleID"] == id) return r;
        }
        return {};
    }
    // The identifier field is looked up by this placeholder text, so it must match the tab's
    // wording exactly.
    static constexpr const char* kPlaceholder = "Bundle identifier, e.g. com.apple.Preview";
};

}  // namespace

TEST_F(RulesTabView, EmptyStateThenRulesFromTheRunningApplications) {
    EXPECT_TRUE(host().hasText("No app rules yet."));
    EXPECT_TRUE(host().hasText("Window safety comes first, followed by your manual float or tile choice, the app rule, and the layout defaults."));
    EXPECT_FALSE(control("Application"));
    EXPECT_FALSE(control("Remove rule"));

    // Launched out of alphabetical order, with a duplicate and an accessory, so the menu's
    // sorting, merging and filtering all show in one comparison.
    launch("Zed", "org.example.Zed");
    launch("Mail", "org.example.Mail");
    launch("Mail", "org.example.Mail");  // a second instance
    launch("Calendar", "org.example.Calendar");
    launch("Menu Helper", "org.example.Helper", platform::sim::AppPolicy::accessory);
    auto menu = control("Add a Running App");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->menuItems(), (std::vector<std::string>{"Calendar", "Mail", "Zed"}))
        << "by name, each application once, no accessory and not this program";

    // Rules are added as Mail, Zed, Calendar, unlike the menu's order. An application leaves the
    // menu once it has a rule, and the newest rule becomes the selected one.
    ASSERT_TRUE(menu->chooseMenuItem("Mail"));
    EXPECT_EQ(ruleIDs(), std::vector<std::string>{"org.example.Mail"});
    EXPECT_EQ(control("Application")->selection(), "org.example.Mail");
    EXPECT_EQ(storedRule("org.example.Mail")["disposition"], "tile");
    EXPECT_EQ(control("Add a Running App")->menuItems(), (std::vector<std::string>{"Calendar", "Zed"}));
    ASSERT_TRUE(control("Add a Running App")->chooseMenuItem("Zed"));
    ASSERT_TRUE(control("Add a Running App")->chooseMenuItem("Calendar"));
    EXPECT_FALSE(control("Add a Running App")->isEnabled()) << "every running application has a rule";
    EXPECT_EQ(control("Application")->selection(), "org.example.Calendar");

    // Removing the shown rule shows the first one; removing the last shows the empty state.
    ASSERT_TRUE(control("Remove rule")->press());
    // Calendar was third and selected; with it gone the selection goes to Mail, the first rule,
    // not to its neighbour Zed.
    EXPECT_EQ(control("Application")->selection(), "org.example.Mail");
    ASSERT_TRUE(control("Remove rule")->press());
    ASSERT_TRUE(control("Remove rule")->press());
    EXPECT_TRUE(ruleIDs().empty());
    EXPECT_TRUE(host().hasText("No app rules yet."));
    // An emptied list is stored as an empty array rather than as a missing key.
    EXPECT_EQ(storedJson("appRules.v1"), platform::Json::array());
}

TEST_F(RulesTabView, TypedIdentifiersAreTrimmedAndCheckedBeforeAdding) {
    struct Case {
        const char* typed;
        bool addEnabled;
        std::vector<std::string> rulesAfter;
    };
    // The cases share one window and run in order: the fifth relies on the rule the fourth added.
    // Blanks and line breaks are dropped at the ends but rejected inside an identifier.
    const Case cases[] = {
        {"", false, {}},
        {"com.example Bad", false, {}},
        {"com.example\nBad", false, {}},
        {"  com.example.Typed \n", true, {"com.example.Typed"}},
        {"com.example.Typed", true, {"com.example.Typed"}},  // exists: selected, not added again
    };
    for (const auto& c : cases) {
        auto field = control(kPlaceholder);
        ASSERT_TRUE(field);
        ASSERT_TRUE(field->type(c.typed));
        EXPECT_EQ(control("Add")->isEnabled(), c.addEnabled) << c.typed;
        // Return is sent even when Add is disabled; the unchanged list then shows that the key
        // cannot get round the check.
        ASSERT_TRUE(control(kPlaceholder)->submit()) << "Return in the field";
        EXPECT_EQ(ruleIDs(), c.rulesAfter) << c.typed;
        EXPECT_EQ(control(kPlaceholder)->text(), c.addEnabled ? "" : c.typed) << "a used identifier empties the field";
    }
    ASSERT_TRUE(control(kPlaceholder)->type("org.example.Second"));
    ASSERT_TRUE(control("Add")->press());
    EXPECT_EQ(control("Application")->selection(), "org.example.Second");
    // Second is selected at this point, so typing an identifier that already has a rule must move
    // the selection back without adding or reordering anything.
    ASSERT_TRUE(control(kPlaceholder)->type("com.example.Typed"));
    ASSERT_TRUE(control("Add")->press());
    EXPECT_EQ(control("Application")->selection(), "com.example.Typed");
    EXPECT_EQ(ruleIDs(), (std::vector<std::string>{"com.example.Typed", "org.example.Second"}));
}

TEST_F(RulesTabView, FieldsFollowDispositionAndGroupingAndKeepHiddenValues) {
    // Only Mail is installed, so its rule is listed with a name, while org.gone.Legacy appears as
    // the bare identifier.
    ASSERT_TRUE(desktop.installApplication({"com.example.Mail", "Mail", "/Applications/Mail.app", {}, {}}));
    AppRule mail = AppRule::tiling("com.example.Mail");
    // 0.42 matches none of the usual widths, so it needs a row of its own, between 40% and 50%.
    mail.initialWidth = 0.42;
    mail.grouping = AppRule::Grouping::stack;
    mail.stackShare = 0.3;
    settings->appRules = std::vector<AppRule>{AppRule::tiling("org.gone.Legacy"), mail};
    world.runUntilIdle();
    EXPECT_EQ(control("Application")->options(), (std::vector<std::string>{"org.gone.Legacy", "Mail (com.example.Mail)"}));
    ASSERT_TRUE(control("Application")->select("Mail (com.example.Mail)"));

    // The rule's own width is offered in its sorted place and stays chosen.
    const auto widths = control("Initial width")->options();
    EXPECT_EQ(widths, (std::vector<std::string>{"Use layout default", "¼ (25%)", "⅓ (33%)", "⅖ (40%)", "42%", "½ (50%)", "⅗ (60%)",
                                                "⅔ (67%)", "¾ (75%)", "Full width"}));
    EXPECT_EQ(control("Initial width")->selection(), "42%");
    EXPECT_EQ(control("Set initial stack height")->isOn(), true);
    EXPECT_EQ(control("Stack height share")->value(), 0.3);

    struct Step {
        const char* picker;
        const char* choice;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    };
    const Step steps[] = {
        {"Window behavior", "Keep floating", {"Window behavior"},
         {"Initial width", "Group windows", "Set initial stack height", "Stack height share", "Initial position"}},
        {"Window behavior", "Include in strip",
         {"Initial width", "Group windows", "Set initial stack height", "Stack height share", "Initial position"}, {}},
        {"Group windows", "Separate columns", {"Initial width", "Initial position"}, {"Set initial stack height", "Stack height share"}},
        {"Group windows", "Stack", {"Set initial stack height", "Stack height share"}, {}},
    };
    // Each step starts from the state the last one left. Floating hides every strip field, and
    // going back to the strip shows the stack fields at once because the grouping is still stack.
    // The width 0.42 and share 0.3 must stay stored throughout, hidden or not.
    for (const auto& s : steps) {
        ASSERT_TRUE(control(s.picker)->select(s.choice)) << s.choice;
        for (const char* name : s.shown) EXPECT_TRUE(control(name)) << s.choice << ": " << name;
        for (const char* name : s.hidden) EXPECT_FALSE(control(name)) << s.choice << ": " << name;
        const auto stored = storedRule("com.example.Mail");
        EXPECT_EQ(stored["initialWidth"], 0.42) << s.choice;
        EXPECT_EQ(stored["stackShare"], 0.3) << s.choice;
    }
    EXPECT_EQ(storedRule("com.example.Mail")["disposition"], "tile");
    EXPECT_EQ(control("Stack height share")->value(), 0.3);

    // Unlike hiding, switching the height off deletes the stored share, so switching it on again
    // starts from 0.5 and not from the earlier 0.3.
    ASSERT_TRUE(control("Set initial stack height")->setOn(false));
    EXPECT_FALSE(control("Stack height share"));
    EXPECT_FALSE(storedRule("com.example.Mail").contains("stackShare"));
    ASSERT_TRUE(control("Set initial stack height")->setOn(true));
    EXPECT_EQ(storedRule("com.example.Mail")["stackShare"], 0.5);
    ASSERT_TRUE(control("Initial width")->select("Use layout default"));
    EXPECT_FALSE(storedRule("com.example.Mail").contains("initialWidth"));
    // Ten rows were offered while 42% was set; with the width removed its row goes too, leaving
    // nine.
    EXPECT_EQ(control("Initial width")->options().size(), 9u) << "no extra row without a width of its own";

    // The list changes elsewhere before the view redraws: the fields still edit their own rule.
    settings->appRules = std::vector<AppRule>{settings->rule("com.example.Mail").value()};
    // Mail moves from second place to being the only rule. An edit that went by the old position,
    // or wrote back the old list, would miss it or bring Legacy back, which the next two checks
    // would show.
    ASSERT_TRUE(host().control("Initial position")->select("End of strip"));
    ASSERT_EQ(settings->appRules.get().size(), 1u);
    EXPECT_EQ(settings->appRules.get()[0].position, AppRule::Position::end);
}

// The answer has three meanings: no value when rules could not be applied, zero when no window
// matched, and a positive count when some did. The message does not include the count itself.
TEST_F(RulesTabView, ApplyRulesNowShowsItsOutcomeUntilARuleChanges) {
    settings->appRules = std::vector<AppRule>{AppRule::tiling("org.example.A"), AppRule::tiling("org.example.B")};
    struct Case {
        std::optional<std::int64_t> answer;
        const char* text;
    };
    const Case cases[] = {{std::nullopt, "Apply rules while Sliverine is managing windows and no drag or swipe is active."},
                          {0, "No matching windows in the active Spaces."},
                          {4, "Rules assigned to eligible windows in the active Spaces."}};
    for (const auto& c : cases) {
        services->applyRulesAnswer = c.answer;
        ASSERT_TRUE(control("Apply rules now")->press());
        EXPECT_TRUE(host().hasText(c.text));
    }
    EXPECT_EQ(services->applyRulesCalls, 3);

    // The loop's last message is still showing here. The answer stays 4, so each later press of
    // the button brings that message back for the next change to clear.
    ASSERT_TRUE(control("Initial position")->select("Start of strip"));
    EXPECT_FALSE(host().hasText(cases[2].text)) << "a rule changed";
    ASSERT_TRUE(control("Apply rules now")->press());
    // Choosing another rule clears the message even though no rule was edited.
    ASSERT_TRUE(control("Application")->select("org.example.B"));
    EXPECT_FALSE(host().hasText(cases[2].text)) << "another rule chosen";
    ASSERT_TRUE(control("Apply rules now")->press());
    auto rules = settings->appRules.get();
    // B is selected, but the rule changed is A, so a change to a rule that is not shown must clear
    // the message as well.
    rules[0].disposition = AppRule::Disposition::floating;
    settings->appRules = rules;  // a change from elsewhere
    // The change did not come through a control, so the world has to run for the tab to take
    // notice of it.
    world.runUntilIdle();
    EXPECT_FALSE(host().hasText(cases[2].text));
}
