#pragma once
// The program's body. Started with "--cli" first it is the command-line client of the running
// program, before any desktop exists. Otherwise it asks for its desktop, takes the quit signals,
// sets up the window manager's overlays and dock, the settings window's services, the language of
// this run, the main menu and the application's delegate, and runs the main loop until the
// program quits; the stored settings are written before it returns.

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace sliverine {

class WindowManager;

/// The desktop one run of the program drives, with what reaches it from outside.
class ProgramDesktop {
public:
    virtual ~ProgramDesktop() = default;
    /// Says what the program found (the signals are taken by then).
    virtual void announce() = 0;
    /// The window manager has laid out what it found.
    virtual void managerSettled(const std::weak_ptr<WindowManager>& manager) = 0;
    /// The main loop has ended: nothing from outside reaches the desktop any more.
    virtual void loopEnded() = 0;
};

/// Makes the desktop from the program's arguments (the program's name first), or answers the
/// exit status of a run that ends there (a help text, a refused option, a desktop that cannot be
/// made).
using DesktopMaker = std::function<std::variant<int, std::unique_ptr<ProgramDesktop>>(const std::vector<std::string>&)>;

/// Runs the program; answers its exit status.
int programMain(const std::vector<std::string>& args, const DesktopMaker& makeDesktop);

}  // namespace sliverine
