/*
 * Edits the space kept free at the four screen edges, either for all displays or for one chosen
 * display. Slider movement goes into a draft that the controls show at once, and the draft is
 * stored after a pause, when the drag ends, when the scope changes or when the section disappears.
 * The stepper stores directly. Stored edges go to whichever scope displayID_ names at that moment,
 * an empty ID meaning all displays, so a draft has to be settled before the ID changes.
 */
#include "settings_ui/ReservedSpaceSection.hpp"

#include "platform/appkit/Screen.hpp"
#include "platform/forms/Streams.hpp"
#include "platform/foundation/Localization.hpp"
#include "settings_ui/SharedControls.hpp"
#include "settings_ui/ValueTexts.hpp"
#include "system/CurrentDisplays.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::localized;

ReservedSpaceSection::ReservedSpaceSection(AppSettings& settings) : settings_(settings), displays_(currentDisplays()) {}

// Only cancels the timer; a draft still pending here is not stored, which is why disappear()
// commits it beforehand.
ReservedSpaceSection::~ReservedSpaceSection() {
    if (pause_) pause_->cancel();
}

ReservedEdges ReservedSpaceSection::currentEdges() const {
    if (displayID_.empty()) return settings_.reservedEdges;
    return settings_.reservedEdgesForDisplay(displayID_);
}

void ReservedSpaceSection::save(const ReservedEdges& edges) {
    // Edges equal to those already in effect are not written, so the setting is not assigned
    // without a change.
    if (edges == currentEdges()) return;
    if (displayID_.empty()) settings_.reservedEdges = edges;
    else settings_.setReservedEdges(edges, displayID_);
}

// Replaces the draft and its timer together, so at most one pause is running and it belongs to the
// current draft. Passing nullopt drops the draft and stops the timer without storing anything.
void ReservedSpaceSection::setDraft(std::optional<ReservedEdges> draft) {
    // An unchanged draft leaves the running pause alone, so repeated reports of the same value do
    // not put off the save.
    if (draft == draft_) return;
    draft_ = draft;
    if (pause_) pause_->cancel();
    pause_.reset();
    if (!draft_) return;
    // The timer holds a weak reference, so a pending save does not keep the section alive.
    std::weak_ptr<ReservedSpaceSection> weak = weak_from_this();
    pause_ = platform::mainQueue()->asyncAfter(kSavePause, [weak] {
        if (auto self = weak.lock()) self->saveDraftAfterPause();
    });
}

void ReservedSpaceSection::saveDraftAfterPause() {
    // Pending edges that changed during the pause belong to the pause started for them.
    pause_.reset();
    commitPendingDraft();
}

void ReservedSpaceSection::commitPendingDraft() {
    if (!draft_) return;
    // Copied first, because setDraft clears draft_ before the edges are saved.
    const ReservedEdges edges = *draft_;
    setDraft(std::nullopt);
    save(edges);
}

// The edge is a pointer to a member of ReservedEdges, which lets one function serve all four
// sides. A draft takes precedence over the stored value, so the controls follow a drag before it
// is saved.
double ReservedSpaceSection::edgeValue(Edge edge) const { return (draft_ ? *draft_ : currentEdges()).*edge; }

void ReservedSpaceSection::setEdgeValue(Edge edge, double value, bool commits) {
    // Starts from the draft if there is one, so changes to other edges survive. With a draft of
    // top 30 and left 0, a stepper change of left to 12 hands both top 30 and left 12 to the
    // sanitizing step, not just the new left value.
    ReservedEdges edges = draft_ ? *draft_ : currentEdges();
    edges.*edge = value;
    edges = sanitizedReservedEdges(edges);
    if (commits) {
        // The draft is already merged into these edges; dropping it also stops its timer, which
        // could otherwise write older values over this save.
        setDraft(std::nullopt);
        save(edges);
    } else {
        setDraft(edges);
    }
}

void ReservedSpaceSection::commitOnEditingEnd(bool editing) {
    if (!editing) commitPendingDraft();
}

void ReservedSpaceSection::scopeChanged(const std::string& displayID) {
    // Must run before the ID changes: a draft made for display A would otherwise be saved to
    // display B.
    commitPendingDraft();
    displayID_ = displayID;
}

void ReservedSpaceSection::useSharedValues() {
    // The draft is discarded, not stored. A pause left running could give the display its own
    // values again right after the entry is erased.
    setDraft(std::nullopt);
    auto own = settings_.displayReservedEdges.get();
    own.erase(displayID_);
    settings_.displayReservedEdges = std::move(own);
}

