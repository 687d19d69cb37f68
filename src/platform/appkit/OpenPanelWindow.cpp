// The open panel's window: the list of what may be chosen, the rows chosen by the pointer and
// the arrows, and the Cancel and Open buttons, as a form in a titled panel.

#include <algorithm>
#include <cmath>

#include "platform/appkit/AppKitState.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/FormView.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/forms/FormHost.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/graphics/AttributedString.hpp"
#include "platform/input/Event.hpp"

namespace platform {

namespace {
constexpr double kOpenPanelWidth = 440;
constexpr double kOpenPanelPadding = 16;
constexpr double kOpenPanelRow = 24;
/// The rows shown at once; more scroll.
constexpr std::size_t kOpenPanelRowsShown = 12;

enum OpenPanelKey : std::uint16_t { kOpenReturn = 36, kOpenEnter = 76, kOpenEscape = 53, kOpenDown = 125, kOpenUp = 126 };

void drawListRow(GraphicsContext& g, const Rect& r, const OpenPanel::Item& item, bool chosen) {
    if (chosen) g.fill(Path::roundedRect(r.insetBy(2, 1), 4), g.color(SystemColor::accent));
    const double icon = 16;
    g.drawImage(Workspace::iconForFile(item.path), Rect(r.minX() + 8, r.midY() - icon / 2, icon, icon));
    const AttributedString name(item.name, TextAttributes{Font::system(13), chosen ? Color::white(1) : g.color(SystemColor::label)},
                                ParagraphStyle{TextAlignment::natural, LineBreak::truncateTail, 1});
    const double room = std::max(0.0, r.width() - 40);
    const Size size = measureText(name, room);
    g.drawText(name, Rect(r.minX() + 32, r.midY() - size.height / 2, room, std::ceil(size.height)));
}
}  // namespace

/// What the person has chosen in the list, and the form that shows it.
struct OpenPanel::List {
    std::weak_ptr<OpenPanel> panel;
    std::vector<bool> chosen;
    /// Where a Shift-click or Shift-arrow extends from, and the row the pointer or an arrow
    /// reached last.
    std::optional<std::size_t> anchor, lead;
    /// The first row shown.
    std::size_t first = 0;
    /// Scrolled points not yet a whole row.
    double scrolled = 0;
    /// The click being handled: its modifier flags and click count.
    std::uint64_t clickFlags = 0;
    int clickCount = 1;
    bool openAfterClick = false;
    std::shared_ptr<forms::FormHost> host;

    std::size_t count() const { return chosen.size(); }
    std::size_t shown() const { return std::min(count(), kOpenPanelRowsShown); }
    bool several() const {
        auto p = panel.lock();
        return p && p->allowsMultipleSelection;
    }

    void only(std::size_t row) {
        std::fill(chosen.begin(), chosen.end(), false);
        chosen[row] = true;
        anchor = lead = row;
    }
    void range(std::size_t to) {
        const std::size_t from = anchor.value_or(to);
        std::fill(chosen.begin(), chosen.end(), false);
        for (std::size_t i = std::min(from, to); i <= std::max(from, to); ++i) chosen[i] = true;
        anchor = from;
        lead = to;
    }
    void reveal(std::size_t row) {
        if (row < first) first = row;
        else if (row >= first + shown()) first = row + 1 - shown();
    }

    /// A click on a row, with the modifiers held.
    void clickRow(std::size_t row, std::uint64_t flags) {
        if (row >= count()) return;
        if (several() && (flags & ModifierFlag::shift) && anchor) {
            range(row);
        } else if (several() && (flags & ModifierFlag::command)) {
            chosen[row] = !chosen[row];
            anchor = lead = row;
        } else {
            only(row);
        }
    }
    /// An arrow: the next or previous row, extending the choice with Shift.
    void step(int direction, bool extend) {
        if (count() == 0) return;
        std::size_t to = direction > 0 ? 0 : count() - 1;
        if (lead) to = direction > 0 ? std::min(*lead + 1, count() - 1) : (*lead == 0 ? 0 : *lead - 1);
        if (extend && several() && anchor) range(to);
        else only(to);
        reveal(to);
    }
    void scrollBy(double points) {
        scrolled += points;
        const double rows = std::trunc(scrolled / kOpenPanelRow);
        scrolled -= rows * kOpenPanelRow;
        const double most = static_cast<double>(count() - shown());
        first = static_cast<std::size_t>(std::clamp(static_cast<double>(first) + rows, 0.0, most));
    }
    bool anyChosen() const { return std::find(chosen.begin(), chosen.end(), true) != chosen.end(); }

