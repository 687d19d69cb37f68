// Every command the client lists, sent through the program's command port on the simulated
// desktop, on a desktop where it changes something: each is confirmed. Two displays side by side,
// a strip per display; Alpha, a terminal, holds the windows of the strips.

#include <gtest/gtest.h>

#include "app/AppDelegate.hpp"
#include "automation/AutomationPort.hpp"
#include "automation/CommandNames.hpp"
#include "platform/appkit/Application.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

using R = AutomationResult;

/// Where a command starts: the first display's strip (its '*' window is focused), the second's,
/// a workspace strip of the first display, and a hot key pressed before the command.
struct PortCommandCase {
    Action action;
    std::string strip;
    std::string second = "";
    std::optional<std::pair<std::int64_t, std::string>> workspace = std::nullopt;
    std::optional<Action> before = std::nullopt;
};

class PortCommandDesktop {
public:
    WindowManagerScene scene;
    std::shared_ptr<AppDelegate> delegate;
    platform::sim::Pid alpha = 0;

    explicit PortCommandDesktop(const PortCommandCase& c, platform::sim::WindowBehaviour behaviour = {}) {
        for (int i = 0; i < 2; ++i) {
            platform::sim::DisplaySpec display;
            display.frame = {1440.0 * i, 0, 1440, 900};
            display.menuBarHeight = 25;
            scene.desktop.addDisplay(display);
        }
        // Only the windows the strips hold, so that no other joins them.
        std::string letters;
        for (const std::string& notation : {c.strip, c.second, c.workspace ? c.workspace->second : std::string()})
            for (const char ch : notation)
                if (ch >= 'a' && ch <= 'z' && letters.find(ch) == std::string::npos) letters += ch;
        alpha = scene.openLetters("Alpha", letters, {100, 100, 600, 400}, behaviour);
        scene.makeManager();
        scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
        scene.settings->workspacesEnabled = true;
        scene.settings->workspaceCount = 9;
        scene.settings->windowTransferDisplayID = scene.displayIDs().at(1);
        delegate = std::make_shared<AppDelegate>(scene.manager);
        platform::Application::shared().setDelegate(delegate);
        scene.desktop.setTrusted(true);
        platform::Application::shared().run();
        for (int i = 0; i < 100 && !scene.manager->startupDone; ++i) scene.advance(0.1);
        scene.advance(0.5);

        scene.setStrip(c.strip, scene.displayIDs().at(0));
        scene.setStrip(c.second, scene.displayIDs().at(1));
        if (c.workspace) scene.setStrip(c.workspace->second, scene.displayIDs().at(0), c.workspace->first);
        const auto strip = scene.state(scene.displayIDs().at(0))->currentStrip();
        if (const auto column = strip->focusedColumn(); column && column->activeWindow()) focus(*column->activeWindow());
        EXPECT_TRUE(scene.settle());
        if (c.before) {
            scene.press(*c.before);
            EXPECT_TRUE(scene.settle());
        }
    }

    /// The person clicks the window: Alpha comes forward with it as its key window.
    void focus(WindowID window) {
        scene.desktop.focusWindow(window);
        scene.desktop.activate(alpha);
        scene.advance(0.3);
    }

    /// Sends the command from a client queue, as the command-line client does, and waits for
    /// the answer.
    std::optional<R> send(Action action) {
        auto result = std::make_shared<std::optional<R>>();
        auto client = platform::makeSerialQueue("client");
        client->async([result, action, client] { *result = sendCommand(action, automationPortName()); });
        for (int i = 0; i < 1000 && !*result; ++i) scene.advance(0.01);
        return *result;
    }

    std::string printed(std::size_t display) const {
        return printStrip(*scene.state(scene.displayIDs().at(display))->currentStrip());
    }
};

