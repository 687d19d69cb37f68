#pragma once
// The simulated desktop behind every platform service. The program creates one world at start;
// each test creates its own. Creating a world installs it (and its engine) as the current one;
// destroying it uninstalls it. Only one world is current at a time.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Engine.hpp"

namespace platform {
class VirtualEngine;
class ThreadEngine;
}  // namespace platform

namespace platform::sim {

class Desktop;
class InputDevices;
class Services;

class World {
public:
    struct Options {
        /// Virtual time (tests) or real threads (the program and thread tests).
        bool virtualTime = true;
        /// The home directory. When absent: a fresh temporary one, removed with the world, or the
        /// user's real environment (home and XDG_CONFIG_HOME) when `realHome` is set.
        std::optional<std::filesystem::path> home;
        bool realHome = false;
        std::string bundleIdentifier = SLIVERINE_BUNDLE_ID;
        double refreshRate = 60.0;
        unsigned workerThreads = 4;

        /// A world on real threads with a temporary home.
        static Options threaded() {
            Options o;
            o.virtualTime = false;
            return o;
        }
    };

    World() : World(Options{}) {}
    explicit World(Options options);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The installed world, or null.
    static World* current();

    Engine& engine();
    /// The virtual engine, or null when the world runs on threads.
    VirtualEngine* virtualEngine();
    /// The thread engine, or null when the world runs on virtual time.
    ThreadEngine* threadEngine();

    /// Moves virtual time ahead, running what falls due (virtual worlds only).
    void advance(double seconds);
    /// Runs what is due now (virtual worlds only).
    void runUntilIdle();

    const std::filesystem::path& home() const { return home_; }
    const std::string& bundleIdentifier() const { return options_.bundleIdentifier; }
    /// The configuration directory; the defaults database keeps its file in a folder of the
    /// bundle identifier there.
    std::filesystem::path configDirectory() const;

    /// Displays, Spaces, applications and windows.
    Desktop& desktop() { return *desktop_; }
    /// Builds the desktop of a scene file (see sim/Scene.hpp); on failure `error` names the
    /// file, the place in it and what is wrong.
    bool loadScene(const std::filesystem::path& file, std::string* error);
    /// Keyboard, pointer, scroll wheel and trackpad.
    InputDevices& input() { return *input_; }
    /// Bundle, login items, settings links, updates, child processes, message ports.
    Services& services() { return *services_; }

private:
    Options options_;
    std::filesystem::path home_;
    bool ownsHome_ = false;
    std::unique_ptr<VirtualEngine> virtual_;
    std::unique_ptr<ThreadEngine> threads_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<InputDevices> input_;
    std::unique_ptr<Services> services_;
};

}  // namespace platform::sim