    forms::Node body();
};

forms::Node OpenPanel::List::body() {
    namespace f = forms;
    auto p = panel.lock();
    if (!p) return f::none();
    std::weak_ptr<List> weak = p->list_;
    const double listWidth = kOpenPanelWidth - 2 * kOpenPanelPadding;
    std::vector<f::Node> rows;
    for (std::size_t i = first; i < first + shown(); ++i) {
        const Item item = p->items()[i];
        const bool on = chosen[i];
        rows.push_back(f::button(item.name,
                                 [weak, i] {
                                     auto self = weak.lock();
                                     if (!self) return;
                                     // The second click on the row a click just chose opens
                                     // what is chosen; the panel closes once the click is over.
                                     if (self->clickCount >= 2 && self->lead == i && self->chosen[i]) {
                                         self->openAfterClick = true;
                                     } else {
                                         self->clickRow(i, self->clickFlags);
                                     }
                                     if (self->host) self->host->setNeedsUpdate();
                                 })
                           .withLabelHidden()
                           .styled(f::ButtonStyle::plain)
                           .sized(listWidth, kOpenPanelRow)
                           .selectedIf(on)
                           .withID(item.path.string())
                           .behind([item, on](GraphicsContext& g, const Rect& r) { drawListRow(g, r, item, on); }));
    }
    const double listHeight = kOpenPanelRow * static_cast<double>(std::max<std::size_t>(shown(), 1));
    // While the list holds more rows than it shows, a knob on its trailing edge says where it is.
    const double hidden = static_cast<double>(count() - shown());
    const double share = count() > 0 ? static_cast<double>(shown()) / static_cast<double>(count()) : 1;
    const double at = hidden > 0 ? static_cast<double>(first) / hidden : 0;
    f::Node list = f::vstack(std::move(rows), 0, f::Alignment::leading)
                       .sized(listWidth, listHeight)
                       .behind([](GraphicsContext& g, const Rect& r) {
                           g.fill(Path::rect(r), g.color(SystemColor::controlBackground));
                           g.stroke(Path::rect(r.insetBy(0.5, 0.5)), g.color(SystemColor::separator));
                       })
                       .over([share, at](GraphicsContext& g, const Rect& r) {
                           if (!(share < 1)) return;
                           const double track = r.height() - 6;
                           const double length = std::max(20.0, track * share);
                           const Rect knob(r.maxX() - 9, r.minY() + 3 + (track - length) * at, 6, length);
                           g.fill(Path::roundedRect(knob, 3), g.color(SystemColor::label).withAlpha(0.35));
                       });
    std::weak_ptr<OpenPanel> owner = p;
    f::Node cancel = f::button(localized("Cancel"), [owner] {
                         if (auto panel = owner.lock()) panel->cancel();
                     }).withRole(f::ButtonRole::cancel);
    cancel.shortcut = f::KeyboardShortcut::cancelAction;
    f::Node open = f::button(localized("Open"), [owner] {
                       if (auto panel = owner.lock()) panel->open();
                   }).disabledIf(!anyChosen());
    open.shortcut = f::KeyboardShortcut::defaultAction;
    std::vector<f::Node> parts;
    if (!p->message.empty()) parts.push_back(f::text(p->message));
    parts.push_back(std::move(list));
    parts.push_back(f::hstack({f::spacer(), std::move(cancel), std::move(open)}));
    return f::vstack(std::move(parts), 12, f::Alignment::leading).padded(kOpenPanelPadding);
}

namespace {
// The panel's content: the form, whose rows hear which modifiers a click held and how many
// clicks it counts; the arrows, Return and Escape work the list.
class OpenPanelView : public FormView {
public:
    OpenPanelView(std::shared_ptr<forms::FormHost> host, Rect frame, std::shared_ptr<OpenPanel::List> list)
        : FormView(std::move(host), frame), list_(std::move(list)) {}

