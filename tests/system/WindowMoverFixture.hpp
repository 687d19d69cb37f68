#pragma once
// A window mover on a simulated desktop with one 1440 x 900 display, and the few steps a layout
// pass takes to hand it a frame.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ax/AXElement.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "support/MoverHandOut.hpp"
#include "support/SimDesktop.hpp"
#include "system/ManagedWindow.hpp"
#include "system/WindowMover.hpp"

namespace movertest {

using platform::Rect;
using platform::Size;
namespace sim = platform::sim;

struct SizeReportRecord {
    std::uint32_t window = 0;
    Size requested;
    Size actual;
    double time = 0;
    friend bool operator==(const SizeReportRecord& a, const SizeReportRecord& b) {
        return a.window == b.window && a.requested == b.requested && a.actual == b.actual;
    }
};

inline const Rect kDisplay{0, 0, 1440, 900};

class MoverFixture : public ::testing::Test {
public:
    sim::World world;
    sim::Desktop& desktop = world.desktop();
    std::shared_ptr<sliverine::WindowMover> mover;
    std::vector<SizeReportRecord> verified;
    std::vector<SizeReportRecord> mismatches;

    void SetUp() override {
        testsupport::addDisplay(desktop, kDisplay);
        makeMover();
    }

    /// A new mover over the world's defaults database, reporting into `verified` and `mismatches`.
    void makeMover() {
        mover = sliverine::WindowMover::create(platform::Defaults::standard());
        mover->onVerified = [this](std::uint32_t w, Size requested, Size actual) {
            verified.push_back({w, requested, actual, platform::mediaTime()});
        };
        mover->onSizeMismatch = [this](std::uint32_t w, Size requested, Size actual) {
            mismatches.push_back({w, requested, actual, platform::mediaTime()});
        };
    }

    sim::Pid launch(const std::string& name, sim::ApplicationBehaviour behaviour = {}) {
        return testsupport::launchApp(desktop, name, std::move(behaviour));
    }

    /// Opens a window and builds the record the window manager keeps of it.
    sliverine::ManagedWindowRef open(sim::Pid pid, Rect frame, sim::WindowBehaviour behaviour = {}) {
        const auto number = testsupport::openWindow(desktop, pid, frame, std::move(behaviour));
        return track(pid, number);
    }

    sliverine::ManagedWindowRef track(sim::Pid pid, sim::WindowNumber number) {
        auto element = testsupport::windowElement(pid, number);
        EXPECT_TRUE(element.has_value());
        return std::make_shared<sliverine::ManagedWindow>(number, pid, element.value_or(platform::AXElement{}),
                                                          platform::AXElement::application(pid), std::nullopt,
                                                          std::nullopt);
    }

    /// What the layout pass does with one frame: schedule it under the lock and, when asked to,
    /// submit the attempt to the application's queue. Answers whether an attempt was submitted.
    bool move(const sliverine::ManagedWindowRef& window, Rect frame, std::optional<Rect> parkedOff = std::nullopt,
              std::vector<Rect> otherScreens = {}) {
        return testsupport::handFrameToMover(mover, window, frame, parkedOff, std::move(otherScreens));
    }

    Rect frameOf(const sliverine::ManagedWindowRef& window) const { return desktop.window(window->id)->frame; }
    bool minimized(const sliverine::ManagedWindowRef& window) const { return desktop.window(window->id)->minimized; }

    /// The writes of one attribute to a window (all attributes when empty).
    std::vector<sim::Desktop::AXWrite> writes(const sliverine::ManagedWindowRef& window, std::string_view attribute = {}) const {
        std::vector<sim::Desktop::AXWrite> out;
        for (auto& w : desktop.axWrites(window->id))
            if (attribute.empty() || w.attribute == attribute) out.push_back(w);
        return out;
    }

    /// Times of the writes, relative to `start`.
    static std::vector<double> timesSince(const std::vector<sim::Desktop::AXWrite>& ws, double start) {
        std::vector<double> out;
        for (auto& w : ws) out.push_back(w.time - start);
        return out;
    }
};

}  // namespace movertest
