#pragma once
// Small builders for tests on the simulated desktop: a display, an application, a window, and
// the Accessibility element of a window found the way the program finds it.

#include <optional>
#include <string>

#include "platform/ax/AXElement.hpp"
#include "platform/sim/Desktop.hpp"

namespace testsupport {

inline platform::sim::DisplayID addDisplay(platform::sim::Desktop& desktop, platform::Rect frame,
                                           std::vector<platform::sim::SpaceSpec> spaces = {}) {
    platform::sim::DisplaySpec d;
    d.frame = frame;
    d.spaces = std::move(spaces);
    return desktop.addDisplay(d).value();
}

/// An application that has been running for a while (it has finished launching).
inline platform::sim::Pid launchApp(platform::sim::Desktop& desktop, const std::string& name,
                                    platform::sim::ApplicationBehaviour behaviour = {}) {
    platform::sim::ApplicationSpec a;
    a.name = name;
    a.bundleIdentifier = "org.example." + name;
    a.launchDuration = 0;
    a.behaviour = std::move(behaviour);
    return desktop.launch(a).value();
}

inline platform::sim::WindowNumber openWindow(platform::sim::Desktop& desktop, platform::sim::Pid pid, platform::Rect frame,
                                              platform::sim::WindowBehaviour behaviour = {}) {
    platform::sim::WindowSpec w;
    w.frame = frame;
    w.behaviour = std::move(behaviour);
    return desktop.openWindow(pid, w).value();
}

/// The element of a listed window: read "AXWindows" of its application and look the numbers up.
inline std::optional<platform::AXElement> windowElement(platform::sim::Pid pid, platform::sim::WindowNumber number) {
    std::optional<platform::Value> windows;
    if (platform::AXElement::application(pid).copyAttributeValue("AXWindows", windows) != platform::AXError::success) return std::nullopt;
    auto lookup = platform::axResolveWindowNumberFunction();
    if (!lookup || !windows || !windows->array()) return std::nullopt;
    for (const auto& v : *windows->array()) {
        auto e = platform::AXElement::fromValue(v);
        std::uint32_t n = 0;
        if (e && lookup(*e, &n) == platform::AXError::success && n == number) return e;
    }
    return std::nullopt;
}

}  // namespace testsupport
