// Running applications as other programs meet them: which launches and quits are announced,
// what an activation request brings forward and when the system refuses it, and that changes
// of an application's state reach others only when their main queue turns.

#include <gtest/gtest.h>

#include "platform/appkit/RunningApplication.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "platform/windowserver/WindowList.hpp"
#include "support/SimDesktop.hpp"

namespace platform {
namespace {

using sim::Pid;
using sim::WindowNumber;

// The order of these members matters. The desktop reference is taken from world, and the callback
// held by observation appends to heard. Members are destroyed in reverse order, so observation
// goes before the vector it writes to, and world goes last.
class ApplicationLifeTest : public ::testing::Test {
protected:
    sim::World world;
    sim::Desktop& desktop = world.desktop();
    sim::DisplayID display = testsupport::addDisplay(desktop, {0, 0, 1440, 900});
    std::vector<std::string> heard;
    NotificationCenter::Observation observation = Workspace::notificationCenter().addObserver(
        std::nullopt, nullptr, [this](const Notification& n) {
            auto app = Workspace::applicationOf(n);
            // An entry is the notification's name, then a space and the application's name if
            // there is one. The tests compare whole entries, so the separator is part of what they
            // expect.
            heard.push_back(n.name + (app && app->localizedName() ? " " + *app->localizedName() : ""));
        });

    Pid launch(const std::string& name, sim::AppPolicy policy = sim::AppPolicy::regular) {
        sim::ApplicationSpec a;
        a.name = name;
        a.policy = policy;
        a.launchDuration = 0;
        return desktop.launch(a).value();
    }
    /// The application's windows in the window server's front-to-back order.
    std::vector<WindowNumber> onScreenOrder() const {
        std::vector<WindowNumber> out;
        auto list = copyWindowInfo(kWindowListOptionOnScreenOnly | kWindowListExcludeDesktopElements, kNullWindowID);
        // Rows on other layers are dropped and the rest keep the order of the list, so front() of
        // the result is the frontmost ordinary window.
        for (const auto& row : *list->array())
            if (row.member(kWindowLayerKey)->integerValue() == 0)
                out.push_back(static_cast<WindowNumber>(*row.member(kWindowNumberKey)->integerValue()));
        return out;
    }
};

TEST_F(ApplicationLifeTest, AgentsAndBackgroundApplicationsLaunchAndQuitUnannounced) {
    const Pid regular = launch("Editor");
    const Pid agent = launch("Helper", sim::AppPolicy::accessory);
    const Pid background = launch("Daemon", sim::AppPolicy::prohibited);
    // The agent may still show a window.
    testsupport::openWindow(desktop, agent, {100, 100, 400, 300});
    world.runUntilIdle();
    // The whole list is compared, so an extra entry for Helper or Daemon fails the test just as a
    // missing one for Editor does.
    EXPECT_EQ(heard, (std::vector<std::string>{std::string(kWorkspaceDidLaunchApplicationNotification) + " Editor"}));

    // Unannounced does not mean unlisted: a program that counts on launch notifications alone
    // would miss these two, while runningApplications shows them.
    std::vector<Pid> running;
    for (const auto& app : Workspace::runningApplications()) running.push_back(app->processIdentifier());
    EXPECT_NE(std::find(running.begin(), running.end(), agent), running.end());
    EXPECT_NE(std::find(running.begin(), running.end(), background), running.end());

    heard.clear();
    desktop.quit(agent);
    desktop.quit(background);
    desktop.quit(regular);
    world.runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{std::string(kWorkspaceDidTerminateApplicationNotification) + " Editor"}));
}

