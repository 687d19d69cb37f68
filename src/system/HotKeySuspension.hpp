#pragma once
// Why the global hot keys are off for a while, so that key presses reach the application in front.

namespace sliverine {

enum class HotKeySuspension {
    /// The settings window is recording a shortcut.
    recording,
    /// The tutorial's practice is running.
    tutorial,
};

}  // namespace sliverine