void ReservedSpaceSection::reloadDisplays() {
    displays_ = currentDisplays();
    for (const auto& d : displays_) {
        // The selected display is still connected, so the scope and any draft stay as they are.
        if (!displayID_.empty() && d.id == displayID_) return;
    }
    // Reached when the selected display is gone or the scope is all displays. The draft is stored
    // under the old ID first, then the scope falls back to the shared values.
    commitPendingDraft();
    displayID_.clear();
}

void ReservedSpaceSection::disappear() {
    commitPendingDraft();
    if (pause_) pause_->cancel();
    pause_.reset();
}

forms::Node ReservedSpaceSection::edgeRow(const std::string& label, Edge edge) {
    std::weak_ptr<ReservedSpaceSection> weak = weak_from_this();
    // Makes the same binding in two forms: false for the slider, whose changes stay in the draft,
    // and true for the stepper, whose clicks are stored at once. After the section is gone, reads
    // give 0 and writes do nothing.
    auto binding = [weak, edge](bool commits) {
        return forms::Binding<double>{[weak, edge] {
                                          auto self = weak.lock();
                                          return self ? self->edgeValue(edge) : 0.0;
                                      },
                                      [weak, edge, commits](double v) {
                                          if (auto self = weak.lock()) self->setEdgeValue(edge, v, commits);
                                      }};
    };
    // The slider, the value text beside it (at least 48 points wide, trailing) and the stepper
    // whose label the text is; both controls answer to the edge's name.
    const std::string text = pointsValueText(edgeValue(edge));
    forms::Node control = valueSlider(binding(false), 0, 400, 0, text);
    // This reference points into the children vector, and the push_back below may move its
    // elements. Changes to the slider therefore have to be finished before the stepper is added.
    forms::Node& slider = control.children.front();
    slider.onEditingChanged = [weak](bool editing) {
        if (auto self = weak.lock()) self->commitOnEditingEnd(editing);
    };
    slider.accessibilityLabel = label;
    control.children.push_back(forms::stepper(text, binding(true), 0, 400, 1).withLabelHidden().labelled(label));
    return forms::labeledRow(label, std::move(control));
}

forms::Node ReservedSpaceSection::sharedValuesRow() {
    // Whether the display has an entry of its own decides the note, and also the button, which has
    // nothing to remove without one.
    const bool own = settings_.customReservedEdges(displayID_);
    std::weak_ptr<ReservedSpaceSection> weak = weak_from_this();
    return forms::hstack({noteText(own ? localized("This display uses its own values.")
                                       : localized("This display uses the values for all displays.")),
                          forms::spacer(),
                          forms::button(localized("Use Values for All Displays"),
                                        [weak] {
                                            if (auto self = weak.lock()) self->useSharedValues();
                                        })
                              .disabledIf(!own)});
}

forms::Node ReservedSpaceSection::body() {
    std::weak_ptr<ReservedSpaceSection> weak = weak_from_this();
    std::vector<forms::Choice<std::string>> scopes;
    // The empty string is the ID that currentEdges() and save() take as all displays.
    scopes.emplace_back(localized("All displays"), std::string());
    for (const auto& d : displays_) scopes.emplace_back(d.name, d.id);
    forms::Binding<std::string> scope{[weak] {
                                          auto self = weak.lock();
                                          return self ? self->displayID_ : std::string();
                                      },
                                      [weak](std::string id) {
                                          if (auto self = weak.lock()) self->scopeChanged(id);
                                      }};

    std::vector<forms::Node> rows;
    rows.push_back(forms::picker<std::string>(localized("Applies to"), std::move(scope), std::move(scopes)));
    rows.push_back(edgeRow(localized("Top edge"), &ReservedEdges::top));
    rows.push_back(edgeRow(localized("Bottom edge"), &ReservedEdges::bottom));
    rows.push_back(edgeRow(localized("Left edge"), &ReservedEdges::left));
    rows.push_back(edgeRow(localized("Right edge"), &ReservedEdges::right));
    // Only a single display can return to the shared values, so the row is left out for all
    // displays.
    if (!displayID_.empty()) rows.push_back(sharedValuesRow());

    auto reload = [weak] {
        if (auto self = weak.lock()) self->reloadDisplays();
    };
    return forms::section(std::move(rows))
        .withHeader(localized("Reserved space"))
        .withFooter(calloutText(localized("Keeps space free at each screen edge, in addition to the menu bar, the Dock and the gaps. "
                                          "The strip, pinned columns and the minimap use the space that is left; windows scrolled "
                                          "past the left or right edge still show there. A display gives up at most half of its "
                                          "width or height.")))
        .onReceive(forms::notification(std::string(platform::kApplicationDidChangeScreenParametersNotification)), reload)
        .onDisappear([weak] {
            if (auto self = weak.lock()) self->disappear();
        });
}

}  // namespace sliverine