    void mouseDown(const UIEvent& e) override {
        list_->clickFlags = e.modifierFlags;
        list_->clickCount = std::max(1, e.clickCount);
        FormView::mouseDown(e);
        list_->clickFlags = 0;
        list_->clickCount = 1;
        shown();
        if (std::exchange(list_->openAfterClick, false))
            if (auto panel = list_->panel.lock()) panel->open();
    }

    void keyDown(const UIEvent& e) override {
        auto panel = list_->panel.lock();
        if (!panel) return FormView::keyDown(e);
        const bool shift = (e.modifierFlags & ModifierFlag::shift) != 0;
        switch (e.keyCode) {
            case kOpenDown:
            case kOpenUp:
                list_->step(e.keyCode == kOpenDown ? 1 : -1, shift);
                return shown();
            case kOpenReturn:
            case kOpenEnter:
                if (!panel->open()) Application::shared().beep();
                return;
            case kOpenEscape: panel->cancel(); return;
            default: return FormView::keyDown(e);
        }
    }

    void scrollWheel(const UIEvent& e) override {
        // A positive delta moves the list towards its top.
        list_->scrollBy(std::isfinite(e.scrollingDeltaY) ? -e.scrollingDeltaY : 0);
        shown();
    }

private:
    /// Shows the list as it stands now.
    void shown() {
        if (list_->host) list_->host->update();
        setNeedsDisplay();
    }
    std::shared_ptr<OpenPanel::List> list_;
};
}  // namespace

std::vector<std::size_t> OpenPanel::selectedRows() const {
    std::vector<std::size_t> rows;
    if (!list_) return rows;
    for (std::size_t i = 0; i < list_->chosen.size(); ++i)
        if (list_->chosen[i]) rows.push_back(i);
    return rows;
}

void OpenPanel::showWindow() {
    list_ = std::make_shared<List>();
    list_->panel = weak_from_this();
    list_->chosen.assign(items_.size(), false);
    std::weak_ptr<List> weak = list_;
    list_->host = std::make_shared<forms::FormHost>([weak] {
        auto self = weak.lock();
        return self ? self->body() : forms::Node{};
    });
    const Size size{kOpenPanelWidth, std::ceil(list_->host->fittingSize(kOpenPanelWidth).height)};
    window_ = std::make_shared<Panel>(Rect(Point{0, 0}, size), StyleMask::titled);
    window_->setTitle(localized("Open"));
    window_->setContentView(std::make_shared<OpenPanelView>(list_->host, Rect(Point{0, 0}, size), list_));
    if (auto parent = parent_.lock()) {
        // A sheet hangs from its window, just under the title bar, in the middle of its width;
        // it stays on the screen the window is on.
        window_->setLevel(parent->level());
        const Rect p = parent->frame();
        const Rect f = window_->frame();
        Point origin{std::round(p.midX() - f.width() / 2), p.maxY() - Window::titleBarHeight - f.height()};
        for (const auto& screen : Screen::screens()) {
            if (!screen.frame.contains(p.center())) continue;
            const Rect v = screen.visibleFrame;
            origin.x = std::clamp(origin.x, v.minX(), std::max(v.minX(), v.maxX() - f.width()));
            origin.y = std::clamp(origin.y, v.minY(), std::max(v.minY(), v.maxY() - f.height()));
        }
        window_->setFrameOrigin(origin);
    } else {
        window_->setLevel(WindowLevel::modalPanel);
        window_->center();
    }
    Application::shared().activate();
    window_->makeKeyAndOrderFront();
}

}  // namespace platform
