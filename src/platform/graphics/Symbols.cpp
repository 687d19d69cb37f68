/*
 * Draws named symbols as vector shapes in a tint colour. A table maps each name to a function that
 * describes the symbol in a unit square, and draw looks the name up, fits a centred square into
 * the box and hands the function a Pen. The Pen converts unit coordinates and lengths to the
 * context's space and issues the fills and strokes. Parts are painted in call order, so marks that
 * sit on a filled shape come after it.
 */
#include "platform/graphics/Symbols.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/graphics/GraphicsContext.hpp"

namespace platform::symbols {

namespace {
// Every glyph is drawn in a square of side 1 (y down) that `Pen` maps onto the box.
struct Pen {
    // Held by reference, so a Pen is valid just as long as the context it draws into.
    GraphicsContext& g;
    Rect square;
    Color tint;

    // For a square at (10, 20) with side 40, at(0.5, 0.25) gives (30, 30).
    Point at(double x, double y) const { return {square.minX() + x * square.width(), square.minY() + y * square.height()}; }
    Rect rect(double x, double y, double w, double h) const {
        return Rect(square.minX() + x * square.width(), square.minY() + y * square.height(), w * square.width(), h * square.height());
    }
    // Scales by the width alone, which is enough because draw passes a square with equal sides.
    double len(double v) const { return v * square.width(); }

