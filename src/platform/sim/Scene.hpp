#pragma once
// Scene files: a desktop described in JSON (displays with their Spaces, applications with their
// windows and behaviours, the frontmost application, trust and the private services).
// Decoding is strict: an unknown key, a missing required key or a value of the wrong kind fails
// the scene with a message that names the file, the path inside it and what is wrong.
//
//   {
//     "displays": [ { "name": "Built-in Display",
//                     "frame": { "x": 0, "y": 0, "width": 1512, "height": 982 },
//                     "spaces": [ { "id": 1 }, { "id": 2 } ], "currentSpace": 1 } ],
//     "applications": [ { "name": "Notes", "bundleIdentifier": "org.example.Notes",
//                         "windows": [ { "title": "Shopping",
//                                        "frame": { "x": 40, "y": 60, "width": 700, "height": 500 },
//                                        "minSize": { "width": 400, "height": 300 } } ] } ],
//     "installedApplications": [ { "name": "Calendar", "bundleIdentifier": "org.example.Calendar",
//                                  "path": "/Applications/Calendar.app" } ],
//     "frontmost": "Notes"
//   }
//
// Frames are in the window server's global space: the primary (first) display's top-left corner
// is (0, 0) and y grows downwards.
//
// Habits of the real desktop that scenes can set: a display's "notch" and "menuBarHeight"; the
// "dock" ({ "display": index, "edge": "bottom" | "left" | "right", "size", "autohide" });
// "refusesActivationRequests"; an application's "launchDuration" (applications of a scene have
// finished launching unless it says otherwise), "windowCreatedFailures" and, with
// "enhancedUserInterface", its "animationSteps", "animationStepSeconds" and "animationEndsOff";
// a window's "cellSize" (a terminal) and "tabOf" (the index of an earlier window of the same
// application whose tab it is).
//
// An installed application may name the links it opens ("urlSchemes": the web browser takes
// "http" and "https", the settings application the settings links) and the kinds of file it
// opens ("fileTypes": name extensions such as "html").

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.hpp"
#include "platform/sim/SimApplication.hpp"
#include "platform/sim/SimDisplay.hpp"
#include "platform/sim/SimWindow.hpp"

namespace platform::sim {

class Desktop;

struct SceneApplication {
    ApplicationSpec spec;
    std::vector<WindowSpec> windows;
    /// For each window, the index of the earlier window of the application whose tab it is.
    std::vector<std::optional<std::size_t>> tabOf;
    friend bool operator==(const SceneApplication&, const SceneApplication&) = default;
};

struct Scene {
    std::vector<DisplaySpec> displays;
    std::vector<SceneApplication> applications;
    /// Bundles installed on the desktop, running or not (installed before the applications start).
    std::vector<InstalledApplication> installedApplications;
    /// The name or bundle identifier of the application in front.
    std::optional<std::string> frontmost;
    bool trusted = true;
    bool windowNumberLookup = true;
    bool mainConnection = true;
    bool managedDisplaySpaces = true;
    /// The person's accessibility setting for opaque backgrounds.
    bool reduceTransparency = false;
    /// The system refuses programs' activation requests.
    bool refusesActivationRequests = false;
    /// The Dock, on the display of the given index.
    std::optional<DockSpec> dock;
    std::size_t dockDisplay = 0;
    friend bool operator==(const Scene&, const Scene&) = default;
};

/// Decodes a scene; on failure `error` holds "path: what".
std::optional<Scene> decodeScene(const Json& json, std::string* error);
/// Reads and decodes a scene file; on failure `error` holds "<file>: path: what".
std::optional<Scene> readSceneFile(const std::filesystem::path& file, std::string* error);
/// Builds the scene on a desktop (which should be empty); on failure `error` names what could
/// not be built ("applications.1.windows.0: ...") and the desktop holds what was built before.
bool buildScene(Desktop& desktop, const Scene& scene, std::string* error);

/// The scene the program starts on: the file `SLIVERINE_SCENE` names, else "scenes/default.json"
/// of the resources folder `SLIVERINE_RESOURCES` names, else the built-in default scene next to
/// the build (or in the source tree).
std::filesystem::path defaultScenePath();
/// Why the resources folder `SLIVERINE_RESOURCES` names cannot be used (it is not a folder),
/// in one line; nothing when it can or when the variable is unset.
std::optional<std::string> resourcesFolderProblem();

}  // namespace platform::sim
