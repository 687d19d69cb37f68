// A person's pointer on a form host: where each control takes clicks, the press, drag and
// release that operate it, and the secondary click that asks for a context menu.

#include "platform/forms/FormHostImpl.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::forms {

std::optional<Control> FormHost::controlAt(Point point, const Rect& bounds) const {
    const auto hit = impl_->hitTest(impl_->root, bounds, point);
    if (!hit.element) return std::nullopt;
    return controlWithPath(hit.element->path);
}

namespace {
constexpr double kKnob = 18;
// The track of a slider whose part is `part`: the knob's centre travels along it.
std::pair<double, double> sliderTrack(const Rect& part) { return {part.minX() + kKnob / 2, std::max(0.0, part.width() - kKnob)}; }
double sliderFraction(const Node& n) {
    const double v = n.number ? n.number->get() : n.lower;
    const double f = n.upper > n.lower ? (v - n.lower) / (n.upper - n.lower) : 0;
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0;
}
Rect sliderKnob(const Node& n, const Rect& part) {
    const auto [x, w] = sliderTrack(part);
    return Rect(x + w * sliderFraction(n) - kKnob / 2, part.midY() - kKnob / 2, kKnob, kKnob);
}
// The slider's value with the knob's centre at `x` (before snapping to the steps).
double sliderValueAt(const Node& n, const Rect& part, double x) {
    const auto [start, w] = sliderTrack(part);
    const double f = w > 0 ? std::clamp((x - start) / w, 0.0, 1.0) : 0;
    return n.lower + f * (n.upper - n.lower);
}
}  // namespace

std::vector<ControlTarget> FormHost::targetsOf(const Control& control, const Rect& bounds) const {
    const ShownElement* e = control.impl_ && control.impl_->host.lock() == impl_ ? control.impl_->resolve() : nullptr;
    if (!e) return {};
    const auto placed = impl_->placementOf(e->path, bounds);
    if (!placed) return {};
    const Node& n = *e->node;
    std::vector<ControlTarget> out;
    switch (n.kind) {
        case Kind::tabView:
        case Kind::picker:
            for (const auto& [i, r] : placed->items) {
                if (n.picker && i < n.picker->titles.size()) out.push_back({n.picker->titles[i], r});
            }
            if (placed->items.empty() && !placed->part.isEmpty()) out.push_back({"", placed->part});
            break;
        case Kind::stepper: {
            const Rect& p = placed->part;
            out.push_back({"+", Rect(p.minX(), p.midY() - 11, p.width(), 11)});
            out.push_back({"-", Rect(p.minX(), p.midY(), p.width(), 11)});
            break;
        }
        case Kind::slider: out.push_back({"knob", sliderKnob(n, placed->part)}); break;
        default: out.push_back({"", placed->part.isEmpty() ? placed->rect : placed->part}); break;
    }
    return out;
}

void FormHost::setPopUpHandler(std::function<void(const PopUpRequest&)> handler) { impl_->popUpHandler = std::move(handler); }

