#pragma once
// The tab bar over a tabbed column: one button per tab, with the application's icon and the
// window's title, in a row that scrolls sideways when the tabs do not fit. A click only reports
// the tab; the selection moves when the owner sends the new one.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/appkit/Button.hpp"
#include "platform/appkit/ScrollView.hpp"
#include "window_manager/OverlayRecords.hpp"

namespace sliverine {

class ColumnTabBarView : public platform::View {
    struct Key {};

public:
    /// A tab: highlighted with the accent colour while it is the selected one.
    class TabButton : public platform::Button {
    public:
        using platform::Button::Button;
        bool acceptsFirstMouse(const platform::UIEvent&) override { return true; }
        void draw(platform::GraphicsContext& g, const platform::Rect& dirty) override;
    };

    /// The narrowest a tab gets before the row scrolls.
    static constexpr double kMinTabWidth = 96;

    /// An empty bar whose scroller fills it.
    static std::shared_ptr<ColumnTabBarView> create(platform::Rect frame = platform::Rect{});
    ColumnTabBarView(Key, platform::Rect frame);

    const std::shared_ptr<platform::ScrollView>& scroller() const { return scroller_; }
    const std::shared_ptr<platform::View>& row() const { return row_; }
    const std::vector<WindowLabel>& labels() const { return labels_; }
    const std::vector<std::shared_ptr<TabButton>>& buttons() const { return buttons_; }
    bool revealSelection() const { return revealSelection_; }
    std::optional<std::uint32_t> selectedWindow() const { return selectedWindow_; }

    /// A tab was clicked: its window.
    std::function<void(std::uint32_t window)> onSelect;

    /// Shows these tabs with this one selected; the buttons are rebuilt only when the tabs changed.
    void update(const std::vector<WindowLabel>& labels, std::uint32_t selected);

    void layout() override;
    void draw(platform::GraphicsContext& g, const platform::Rect& dirty) override;

private:
    std::shared_ptr<TabButton> makeButton(const WindowLabel& label);
    void activate(platform::Button& button);
    void showSelection();

    std::shared_ptr<platform::ScrollView> scroller_;
    std::shared_ptr<platform::View> row_;
    std::vector<WindowLabel> labels_;
    std::vector<std::shared_ptr<TabButton>> buttons_;
    bool revealSelection_ = false;
    std::optional<std::uint32_t> selectedWindow_;
};

}  // namespace sliverine
