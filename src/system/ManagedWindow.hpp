#pragma once
// What the window manager knows of one tracked window. One shared instance per window is
// referenced from the window manager's tables, from pending moves and from queued work, so it
// crosses queues: the identity fields are fixed at creation and may be read anywhere; the
// variable fields belong to the main queue and are read and written only there.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ax/AXElement.hpp"
#include "platform/geometry/Geometry.hpp"

namespace sliverine {

class ManagedWindow {
public:
    ManagedWindow(std::uint32_t id, std::int32_t pid, platform::AXElement element, platform::AXElement appElement,
                  std::optional<std::string> bundleID, std::optional<std::string> appName,
                  std::optional<std::string> title = std::nullopt, bool isTileable = false, bool wasIndependent = false,
                  bool isOrdinaryWindow = false, bool isFullScreen = false,
                  std::optional<platform::Rect> lastKnownFrame = std::nullopt)
        : id(id),
          pid(pid),
          isTileable(isTileable),
          wasIndependent(wasIndependent),
          isOrdinaryWindow(isOrdinaryWindow),
          isFullScreen(isFullScreen),
          title(std::move(title)),
          appName(std::move(appName)),
          lastKnownFrame(lastKnownFrame),
          element(std::move(element)),
          appElement(std::move(appElement)),
          bundleID(std::move(bundleID)) {}

    ManagedWindow(const ManagedWindow&) = delete;
    ManagedWindow& operator=(const ManagedWindow&) = delete;

    // The fields are in the order they are read together rather than by queue: what the overlays
    // label a window with (process, title, application name) and what reconciliation reads of it
    // (number, flags, frame) lie side by side, so that a pass over thousands of windows reads few
    // cache lines of each. The const ones are fixed at creation and may be read on any queue; the
    // others belong to the main queue and are read and written only there.

    /// The window-server window number.
    const std::uint32_t id;
    /// The owning application's process.
    const std::int32_t pid;
    /// The last scan found it tileable.
    bool isTileable = false;
    /// Once a scan saw it behave as an independent window; never cleared while the record lives.
    bool wasIndependent = false;
    bool isOrdinaryWindow = false;
    bool isFullScreen = false;
    /// Last known "AXTitle"; a scan that cannot read one leaves it as it was. Changed through
    /// `WindowManager::setWindowTitle`, which tells the overlays' labels.
    std::optional<std::string> title;
    /// The owning application's localized name.
    const std::optional<std::string> appName;
    /// The last frame a scan could read (global top-left-origin space).
    std::optional<platform::Rect> lastKnownFrame;
    /// The window's Accessibility element.
    const platform::AXElement element;
    /// The Accessibility element of the owning application.
    const platform::AXElement appElement;
    const std::optional<std::string> bundleID;
};

using ManagedWindowRef = std::shared_ptr<ManagedWindow>;

}  // namespace sliverine