bool FormHost::click(Point point, const Rect& bounds) {
    Impl& h = *impl_;
    h.tracking.reset();
    // While a sheet shows, it alone takes clicks.
    const auto front = h.frontTree(bounds);
    if (!h.sheets.empty() && !front.second.contains(point)) return false;
    const Impl::Hit found = h.hitTest(*front.first, front.second, point);
    const ShownElement* hit = found.element;
    const PlacedNode& placed = found.placed;
    h.keyFocus.reset();
    if (hit && Impl::isEditable(*hit)) {
        h.beginEditing(hit->path, TextSelection{SIZE_MAX, SIZE_MAX});  // the caret at the end
        return true;
    }
    // A stepper never takes the keyboard: the field beside it keeps it, and typing goes on there.
    const bool stepper = hit && hit->enabled && hit->node->kind == Kind::stepper;
    if (!stepper) h.editing.reset();
    if (!hit || !hit->enabled) return false;
    const Node& n = *hit->node;
    Control control = controlWithPath(hit->path);
    const Rect part = placed.part.isEmpty() ? placed.rect : placed.part;
    // The option of a tab bar, a segmented or an inline-list picker under the point.
    auto option = [&]() -> std::optional<std::size_t> {
        for (const auto& [i, r] : placed.items) {
            if (r.contains(point)) return i;
        }
        return std::nullopt;
    };
    auto popUp = [&] {
        if (!part.contains(point) || !h.popUpHandler) return false;
        const auto handler = h.popUpHandler;
        handler(PopUpRequest{control, part});
        return true;
    };
    switch (n.kind) {
        case Kind::tabView: {
            const auto items = tabBarItems(n, placed.rect);
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (!items[i].contains(point) || !n.picker) continue;
                const auto select = n.picker->selectIndex;
                select(i);
                h.update();
                return true;
            }
            return false;
        }
        case Kind::button: return control.press();
        case Kind::toggle: return part.contains(point) && control.toggle();
        case Kind::stepper: {
            if (!part.contains(point)) return false;
            const bool stepped = point.y < part.midY() ? control.increment() : control.decrement();
            // The field's text may be the stepper's value, written anew: the caret goes to its end.
            if (stepped && h.editing) h.selection = TextSelection{SIZE_MAX, SIZE_MAX};
            return stepped;
        }
        case Kind::picker: {
            if (!n.picker) return false;
            if (n.picker->style == PickerStyle::menu) return popUp();
            const auto i = option();
            return i && control.chooseMenuEntry(*i);
        }
        case Kind::slider: {
            if (!part.contains(point) || !n.number) return false;
            const Rect knob = sliderKnob(n, part);
            // A press on the knob takes it where it is held; one on the track moves it there.
            const bool onKnob = knob.contains(point);
            const double grab = onKnob ? point.x - knob.midX() : 0;
            const double value = sliderValueAt(n, part, point.x);
            const std::string path = hit->path;  // the drag rebuilds the tree
            if (!control.beginDrag()) return false;
            h.tracking = path;
            h.grab = grab;
            if (!onKnob) control.dragTo(value);
            return true;
        }
        case Kind::colorWell:
        case Kind::menuButton: return popUp();
        default: return false;
    }
}

namespace {
bool hasContextMenu(const Node& n) {
    return std::any_of(n.contextMenu.begin(), n.contextMenu.end(), [](const Node& item) { return !item.hidden; });
}
}  // namespace

bool FormHost::secondaryClick(Point point, const Rect& bounds) {
    Impl& h = *impl_;
    h.tracking.reset();
    const auto front = h.frontTree(bounds);
    if (!h.sheets.empty() && !front.second.contains(point)) return false;
    const Impl::Hit found = h.hitTest(*front.first, front.second, point, hasContextMenu);
    if (!found.element || !found.element->enabled || !h.popUpHandler) return false;
    const auto handler = h.popUpHandler;
    handler(PopUpRequest{controlWithPath(found.element->path), found.placed.rect, true, point});
    return true;
}

bool FormHost::drag(Point point, const Rect& bounds) {
    Impl& h = *impl_;
    if (!h.tracking) return false;
    const auto placed = h.placementOf(*h.tracking, bounds);
    const ShownElement* e = h.find("", 0, h.tracking);
    if (!placed || !e || !e->enabled) {
        // The slider went away or was disabled under the pointer: its drag ends.
        Control control = controlWithPath(*h.tracking);
        h.tracking.reset();
        control.endDrag();
        return false;
    }
    return controlWithPath(e->path).dragTo(sliderValueAt(*e->node, placed->part, point.x - h.grab));
}

bool FormHost::release(Point point, const Rect& bounds) {
    Impl& h = *impl_;
    if (!h.tracking) return false;
    drag(point, bounds);
    if (!h.tracking) return false;
    Control control = controlWithPath(*h.tracking);
    h.tracking.reset();
    control.endDrag();
    return true;
}

}  // namespace platform::forms