TEST_F(ApplicationLifeTest, ActivationBringsForwardOnlyTheMainWindow) {
    const Pid a = launch("Alpha");
    const Pid b = launch("Beta");
    const WindowNumber a1 = testsupport::openWindow(desktop, a, {0, 30, 400, 300});
    const WindowNumber a2 = testsupport::openWindow(desktop, a, {50, 60, 400, 300});
    const WindowNumber b1 = testsupport::openWindow(desktop, b, {100, 90, 400, 300});
    const WindowNumber a3 = testsupport::openWindow(desktop, a, {150, 120, 400, 300});
    const WindowNumber b2 = testsupport::openWindow(desktop, b, {200, 150, 400, 300});
    // Focusing a1 makes it the window that stands for Alpha, although a3 was opened later. The
    // next call puts Beta in front again, so that Alpha has something to come forward past.
    ASSERT_TRUE(desktop.focusWindow(a1));
    ASSERT_TRUE(desktop.activate(b));
    // The windows were opened as a1, a2, b1, a3, b2, so the newest in front gives b2, a3, b1, a2,
    // a1. Focusing a1 moves it to the front, and activating Beta then lifts b2 alone over it.
    ASSERT_EQ(onScreenOrder(), (std::vector<WindowNumber>{b2, a1, a3, b1, a2}));

    auto alpha = RunningApplication::withProcessIdentifier(a);
    ASSERT_TRUE(alpha->activate());
    // Just a1 changes place. Had all of Alpha's windows come along, a3 and a2 would stand before
    // b2 as well.
    EXPECT_EQ(onScreenOrder(), (std::vector<WindowNumber>{a1, b2, a3, b1, a2}));
    EXPECT_EQ(desktop.frontmost(), a);
}

TEST_F(ApplicationLifeTest, TheSystemMayRefuseAProgramsActivationRequest) {
    const Pid a = launch("Alpha");
    const Pid b = launch("Beta");
    testsupport::openWindow(desktop, a, {0, 30, 400, 300});
    const WindowNumber b1 = testsupport::openWindow(desktop, b, {100, 90, 400, 300});
    ASSERT_TRUE(desktop.activate(b));
    // Beta's own activation has to be delivered before heard is cleared. Otherwise its entry would
    // arrive during the later turn and look like an effect of the refused request.
    world.runUntilIdle();
    heard.clear();

    // The switch stays on to the end of the test: it stops RunningApplication::activate, while
    // desktop.activate below still succeeds.
    desktop.setRefusesActivationRequests(true);
    EXPECT_FALSE(RunningApplication::withProcessIdentifier(a)->activate());
    world.runUntilIdle();
    EXPECT_EQ(desktop.frontmost(), b);
    EXPECT_EQ(onScreenOrder().front(), b1);
    EXPECT_TRUE(heard.empty());

    // A person's click still activates it.
    ASSERT_TRUE(desktop.activate(a));
    world.runUntilIdle();
    EXPECT_EQ(desktop.frontmost(), a);
    EXPECT_EQ(heard, (std::vector<std::string>{std::string(kWorkspaceDidActivateApplicationNotification) + " Alpha"}));
}

TEST_F(ApplicationLifeTest, HiddenAndActiveAreSeenOnlyAfterTheMainQueueTurns) {
    const Pid a = launch("Alpha");
    const Pid b = launch("Beta");
    testsupport::openWindow(desktop, a, {0, 30, 400, 300});
    testsupport::openWindow(desktop, b, {100, 90, 400, 300});
    ASSERT_TRUE(desktop.activate(a));
    world.runUntilIdle();
    auto alpha = RunningApplication::withProcessIdentifier(a);
    auto beta = RunningApplication::withProcessIdentifier(b);
    ASSERT_TRUE(alpha->isActive());

    // What the observers of the announcement see is already the new state.
    bool hiddenWhenAnnounced = false;
    // The flag starts as false, so the check after the turn fails both when the notification comes
    // before the state has changed and when it does not come at all.
    auto onHide = Workspace::notificationCenter().addObserver(std::string(kWorkspaceDidHideApplicationNotification), nullptr,
                                                              [&](const Notification&) { hiddenWhenAnnounced = alpha->isHidden(); });
    ASSERT_TRUE(alpha->hide());
    // hide() has already returned true, yet all three reads still give the old answer. Code that
    // hides an application must not expect to read the result back in the same turn.
    EXPECT_FALSE(alpha->isHidden());
    EXPECT_TRUE(alpha->isActive());
    EXPECT_EQ(Workspace::frontmostApplication()->processIdentifier(), a);
    world.runUntilIdle();
    EXPECT_TRUE(hiddenWhenAnnounced);
    EXPECT_TRUE(alpha->isHidden());
    // Hiding the active application also takes its active state away, and Beta, the other one with
    // a window, becomes frontmost in the same turn.
    EXPECT_FALSE(alpha->isActive());
    EXPECT_TRUE(beta->isActive());
    EXPECT_EQ(Workspace::frontmostApplication()->processIdentifier(), b);
}

}  // namespace
}  // namespace platform
