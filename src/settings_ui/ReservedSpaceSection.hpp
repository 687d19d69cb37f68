#pragma once
// The "Reserved space" section of the Layout tab: points kept free at each screen edge, for all
// displays or for one display. A slider drag is held as pending edges and stored when the drag
// ends, after half a second without a change, or when the scope or the section is left; a
// stepper click stores at once. The section's state lives as long as it is shown. Main queue only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Node.hpp"
#include "platform/runtime/Runtime.hpp"
#include "settings/AppSettings.hpp"
#include "strip/DisplayInfo.hpp"
#include "strip/ReservedEdges.hpp"

namespace sliverine {

class ReservedSpaceSection : public std::enable_shared_from_this<ReservedSpaceSection> {
public:
    /// One of the four edges of a record.
    using Edge = double ReservedEdges::*;
    /// How long pending edges wait unchanged before they are stored.
    static constexpr double kSavePause = 0.5;

    explicit ReservedSpaceSection(AppSettings& settings);
    ~ReservedSpaceSection();
    ReservedSpaceSection(const ReservedSpaceSection&) = delete;
    ReservedSpaceSection& operator=(const ReservedSpaceSection&) = delete;

    platform::forms::Node body();

    /// The stored edges of the chosen scope (a display without its own entry shows the shared ones).
    ReservedEdges currentEdges() const;
    /// Stores the edges for the chosen scope unless they equal what is stored there.
    void save(const ReservedEdges& edges);
    /// Stores pending edges, if any, for the chosen scope.
    void commitPendingDraft();
    /// The shown value of an edge: pending, else stored.
    double edgeValue(Edge edge) const;
    /// A slider move (`commits` false) keeps the edges pending; a stepper click stores them.
    void setEdgeValue(Edge edge, double value, bool commits);
    /// The end of a slider drag stores the pending edges.
    void commitOnEditingEnd(bool editing);
    /// Pending edges are stored for the scope being left, then the new scope is taken.
    void scopeChanged(const std::string& displayID);
    /// Discards pending edges and removes the chosen display's own entry.
    void useSharedValues();
    /// Reads the displays again; a chosen display that is gone gives way to all displays.
    void reloadDisplays();
    /// The section is no longer shown: pending edges are stored and the pause ends.
    void disappear();

    const std::string& displayID() const { return displayID_; }
    const std::optional<ReservedEdges>& draft() const { return draft_; }
    const std::vector<DisplayInfo>& displays() const { return displays_; }

private:
    /// Sets the pending edges; a new value restarts the pause, an equal one restarts nothing.
    void setDraft(std::optional<ReservedEdges> draft);
    void saveDraftAfterPause();
    platform::forms::Node edgeRow(const std::string& label, Edge edge);
    platform::forms::Node sharedValuesRow();

    AppSettings& settings_;
    std::vector<DisplayInfo> displays_;
    std::string displayID_;
    std::optional<ReservedEdges> draft_;
    platform::WorkItemRef pause_;
};

}  // namespace sliverine