    StrokeStyle line(double w = 0.09) const {
        StrokeStyle s;
        // The floor keeps strokes visible in small boxes: at side 40 the default is 3.6, at side 8
        // it would be 0.72 and becomes 0.75.
        s.lineWidth = std::max(0.75, len(w));
        s.cap = LineCap::round;
        s.join = LineJoin::round;
        return s;
    }
    void polyline(std::initializer_list<std::pair<double, double>> pts, double w = 0.09) const {
        std::vector<Point> v;
        for (auto [x, y] : pts) v.push_back(at(x, y));
        g.stroke(Path::lines(v), tint, line(w));
    }
    void circle(double cx, double cy, double r, bool filled, double w = 0.08) const {
        const Path p = Path::oval(rect(cx - r, cy - r, 2 * r, 2 * r));
        if (filled) g.fill(p, tint);
        else g.stroke(p, tint, line(w));
    }
    void dot(double cx, double cy, double r, const Color& c) const { g.fill(Path::oval(rect(cx - r, cy - r, 2 * r, 2 * r)), c); }
    // Dash lengths are given in unit coordinates like the rest and scaled on the by-value copy.
    // Line width and dashes have no effect when filled.
    void roundRect(double x, double y, double w, double h, double r, bool filled, double lw = 0.08,
                   std::vector<double> dash = {}) const {
        const Path p = Path::roundedRect(rect(x, y, w, h), len(r));
        if (filled) {
            g.fill(p, tint);
        } else {
            StrokeStyle s = line(lw);
            for (auto& d : dash) d = len(d);
            s.dash = std::move(dash);
            g.stroke(p, tint, s);
        }
    }
    // Paints a white line with the tint's opacity over what is already there. It does not cut a
    // hole, so the filled shape has to be drawn first.
    void knockoutLine(std::initializer_list<std::pair<double, double>> pts, double w = 0.1) const {
        std::vector<Point> v;
        for (auto [x, y] : pts) v.push_back(at(x, y));
        g.stroke(Path::lines(v), Color::white(1, tint.alpha), line(w));
    }
};

using Glyph = std::function<void(const Pen&)>;

const std::map<std::string, Glyph>& catalogue() {
    // Built on first use and then shared. Initialisation of a local static is thread-safe, and the
    // table is not changed afterwards.
    static const std::map<std::string, Glyph> table = [] {
        std::map<std::string, Glyph> t;
        // The left and right chevrons mirror each other around x = 0.5 (0.34 against 0.66), and
        // the up and down ones around y = 0.5.
        t["chevron.left"] = [](const Pen& p) { p.polyline({{0.64, 0.18}, {0.34, 0.5}, {0.64, 0.82}}, 0.11); };
        t["chevron.right"] = [](const Pen& p) { p.polyline({{0.36, 0.18}, {0.66, 0.5}, {0.36, 0.82}}, 0.11); };
        t["chevron.up"] = [](const Pen& p) { p.polyline({{0.18, 0.64}, {0.5, 0.34}, {0.82, 0.64}}, 0.11); };
        t["chevron.down"] = [](const Pen& p) { p.polyline({{0.18, 0.36}, {0.5, 0.66}, {0.82, 0.36}}, 0.11); };
        t["chevron.left.forwardslash.chevron.right"] = [](const Pen& p) {
            p.polyline({{0.3, 0.28}, {0.08, 0.5}, {0.3, 0.72}});
            p.polyline({{0.7, 0.28}, {0.92, 0.5}, {0.7, 0.72}});
            p.polyline({{0.58, 0.2}, {0.42, 0.8}});
        };
        t["plus"] = [](const Pen& p) {
            p.polyline({{0.5, 0.15}, {0.5, 0.85}}, 0.1);
            p.polyline({{0.15, 0.5}, {0.85, 0.5}}, 0.1);
        };
        t["minus.circle"] = [](const Pen& p) {
            p.circle(0.5, 0.5, 0.42, false);
            p.polyline({{0.3, 0.5}, {0.7, 0.5}});
        };
        t["circle"] = [](const Pen& p) { p.circle(0.5, 0.5, 0.42, false); };
        t["circle.dotted"] = [](const Pen& p) {
            for (int i = 0; i < 12; ++i) {
                // Twelve dots at steps of pi / 6, which is 30 degrees.
                const double a = i * 3.14159265358979 / 6;
                p.dot(0.5 + 0.42 * std::cos(a), 0.5 + 0.42 * std::sin(a), 0.045, p.tint);
            }
        };
        t["checkmark.circle.fill"] = [](const Pen& p) {
            // The filled disc has radius 0.45 where outlined circles use 0.42. Half of the 0.08
            // stroke brings the outline to 0.46, so both kinds look about the same size.
            p.circle(0.5, 0.5, 0.45, true);
            p.knockoutLine({{0.3, 0.52}, {0.44, 0.66}, {0.7, 0.36}});
        };
        t["exclamationmark.triangle.fill"] = [](const Pen& p) {
            Path tri;
            tri.moveTo(p.at(0.5, 0.08)).lineTo(p.at(0.95, 0.88)).lineTo(p.at(0.05, 0.88)).close();
            p.g.fill(tri, p.tint);
            p.knockoutLine({{0.5, 0.36}, {0.5, 0.6}});
            p.dot(0.5, 0.74, 0.05, Color::white(1, p.tint.alpha));
        };
        t["exclamationmark.circle"] = [](const Pen& p) {
            p.circle(0.5, 0.5, 0.42, false);
            p.polyline({{0.5, 0.27}, {0.5, 0.56}});
            p.dot(0.5, 0.72, 0.05, p.tint);
        };
        t["exclamationmark.circle.fill"] = [](const Pen& p) {
            p.circle(0.5, 0.5, 0.45, true);
            p.knockoutLine({{0.5, 0.27}, {0.5, 0.56}});
            p.dot(0.5, 0.72, 0.05, Color::white(1, p.tint.alpha));
        };
        t["info.circle"] = [](const Pen& p) {
            p.circle(0.5, 0.5, 0.42, false);
            p.polyline({{0.5, 0.45}, {0.5, 0.72}});
            // The dot sits above the bar here, where the exclamation mark has it below.
            p.dot(0.5, 0.3, 0.05, p.tint);
        };
        t["info.circle.fill"] = [](const Pen& p) {
            p.circle(0.5, 0.5, 0.45, true);
            p.knockoutLine({{0.5, 0.45}, {0.5, 0.72}});
            p.dot(0.5, 0.3, 0.05, Color::white(1, p.tint.alpha));
        };
        t["a.circle"] = [](const Pen& p) {
            p.circle(0.5, 0.5, 0.42, false);
            // The bowl's centre line reaches x = 0.47 + 0.12 = 0.59, so its stroke merges with the
            // stem at 0.6.
            p.circle(0.47, 0.56, 0.12, false, 0.07);
            p.polyline({{0.6, 0.4}, {0.6, 0.7}}, 0.07);
        };
        t["checklist"] = [](const Pen& p) {
            for (int i = 0; i < 3; ++i) {
                // Rows fall at 0.22, 0.50 and 0.78, each with a tick and a line at the same
                // height.
                const double y = 0.22 + i * 0.28;
                p.polyline({{0.08, y}, {0.15, y + 0.07}, {0.27, y - 0.07}}, 0.07);
                p.polyline({{0.4, y}, {0.92, y}}, 0.08);
            }
        };
        t["gearshape"] = [](const Pen& p) {
            Path gear;
            constexpr int kTeeth = 8;
            for (int i = 0; i < kTeeth * 2; ++i) {
                const double a = i * 3.14159265358979 / kTeeth;
                // Sixteen corners, 22.5 degrees apart, alternate between the outer and inner
                // radius: the first is at (0.96, 0.5), the next at about (0.83, 0.64). Joining
                // them with straight lines gives eight pointed teeth.
                const double r = (i % 2 == 0) ? 0.46 : 0.36;
                const Point q = p.at(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
                if (i == 0) gear.moveTo(q);
                else gear.lineTo(q);
            }
            gear.close();
            p.g.stroke(gear, p.tint, p.line(0.07));
            p.circle(0.5, 0.5, 0.14, false, 0.07);
        };
        auto split = [](const Pen& p) {
            p.roundRect(0.06, 0.2, 0.88, 0.6, 0.08, false);
            p.polyline({{0.35, 0.2}, {0.35, 0.8}}, 0.07);
            p.polyline({{0.65, 0.2}, {0.65, 0.8}}, 0.07);
        };
        t["rectangle.split.3x1"] = split;
        // Captured by value because split is a local of the initialiser and is gone by the time
        // the stored function runs.
        t["rectangle.split.3x1.slash"] = [split](const Pen& p) {
            split(p);
            p.polyline({{0.08, 0.08}, {0.92, 0.92}}, 0.08);
        };
        t["hand.draw"] = [](const Pen& p) {
            Path s;
            // The control points on either side of the joint, (0.4, 0.2) and (0.6, 0.8), mirror
            // each other through (0.5, 0.5), so the two curves meet without a corner.
            s.moveTo(p.at(0.08, 0.7)).curveTo(p.at(0.25, 0.2), p.at(0.4, 0.2), p.at(0.5, 0.5));
            s.curveTo(p.at(0.6, 0.8), p.at(0.75, 0.8), p.at(0.92, 0.3));
            p.g.stroke(s, p.tint, p.line());
        };
        t["command"] = [](const Pen& p) {
            p.circle(0.25, 0.25, 0.12, false, 0.07);
            p.circle(0.75, 0.25, 0.12, false, 0.07);
            p.circle(0.25, 0.75, 0.12, false, 0.07);
            p.circle(0.75, 0.75, 0.12, false, 0.07);
            // The square spans 0.37 to 0.63, in line with the inner edges of the circles (0.25 +
            // 0.12 and 0.75 - 0.12). A radius of 0 gives it square corners.
            p.roundRect(0.37, 0.37, 0.26, 0.26, 0.0, false, 0.07);
        };
        t["paintbrush"] = [](const Pen& p) {
            p.polyline({{0.9, 0.1}, {0.45, 0.55}}, 0.1);
            p.circle(0.3, 0.7, 0.17, true);
        };
        t["list.bullet.rectangle"] = [](const Pen& p) {
            p.roundRect(0.05, 0.12, 0.9, 0.76, 0.1, false, 0.07);
            for (int i = 0; i < 3; ++i) {
                const double y = 0.32 + i * 0.18;
                p.dot(0.25, y, 0.04, p.tint);
                p.polyline({{0.38, y}, {0.78, y}}, 0.06);
            }
        };
        t["app"] = [](const Pen& p) { p.roundRect(0.1, 0.1, 0.8, 0.8, 0.2, false); };
        // In a box with side 20 the pattern is a dash of 2 and a gap of 1.6, lengthened in effect
        // by the round caps.
        t["app.dashed"] = [](const Pen& p) { p.roundRect(0.1, 0.1, 0.8, 0.8, 0.2, false, 0.08, {0.1, 0.08}); };
        t["macwindow"] = [](const Pen& p) {
            p.roundRect(0.06, 0.14, 0.88, 0.72, 0.1, false, 0.07);
            p.polyline({{0.06, 0.32}, {0.94, 0.32}}, 0.06);
        };
        t["note.text"] = [](const Pen& p) {
            p.roundRect(0.14, 0.08, 0.72, 0.84, 0.08, false, 0.07);
            for (int i = 0; i < 3; ++i) p.polyline({{0.3, 0.32 + i * 0.18}, {0.7, 0.32 + i * 0.18}}, 0.06);
        };
        t["tray"] = [](const Pen& p) {
            // The first point is repeated at the end because polyline makes an open path.
            p.polyline({{0.08, 0.55}, {0.22, 0.2}, {0.78, 0.2}, {0.92, 0.55}, {0.92, 0.82}, {0.08, 0.82}, {0.08, 0.55}}, 0.07);
            p.polyline({{0.08, 0.55}, {0.35, 0.55}, {0.4, 0.65}, {0.6, 0.65}, {0.65, 0.55}, {0.92, 0.55}}, 0.07);
        };
        t["globe"] = [](const Pen& p) {
            p.circle(0.5, 0.5, 0.42, false, 0.07);
            // The ellipse is as tall as the circle, 0.08 to 0.92, so the two meet at the top and
            // bottom.
            p.g.stroke(Path::oval(p.rect(0.32, 0.08, 0.36, 0.84)), p.tint, p.line(0.06));
            p.polyline({{0.08, 0.5}, {0.92, 0.5}}, 0.06);
        };
        t["photo"] = [](const Pen& p) {
            p.roundRect(0.06, 0.14, 0.88, 0.72, 0.08, false, 0.07);
            p.polyline({{0.12, 0.78}, {0.4, 0.46}, {0.6, 0.66}, {0.72, 0.54}, {0.88, 0.74}}, 0.07);
            p.circle(0.7, 0.34, 0.07, true);
        };
        return t;
    }();
    return table;
}
}  // namespace

// Uses the same table as draw, so a name reported here is one that draw can paint. Names must
// match exactly.
bool exists(const std::string& name) { return catalogue().count(name) != 0; }

// An unknown name draws nothing. The symbol keeps its proportions by using the shorter side: a 30
// by 20 box at the origin gives a square with side 20 at (5, 0).
void draw(GraphicsContext& context, const std::string& name, const Rect& box, const Color& tint) {
    const auto& table = catalogue();
    auto it = table.find(name);
    if (it == table.end()) return;
    const double side = std::min(box.width(), box.height());
    const Rect square(box.midX() - side / 2, box.midY() - side / 2, side, side);
    it->second(Pen{context, square, tint});
}

}  // namespace platform::symbols
