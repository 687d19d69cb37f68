/*
 * Collects a window's Accessibility facts in classify, then judges them from the stored copy;
 * isTileableWindow alone queries the window again, for its position and size. Button and document
 * facts have three states, and the unknown one is read in opposite ways: looksAuxiliary does not
 * hold it against the window, while showsIndependence wants a fact known to be true.
 */
#include "system/WindowClassification.hpp"

#include <algorithm>

#include "platform/foundation/Localization.hpp"
#include "system/AXUIElement.hpp"

namespace sliverine {

using platform::AXElement;
using platform::AXError;
using platform::Value;

namespace {

constexpr std::string_view kWindowRole = "AXWindow";
constexpr std::string_view kStandardWindowSubrole = "AXStandardWindow";

// Whether the window names a document: tri-state like the button test.
std::optional<bool> documentState(const AXElement& window) {
    std::optional<Value> value;
    const AXError error = window.copyAttributeValue("AXDocument", value);
    if (error != AXError::success) {
        // An error that means no value settles the fact as false; any other error leaves it
        // unknown.
        if (AXUIElement::isNoValueError(error)) return false;
        return std::nullopt;
    }
    if (!value) return false;
    // A document given as a URL or another object counts; a text only when it says something.
    const std::string* text = value->text();
    if (!text) return true;
    return !platform::trimmingWhitespaceAndNewlines(*text).empty();
}

bool isTrue(const std::optional<bool>& fact) { return fact == true; }
bool isFalse(const std::optional<bool>& fact) { return fact == false; }

}  // namespace

WindowClassification WindowClassification::classify(const AXElement& window, bool wasIndependent) {
    WindowClassification c;
    const auto owner = AXUIElement::copyElement(window, "AXWindow");
    c.role = AXUIElement::copyString(window, "AXRole");
    c.subrole = AXUIElement::copyString(window, "AXSubrole");
    c.isModal = AXUIElement::copyBool(window, "AXModal") == true;
    if (const auto parent = AXUIElement::copyElement(window, "AXParent")) {
        c.parentRole = AXUIElement::copyString(*parent, "AXRole");
    }
    // A window that names itself as its AXWindow does not count as owned.
    c.hasOwningWindow = owner && *owner != window;
    c.hasMinimizeButton = AXUIElement::buttonState(window, "AXMinimizeButton", "AXMinimizeButton");
    c.hasFullScreenButton = AXUIElement::buttonState(window, "AXFullScreenButton", "AXFullScreenButton");
    c.hasDocument = documentState(window);
    c.wasIndependent = wasIndependent;
    return c;
}

bool WindowClassification::looksAuxiliary() const {
    // An unreadable role or subrole is no evidence here; only a differing one is.
    if (role && *role != kWindowRole) return true;
    if (subrole && *subrole != kStandardWindowSubrole) return true;
    if (isModal || hasOwningWindow) return true;
    if (parentRole &&
        std::find(kAuxiliaryParentRoles.begin(), kAuxiliaryParentRoles.end(), *parentRole) != kAuxiliaryParentRoles.end()) {
        return true;
    }
    // Past independence outweighs missing buttons and document, but none of the checks above.
    if (wasIndependent) return false;
    // Only facts known to be false count against the window; an undetermined one counts as present.
    return isFalse(hasMinimizeButton) && isFalse(hasFullScreenButton) && isFalse(hasDocument);
}

bool WindowClassification::showsIndependence() const {
    if (isTrue(hasMinimizeButton) || isTrue(hasFullScreenButton)) return true;
    return isTrue(hasDocument);
}

bool WindowClassification::isOrdinaryWindow() const {
    // Unlike in looksAuxiliary, an unreadable role or subrole fails here, since an empty optional
    // equals no string.
    return role == kWindowRole && subrole == kStandardWindowSubrole && !looksAuxiliary();
}

// True while nothing speaks clearly for or against the window, for example when the minimize
// button is unknown and the other two facts are false.
bool WindowClassification::awaitsMetadata(bool isTileable, bool undecided) const {
    if (isTileable || looksAuxiliary()) return false;
    return !isTrue(hasMinimizeButton) && !isTrue(hasFullScreenButton) && !isTrue(hasDocument) && !wasIndependent &&
           !undecided;
}

bool isTileableWindow(const AXElement& window, const WindowClassification& classification, bool wasTileable,
                      bool undecided) {
    const bool auxiliary = classification.looksAuxiliary();
    // A window that was tileable stays so unless it looks auxiliary. It skips the checks below, so
    // shrinking under the minimum size does not drop it.
    if (wasTileable || auxiliary) return !auxiliary;

    // A window new to tiling needs one positive fact or past independence. Setting undecided
    // waives this proof, but not the role, settability and size checks that follow.
    if (!undecided && !classification.wasIndependent && !isTrue(classification.hasMinimizeButton) &&
        !isTrue(classification.hasFullScreenButton) && !isTrue(classification.hasDocument)) {
        return false;
    }
    if (classification.role != kWindowRole || classification.subrole != kStandardWindowSubrole) return false;

    for (std::string_view attribute : {"AXPosition", "AXSize"}) {
        bool settable = false;
        // Tiling has to move and resize the window, so a failed query counts the same as a fixed
        // attribute.
        if (window.isAttributeSettable(attribute, settable) != AXError::success || !settable) return false;
    }

    const auto sizeValue = AXUIElement::copyValue(window, "AXSize");
    const auto size = sizeValue ? sizeValue->size() : std::nullopt;
    // A size the application will not tell does not keep a movable standard window from tiling.
    if (!size) return true;
    return size->width >= kMinimumTileableWidth && size->height >= kMinimumTileableHeight;
}

}  // namespace sliverine
