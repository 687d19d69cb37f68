#pragma once
// The arithmetic of taking windows into strips, free of the manager's state: whether a window may
// stand in a strip at all, the order in which new windows are taken, the width, height and place
// each one gets, the strip key a frame belongs to, and the height a window carries from one
// display to another. The manager's reconciliation and admission call these; tests drive them
// with tables.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "settings/AppRule.hpp"
#include "strip/DisplayInfo.hpp"
#include "strip/DisplayStripKey.hpp"
#include "strip/LayoutMetrics.hpp"
#include "strip/WindowID.hpp"
#include "system/ManagedWindow.hpp"
#include "window_manager/tracking/OnScreenWindows.hpp"

namespace sliverine {

struct DisplayState;

/// Tileable, not full screen, and on screen, or off screen where the caller accepts that.
bool qualifiesForStrip(const ManagedWindow& window, const OnScreenWindows& onScreen, bool acceptOffScreen);

/// A frame read from an application, or none when it was unreadable. A frame with a coordinate or
/// size that is not finite counts as unreadable: it can neither be ordered nor laid out.
std::optional<platform::Rect> readableFrame(const std::optional<platform::Rect>& frame);

/// Left edge, then top edge, then window id, ascending. A total order even for frames that are
/// not finite (those come last, by window id), so sorting never depends on them.
bool admissionPrecedes(const platform::Rect& a, WindowID idA, const platform::Rect& b, WindowID idB);

/// The width proportion of a new column for a window `frameWidth` canvas points wide.
/// `newWindowWidth` above 0 is used unless the window was placed before under a rule; otherwise the
/// window keeps its own width, 0.05 … 1 of a segment. A rule's initial width wins over both.
double admissionProportion(double frameWidth, const LayoutMetrics& metrics, double newWindowWidth, bool placedUnderRule,
                           std::optional<double> ruleInitialWidth);

/// Where the columns of one admission round went so far.
struct AdmissionCounters {
    std::int64_t atStart = 0;
    std::int64_t afterFocus = 0;
    std::int64_t atEnd = 0;
};

/// The index a new column is inserted at (a window without a rule goes `afterFocus`): after the
/// focused column and the columns admitted after it; into an empty strip, appended before the
/// columns admitted at the end.
std::int64_t admissionIndex(AppRule::Position position, std::int64_t columnCount, std::int64_t focusedIndex,
                            bool stripWasEmpty, const AdmissionCounters& counters);
/// Counts one insertion made at `position`.
void countAdmission(AppRule::Position position, AdmissionCounters& counters);

/// Whether one more window fits a stack whose windows (and the new one) need `minimumHeights`.
bool stackTakesWindow(const std::vector<double>& minimumHeights, const LayoutMetrics& metrics);

/// The strip key a screen frame is meant for when it is admitted to `state`: the key of the
/// display that the frame falls on best, with that display's Space and the state's workspace.
/// None when that display is not part of `state` (`stateOfDisplay` answers which state holds a
/// display), or when its own display state (`registered`) is missing or on no usable Space.
std::optional<DisplayStripKey> stripKeyForFrame(
    const DisplayState& state, const platform::Rect& frame, const std::vector<DisplayInfo>& connected,
    const std::function<const DisplayState*(const std::string&)>& stateOfDisplay,
    const std::function<const DisplayState*(const std::string&)>& registered);

/// A remembered height carried from a strip with metrics `from` to one with metrics `to`: the same
/// share of the usable height.
double carriedHeight(double height, const LayoutMetrics& from, const LayoutMetrics& to);

}  // namespace sliverine