std::vector<PortCommandCase> portCommandCases() {
    using A = Action;
    std::vector<PortCommandCase> cases{
        {A::focusLeft, "[a] [b*]"},
        {A::focusRight, "[a*] [b]"},
        {A::focusUp, "[a|b*]"},
        {A::focusDown, "[a*|b]"},
        {A::focusFirst, "[a] [b*]"},
        {A::focusLast, "[a*] [b]"},
        {A::focusNextDisplay, "[a*]", "[b*]"},
        {A::focusPreviousDisplay, "[a*]", "[b*]", std::nullopt, A::focusNextDisplay},
        {A::moveLeft, "[a] [b*]"},
        {A::moveRight, "[a*] [b]"},
        {A::moveUp, "[a|b*]"},
        {A::moveDown, "[a*|b]"},
        {A::moveToFirst, "[a] [b] [c*]"},
        {A::moveToLast, "[a*] [b] [c]"},
        {A::moveToNextDisplay, "[a*] [b]", "[c*]"},
        {A::moveToPreviousDisplay, "[a*]", "[b*] [c]", std::nullopt, A::focusNextDisplay},
        {A::moveToSelectedDisplay, "[a*] [b]", "[c*]"},
        {A::pinColumnLeft, "[a] [b*] [c]"},
        {A::pinColumnRight, "[a] [b*] [c]"},
        {A::unpinColumn, "[a] [b*] [c]", "", std::nullopt, A::pinColumnLeft},
        {A::cycleWidth, "[a*] [b]"},
        {A::cycleWidthBack, "[a*] [b]"},
        {A::fullWidth, "[a*] [b]"},
        {A::widen, "[a*] [b]"},
        {A::narrow, "[a*] [b]"},
        {A::stackIntoLeft, "[a] [b*]"},
        {A::stackIntoRight, "[a*] [b]"},
        {A::popOut, "[a|b*]"},
        {A::popOutLeft, "[a|b*]"},
        {A::increaseStackHeight, "[a*|b]"},
        {A::decreaseStackHeight, "[a*|b]"},
        {A::equalizeStackHeights, "[a*|b]", "", std::nullopt, A::increaseStackHeight},
        {A::toggleColumnTabs, "[a|b*] [c]"},
        {A::toggleColumnTabs, "<a|b*> [c]"},
        {A::previousTab, "<a|b*>"},
        {A::nextTab, "<a*|b>"},
        {A::previousWorkspace, "[a*]", "", std::pair{2, "[b*]"}, A::switchWorkspace2},
        {A::nextWorkspace, "[a*]", "", std::pair{2, "[b*]"}},
        {A::switchWorkspace1, "[a*]", "", std::pair{2, "[b*]"}, A::switchWorkspace2},
        {A::sendToWorkspace1, "[a*]", "", std::pair{2, "[b*]"}, A::switchWorkspace2},
    };
    for (int n = 1; n <= 9; ++n) {
        // Column n is focused from the first column, the first from the second.
        std::string columns;
        for (int i = 1; i <= 9; ++i) {
            columns += std::string(i > 1 ? " [" : "[") + char('a' + i - 1);
            columns += (n == 1 ? i == 2 : i == 1) ? "*]" : "]";
        }
        cases.push_back({static_cast<A>(int(A::focusColumn1) + n - 1), columns});
    }
    for (int n = 2; n <= 9; ++n) {
        cases.push_back({static_cast<A>(int(A::switchWorkspace1) + n - 1), "[a*]", "", std::pair{n, "[b*]"}});
        cases.push_back({static_cast<A>(int(A::sendToWorkspace1) + n - 1), "[a*] [b]"});
    }
    return cases;
}

TEST(PortCommandTable, EveryListedCommandThatChangesSomethingIsConfirmedThroughThePort) {
    const auto cases = portCommandCases();
    std::set<Action> covered;
    for (const auto& c : cases) covered.insert(c.action);
    // Centring changes only the scroll; its confirmation is shown in the window manager's tests.
    covered.insert(Action::center);
    for (const Action action : listCommands()) EXPECT_TRUE(covered.contains(action)) << rawValue(action) << " has no case";

    // The windows size themselves by whole character cells, as a terminal does: a window settles
    // a little smaller than its target whenever the target is not a whole number of cells.
    platform::sim::WindowBehaviour terminal;
    terminal.cellSize = platform::Size{7, 16};
    for (const auto& c : cases) {
        PortCommandDesktop desktop(c, terminal);
        const std::string before = desktop.printed(0) + " / " + desktop.printed(1);
        EXPECT_EQ(desktop.send(c.action), R::completed) << rawValue(c.action) << " on " << before;
        EXPECT_FALSE(desktop.scene.manager->automationRequest) << rawValue(c.action);
    }
}

}  // namespace
}  // namespace sliverine::test
