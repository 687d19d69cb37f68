#pragma once
// The Accessibility facts about a window from which its tileability is decided, and the
// decisions taken from them: whether it looks like a secondary window (dialog, sheet, palette)
// and whether it may become a column.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ax/AXElement.hpp"

namespace sliverine {

/// Parent roles that make a window secondary, in the order they are tested.
inline constexpr std::array<std::string_view, 3> kAuxiliaryParentRoles{"AXWindow", "AXSheet", "AXDrawer"};

/// A tileable window is at least this large.
inline constexpr double kMinimumTileableWidth = 160;
inline constexpr double kMinimumTileableHeight = 100;

struct WindowClassification {
    /// "AXRole"; absent when unreadable.
    std::optional<std::string> role;
    /// "AXSubrole"; absent when unreadable.
    std::optional<std::string> subrole;
    /// "AXModal" reads true.
    bool isModal = false;
    /// The role of the window's parent; absent when the parent or its role cannot be read.
    std::optional<std::string> parentRole;
    /// "AXWindow" names an element other than the window itself.
    bool hasOwningWindow = false;
    /// The title-bar buttons and the document; absent when the application could not tell.
    std::optional<bool> hasMinimizeButton;
    std::optional<bool> hasFullScreenButton;
    std::optional<bool> hasDocument;
    /// The window was once seen behaving as an independent window (supplied by the caller).
    bool wasIndependent = false;

    friend bool operator==(const WindowClassification&, const WindowClassification&) = default;

    /// Reads the facts of a window element. Blocks on the application; any queue.
    static WindowClassification classify(const platform::AXElement& window, bool wasIndependent);

    /// A dialog, sheet, palette or other secondary window. An undetermined fact never makes a
    /// window look secondary.
    bool looksAuxiliary() const;

    /// The window shows a sign of being a real document or application window now: a minimize
    /// or full-screen button, else a document (undetermined counts as no).
    bool showsIndependence() const;
    /// Role "AXWindow", subrole "AXStandardWindow" and not secondary.
    bool isOrdinaryWindow() const;
    /// The window carries none of the signs yet and deserves another look shortly: not tileable,
    /// not secondary, no fact known true, never independent and not awaiting a decision already.
    bool awaitsMetadata(bool isTileable, bool undecided) const;
};

/// Whether a window may become a column. `wasTileable`: its record was tileable at the last scan
/// (it stays tileable until it looks secondary); `undecided`: the window manager is still waiting
/// for a decision on it. Blocks on the application; any queue.
bool isTileableWindow(const platform::AXElement& window, const WindowClassification& classification, bool wasTileable,
                      bool undecided);

}  // namespace sliverine
