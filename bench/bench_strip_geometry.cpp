// The geometry one layout pass needs for one display: the projection of the strip, every window's
// frame, the visible widths and the parking of the windows that are off the display, on a strip of
// 50 columns and 100 windows. The goal is well under 50 µs for the whole set.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "strip/OffscreenParking.hpp"
#include "strip/Strip.hpp"
#include "strip/StripCanvasMapping.hpp"
#include "strip/StripProjection.hpp"

namespace {

using namespace sliverine;
using platform::Rect;

// Times a whole layout pass for one fixed strip, on a single display and on a canvas spanning
// three. Each iteration starts with the projection, which separates the scrolling strip from the
// pinned columns and gives the viewports. Those fill the layout metrics, the metrics yield window
// frames, and frames with nothing to show are moved to a parking place. The scene is built once,
// outside the loop, and stays constant, so every iteration does the same work.
constexpr double kInnerGap = 8;
constexpr double kOuterGap = 8;

DisplayInfo display(std::string id, Rect frame) {
    DisplayInfo d;
    d.id = std::move(id);
    d.name = d.id;
    d.frame = frame;
    // Takes 25 points off the top only, so the visible frame differs from the full one and a
    // mix-up between the two would change the layout.
    d.visibleFrame = Rect(frame.minX(), frame.minY() + 25, frame.width(), frame.height() - 25);
    return d;
}

/// Three displays side by side; a single-display layout uses the middle one.
const std::vector<DisplayInfo>& displays() {
    // The order matters: both layouts use index 1 as the main display, and the single-display one
    // takes 0 and 2 as its neighbours. The frames touch without gaps, at x = 0 and x = 2560.
    static const std::vector<DisplayInfo> all = {display("L", Rect(-1920, 0, 1920, 1080)),
                                                 display("M", Rect(0, 0, 2560, 1440)),
                                                 display("R", Rect(2560, 0, 1512, 982))};
    return all;
}

/// 50 columns of two windows each; every fourth column shows its windows as tabs. With `pinned`
/// columns 10 and 30 are pinned left and right on the middle display, 5 left on the left one and
/// 45 right on the right one.
struct Scene {
    StripRef strip = Strip::make();
    std::map<std::string, DisplayStripKey> scopes;
    std::map<WindowID, double> minimumWidths;

