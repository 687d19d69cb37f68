#pragma once
// The Layout tab: gaps, the reserved space at the screen edges, the preset widths, carousel mode
// with its two sizes, and notes on stacks and tabbed columns. Every control writes its setting at
// once; the two sections with state of their own get it fresh each time they are shown.

#include <memory>

#include "platform/forms/Node.hpp"
#include "settings/AppSettings.hpp"

namespace sliverine {

class ReservedSpaceSection;
class WidthPresetsSection;

class LayoutTab : public std::enable_shared_from_this<LayoutTab> {
public:
    explicit LayoutTab(AppSettings& settings);
    ~LayoutTab();

    platform::forms::Node body();

    /// The sections' state while they are shown, null otherwise.
    const std::shared_ptr<ReservedSpaceSection>& reservedSpace() const { return reserved_; }
    const std::shared_ptr<WidthPresetsSection>& widthPresets() const { return widths_; }

private:
    platform::forms::Node gapSlider(const std::string& label, SettingsProperty<double>& gap);
    platform::forms::Node carouselSlider(const std::string& label, SettingsProperty<double>& size, double lower, double upper);

    AppSettings& settings_;
    std::shared_ptr<ReservedSpaceSection> reserved_;
    std::shared_ptr<WidthPresetsSection> widths_;
};

}  // namespace sliverine
