#pragma once
// An application of the simulated desktop, as a scene or a test describes it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ax/AXError.hpp"
#include "platform/foundation/Date.hpp"

namespace platform::sim {

using Pid = std::int32_t;

enum class AppPolicy { regular, accessory, prohibited };

/// How an application answers the Accessibility interface.
struct ApplicationBehaviour {
    /// Every Accessibility call to the application takes this long (charged to the calling queue).
    double latency = 0;
    /// The application answers nothing: calls fail after the messaging timeout.
    bool hangs = false;
    /// This many observer creations fail (cannot complete) before one succeeds.
    int observerFailures = 0;
    /// This many registrations of "AXWindowCreated" answer "cannot complete" (after launching
    /// finished) before one succeeds: the intermittent refusal of a busy application.
    int windowCreatedFailures = 0;
    /// Registrations of these notifications are answered with the error instead of success.
    std::map<std::string, AXError, std::less<>> refusedNotifications;
    /// Reads and writes of these application attributes fail with the error.
    std::map<std::string, AXError, std::less<>> failingAttributes;
    /// Writes (only) of these application attributes fail with the error.
    std::map<std::string, AXError, std::less<>> failingWrites;
    /// The application has an "AXEnhancedUserInterface" attribute. While it is on, the
    /// application animates every frame change over `animationSteps` steps,
    /// `animationStepSeconds` apart (moved and resized notifications at each step), and may end
    /// `animationEndsOff` points away from the frame asked for.
    bool supportsEnhancedUserInterface = false;
    int animationSteps = 6;
    double animationStepSeconds = 1.0 / 60;
    double animationEndsOff = 0;
    friend bool operator==(const ApplicationBehaviour&, const ApplicationBehaviour&) = default;
};

struct ApplicationSpec {
    /// The process id; a fresh one when absent.
    std::optional<Pid> pid;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> name;
    /// When it was launched; the world's current date when absent and `reportsLaunchDate`.
    std::optional<Date> launchDate;
    bool reportsLaunchDate = true;
    AppPolicy policy = AppPolicy::regular;
    bool hidden = false;
    /// Seconds from the launch until the application has finished launching; until then it
    /// answers every notification registration with "cannot complete". A fresh launch takes a
    /// moment; 0 stands for an application that was running already.
    double launchDuration = kDefaultLaunchDuration;
    static constexpr double kDefaultLaunchDuration = 0.5;
    /// The initial value of "AXEnhancedUserInterface" (when supported).
    bool enhancedUserInterface = false;
    ApplicationBehaviour behaviour;
    friend bool operator==(const ApplicationSpec&, const ApplicationSpec&) = default;
};

/// An application as the world holds it now.
struct ApplicationState {
    Pid pid = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> name;
    std::optional<Date> launchDate;
    AppPolicy policy = AppPolicy::regular;
    bool hidden = false;
    bool terminated = false;
    bool enhancedUserInterface = false;
    /// Its focused (and main) window, if any.
    std::optional<std::uint32_t> focusedWindow;
    ApplicationBehaviour behaviour;
    friend bool operator==(const ApplicationState&, const ApplicationState&) = default;
};

/// An application bundle installed on the desktop, running or not. Opening it launches an
/// application of its bundle identifier and name (or brings the running one to the front).
struct InstalledApplication {
    std::string bundleIdentifier;
    /// The name the file manager shows for the bundle (without ".app").
    std::string name;
    /// Where the bundle lies: an absolute path whose last part ends in ".app".
    std::filesystem::path path;
    /// URL schemes the application opens (lower case, such as "https").
    std::vector<std::string> urlSchemes;
    /// Kinds of file it opens, by their name extensions (lower case, without the dot, such as
    /// "html").
    std::vector<std::string> fileTypes;
    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

/// A URL the desktop opened, and the application it went to.
struct OpenedURL {
    std::string url;
    std::optional<Pid> application;
    friend bool operator==(const OpenedURL&, const OpenedURL&) = default;
};

/// One URL the desktop was asked to open, and what came of it.
struct UrlOpening {
    std::string url;
    /// The application it went to; none when nothing opened it.
    std::optional<Pid> application;
    /// The window it shows in: a page or a document in a window of its own, the settings
    /// application's window at a pane. None for a link handed to a program without a window
    /// (the program's own links, an application opened by its location).
    std::optional<std::uint32_t> window;
    /// Why nothing opened it; empty when it opened.
    std::string failure;
    friend bool operator==(const UrlOpening&, const UrlOpening&) = default;
};

}  // namespace platform::sim