    explicit Scene(bool pinned) {
        // Filled before the pins below, which look up their display's key here.
        for (const DisplayInfo& d : displays()) scopes[d.id] = DisplayStripKey{d.id, 1, std::nullopt};
        static const double proportions[] = {0.333, 0.5, 0.667, 1.0};
        for (WindowID c = 0; c < 50; ++c) {
            // Column c holds windows 2c + 1 and 2c + 2, so column 10 has 21 and 22 and the ids run
            // from 1 to 100. Proportions repeat every four columns, which makes each tabbed column
            // one of proportion 1.0.
            auto column = Column::make({2 * c + 1, 2 * c + 2}, proportions[c % 4]);
            if (c % 4 == 3) column->presentation = ColumnPresentation::tabbed;
            strip->columns.push_back(column);
        }
        // Gives windows 1, 8, 15 and so on up to 99 a minimum width, 15 in all, so the layout
        // handles both windows with a minimum and windows without.
        for (WindowID w = 1; w <= 100; w += 7) minimumWidths[w] = 300;
        strip->focusedIndex = 20;
        strip->scroll.jump(9000);
        if (pinned) {
            strip->columns[10]->pin = ColumnPin{EdgeSide::left, scopes["M"]};
            strip->columns[30]->pin = ColumnPin{EdgeSide::right, scopes["M"]};
            strip->columns[5]->pin = ColumnPin{EdgeSide::left, scopes["L"]};
            strip->columns[45]->pin = ColumnPin{EdgeSide::right, scopes["R"]};
        }
    }
};

void layOutOneDisplay(benchmark::State& state, bool pinned) {
    const Scene scene(pinned);
    const DisplayInfo& home = displays()[1];
    std::vector<Rect> others = {displays()[0].frame, displays()[2].frame};
    for (auto _ : state) {
        const StripProjection p = makeProjection(scene.strip, {home}, scene.scopes, scene.minimumWidths, kInnerGap, kOuterGap);
        LayoutMetrics m;
        // Pinned columns take space from the display, so the scrolling part is laid out in the
        // viewport the projection returns. Only one display was passed in, hence the first.
        m.area = p.pinned.empty() ? home.visibleFrame : p.viewports.front().visibleFrame;
        m.innerGap = kInnerGap;
        m.outerGap = kOuterGap;
        m.displayFrame = home.frame;
        m.otherDisplayFrames = others;
        m.minimumWidths = scene.minimumWidths;
        // Parking has to avoid the pinned columns as well as the neighbouring displays, so this
        // list holds both, while the metrics keep them in separate fields.
        std::vector<Rect> barriers = others;
        for (const PinnedColumn& pc : p.pinned) {
            m.pinBarriers.push_back(pc.bounds);
            barriers.push_back(pc.bounds);
        }

        std::vector<WindowFrame> frames = p.scrolling->windowFrames(m, true, p.scrolling->scroll.value);
        for (const PinnedColumn& pc : p.pinned) {
            const auto pinnedFrames = pc.windowFrames(*scene.strip, m);
            frames.insert(frames.end(), pinnedFrames.begin(), pinnedFrames.end());
        }
        // Widths are taken at the scroll's target, where the strip will come to rest, whereas the
        // frames above follow its current value.
        const std::vector<double> visible = p.scrolling->visibleColumnWidths(m, p.scrolling->scroll.target);
        for (WindowFrame& f : frames) {
            const Rect shown = f.frame.intersection(home.frame);
            // A sliver of one point or less counts as hidden. A window starting at x = 2559.5 on
            // the 2560-point display shows half a point and is parked.
            if (shown.isNull() || shown.width() <= 1 || shown.height() <= 1) f.frame = offscreenParkingFrame(f.frame, home.frame, barriers);
        }
        benchmark::DoNotOptimize(frames.data());
        benchmark::DoNotOptimize(visible.data());
    }
}

void layOutSpanningCanvas(benchmark::State& state, bool pinned) {
    const Scene scene(pinned);
    const std::vector<DisplayInfo>& members = displays();
    for (auto _ : state) {
        const StripProjection p = makeProjection(scene.strip, members, scene.scopes, scene.minimumWidths, kInnerGap, kOuterGap);
        // The last argument comes to 2 * 8 - 8 = 8 points. With pins the canvas is built from the
        // viewports instead of the full displays.
        const StripCanvas canvas = makeStripCanvas(p.pinned.empty() ? members : p.viewports, members[1], 2 * kOuterGap - kInnerGap);
        LayoutMetrics m;
        m.area = canvas.area;
        m.innerGap = kInnerGap;
        m.outerGap = kOuterGap;
        m.segments = static_cast<std::int64_t>(members.size());
        m.minimumWidths = scene.minimumWidths;
        m.pinnedCanvas = canvas;
        for (const PinnedColumn& pc : p.pinned) m.pinBarriers.push_back(pc.bounds);

        // What a window parked beside each member must not cover.
        std::vector<std::vector<Rect>> others(canvas.displays.size());
        // One list per member, built once per pass and not once per window: the frames of the
        // other members, told apart by id, followed by all pinned bounds. The metrics' pin
        // barriers must be filled before this.
        for (std::size_t i = 0; i < canvas.displays.size(); ++i) {
            for (const DisplayInfo& o : canvas.displays) {
                if (o.id != canvas.displays[i].id) others[i].push_back(o.frame);
            }
            others[i].insert(others[i].end(), m.pinBarriers.begin(), m.pinBarriers.end());
        }

        std::vector<WindowFrame> frames = p.scrolling->windowFrames(m, true, p.scrolling->scroll.value);
        for (WindowFrame& f : frames) {
            // Frames come out in canvas coordinates. The placement names the member display and
            // gives the rectangle there, which must replace the frame before the visibility test,
            // since that compares it with the member's own frame. The same index selects the
            // matching parking obstacles.
            const CanvasPlacement placed = canvasPlacement(canvas, f.frame);
            const auto i = static_cast<std::size_t>(placed.displayIndex);
            const DisplayInfo& d = canvas.displays[i];
            f.frame = placed.rect;
            const Rect shown = f.frame.intersection(d.frame);
            if (shown.isNull() || shown.width() <= 1 || shown.height() <= 1) {
                f.frame = offscreenParkingFrame(f.frame, d.frame, others[i]);
            }
        }
        // Pinned frames are added after the mapping loop, so they are neither mapped from the
        // canvas nor parked. The single-display layout adds them earlier, and its parking test
        // covers them too.
        for (const PinnedColumn& pc : p.pinned) {
            const auto pinnedFrames = pc.windowFrames(*scene.strip, m);
            frames.insert(frames.end(), pinnedFrames.begin(), pinnedFrames.end());
        }
        const std::vector<double> visible = p.scrolling->visibleColumnWidths(m, p.scrolling->scroll.target);
        benchmark::DoNotOptimize(frames.data());
        benchmark::DoNotOptimize(visible.data());
    }
}

// The plain and pinned runs differ only in the flag, so comparing them shows what the four pinned
// columns cost.
BENCHMARK_CAPTURE(layOutOneDisplay, plain, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(layOutOneDisplay, pinned, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(layOutSpanningCanvas, threeDisplays, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(layOutSpanningCanvas, threeDisplaysPinned, true)->Unit(benchmark::kMicrosecond);

}  // namespace
