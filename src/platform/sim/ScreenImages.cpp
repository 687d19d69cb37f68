/*
 * Draws each display of the simulated desktop as a picture and writes the pictures as PNG files.
 * Drawing happens in two stages: the world is first recorded into a display list, then the list is
 * replayed into a bitmap, which needs no access to the world and so can run on another queue.
 * Callers can ask for one display or all of them at once, or keep a writer that polls the screen
 * and renders after it has stopped changing. A shared counter lets a newer render, or the end of
 * the writer, stop an older one between drawing steps.
 */
#include "platform/sim/ScreenImages.hpp"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <system_error>

#include "platform/appkit/AppKitState.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/graphics/DisplayList.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"

namespace platform::sim {

namespace {
void drawBackground(GraphicsContext& g, const Rect& frame) {
    g.fillGradient(Path::rect(frame), LinearGradient{Color::hsb(0.58, 0.35, 0.55), Color::hsb(0.72, 0.4, 0.3), {frame.minX(), frame.minY()},
                                                     {frame.maxX(), frame.maxY()}});
}

// Takes its text from one of two sources: the main menu's titles when there are any, otherwise the
// name of the frontmost application.
void drawMenuBar(World& world, GraphicsContext& g, const Rect& bar) {
    const bool dark = g.look().appearance == Appearance::dark;
    g.fillRect(bar, dark ? Color::white(0.12, 0.85) : Color::white(0.96, 0.85));
    g.fillRect(Rect(bar.minX(), bar.maxY() - 1, bar.width(), 1), g.color(SystemColor::separator));
    // The program in front shows its main menu's titles, the one whose menu is open highlighted.
    const auto titles = Menu::mainMenuTitles(bar);
    bool first = true;
    for (const auto& [item, frame] : titles) {
        // The open menu is matched by identity against each title's submenu, and the highlight is
        // filled before the text so that the title stays on top of it.
        if (const auto open = Menu::openMenu(); open && open == item->submenu())
            g.fill(Path::roundedRect(frame.insetBy(0, 3), 4), g.color(SystemColor::label).withAlpha(0.12));
        AttributedString title = AttributedString::plain(item->displayedTitle(), Font::system(13, first ? FontWeight::bold : FontWeight::regular),
                                                         g.color(SystemColor::label));
        const Size s = measureText(title);
        // The width is rounded up so that the box is never narrower than the measured text: 41.3
        // gives a box 42 wide that starts 21 left of the title's middle.
        g.drawText(title, Rect(frame.midX() - std::ceil(s.width) / 2, bar.midY() - s.height / 2, std::ceil(s.width), std::ceil(s.height)));
        first = false;
    }
    if (!titles.empty()) return;
    auto& desktop = world.desktop();
    if (auto front = desktop.frontmost()) {
        if (auto app = desktop.application(*front); app && app->name) {
            AttributedString name = AttributedString::plain(*app->name, Font::system(13, FontWeight::bold), g.color(SystemColor::label));
            const Size s = measureText(name);
            g.drawText(name, Rect(bar.minX() + 14, bar.midY() - s.height / 2, std::ceil(s.width), std::ceil(s.height)));
        }
    }
}

// Compares window addresses, so it recognises a status item whatever its layer or position.
bool isStatusItem(const Window& window) {
    for (const auto& item : StatusBar::system().items()) {
        if (item->window().get() == &window) return true;
    }
    return false;
}

void drawAppWindow(GraphicsContext& g, const WindowListRow& row) {
    const Rect r = row.bounds;
    // Neighbouring process ids get hues far apart.
    const double hue = std::fmod(static_cast<double>(row.pid) * 0.6180339887498949, 1.0);
    const bool dark = g.look().appearance == Appearance::dark;
    g.save();
    // The layer fades the finished window as a whole. Applying the alpha to each shape instead
    // would let the shapes underneath show through.
    if (row.alpha < 1) g.beginLayer(row.alpha);
    if (row.layer != 0) {
        // Menus and other special windows: a plain rounded box.
        g.fill(Path::roundedRect(r, 6), dark ? Color::white(0.2) : Color::white(0.97));
        g.stroke(Path::roundedRect(r.insetBy(0.5, 0.5), 6), g.color(SystemColor::separator));
    } else {
        // The radius is at most half the shorter side, so a window 12 high gets 6 instead of 10
        // and its corners do not overlap.
        const double radius = std::min(10.0, std::min(r.width(), r.height()) / 2);
        // The shadow has its own save and restore so that the shapes drawn later cast none. It
        // also has to come before the clip to the window's outline, which would cut it off.
        g.save();
        g.setShadow(Shadow{{0, 6}, 18, Color::black(0.35)});
        g.fill(Path::roundedRect(r, radius), g.color(SystemColor::windowBackground));
        g.restore();
        g.save();
        g.clip(Path::roundedRect(r, radius));
        // A window lower than a title bar is all bar; the content height is then held at zero
        // rather than going negative.
        const double barH = std::min(kTitleBarHeight, r.height());
        const Rect content(r.minX(), r.minY() + barH, r.width(), std::max(0.0, r.height() - barH));
        g.fillRect(content, Color::hsb(hue, dark ? 0.35 : 0.12, dark ? 0.3 : 0.98));
        g.fillRect(Rect(r.minX(), r.minY() + barH - 1, r.width(), 1), g.color(SystemColor::separator));
        const Color dots[3] = {Color::rgb(1, 0.37, 0.34), Color::rgb(1, 0.74, 0.18), Color::rgb(0.16, 0.78, 0.25)};
        // The dots start 9, 29 and 49 from the left edge, so the last one ends at 61, clear of the
        // title that starts at 80.
        for (int i = 0; i < 3; ++i) g.fill(Path::oval(Rect(r.minX() + 9 + i * 20, r.minY() + barH / 2 - 6, 12, 12)), dots[i]);
        const std::string title = row.title.value_or(row.ownerName.value_or(""));
        AttributedString t(title, TextAttributes{Font::system(13, FontWeight::semibold), g.color(SystemColor::label)},
                           ParagraphStyle{TextAlignment::center, LineBreak::truncateTail, 1});
        // Leaves 80 free on both sides, which keeps the title centred: a window 400 wide has 240
        // for it, and one of 160 or less has none.
        const double room = std::max(0.0, r.width() - 160);
        const Size ts = measureText(t, room);
        g.drawText(t, Rect(r.minX() + 80, r.minY() + barH / 2 - ts.height / 2, room, std::ceil(ts.height)));
        g.restore();
        // Drawn after the clip is gone; the inset of half the line width keeps the border inside
        // the window's bounds.
        g.stroke(Path::roundedRect(r.insetBy(0.5, 0.5), radius), Color::black(0.2), StrokeStyle::ofWidth(1));
    }
    if (row.alpha < 1) g.endLayer();
    g.restore();
}
}  // namespace

// Draws one display with its top-left corner at the origin of the context. An unknown id returns
// false before anything is drawn or the context's look is changed.
bool ScreenImages::drawDisplay(World& world, DisplayID id, GraphicsContext& g) {
    auto& desktop = world.desktop();
    auto display = desktop.display(id);
    if (!display) return false;
    // Runs before the window list is read, so that whatever it moves is already in place in the
    // rows drawn below.
    StatusBar::system().relayout();
    // The desktop, the menu bar and the other applications keep the system's appearance; only
    // the program's own windows and panels follow the one it chose.
    const SystemLook systemLook = Application::shared().systemLook();
    const SystemLook ownLook = Application::shared().look();
    g.setLook(systemLook);
    const Rect frame = display->frame;
    g.save();
    // Rows are in global coordinates. For a display whose frame starts at x 1512, a window at x
    // 1600 lands at 88. The clip comes after the translation because the frame is global too.
    g.translate(-frame.minX(), -frame.minY());
    g.clipToRect(frame);
    drawBackground(g, frame);
    WindowListQuery q;
    q.onScreenOnly = true;
    const auto rows = desktop.windowList(q);
    // Walks the list from its end, so that the first row is painted last and ends up on top.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const WindowListRow& row = *it;
        // Written as a negated comparison so that an alpha that is not a number is skipped as
        // well.
        if (row.desktopElement || !(row.alpha > 0) || !row.bounds.intersects(frame)) continue;
        if (row.pid == desktop.systemProcess()) {
            if (row.layer == kMainMenuLevel) drawMenuBar(world, g, row.bounds);
            else drawAppWindow(g, row);
            continue;
        }
        if (row.pid == desktop.ownProcess()) {
            // Its status items sit in the menu bar and draw as the menu bar does.
            if (auto w = Window::withNumber(row.number)) {
                if (!isStatusItem(*w)) g.setLook(ownLook);
                w->render(g, row.bounds);
                // Goes back to the system's look after each window, so that the next row does not
                // inherit the program's own.
                g.setLook(systemLook);
            }
            continue;
        }
        drawAppWindow(g, row);
    }
    g.restore();
    return true;
}

namespace {
/// One display's picture, drawn on the main queue into a list of commands that a background
/// queue turns into pixels without touching the world.
struct Picture {
    DisplayID id = 0;
    Size size;
    SystemLook look;
    std::shared_ptr<DisplayList> drawing;
};

// Reads the live world and the application's look, so it must finish before the pictures are
// handed to another queue. Displays that cannot be drawn are left out.
std::vector<Picture> takePictures(World& world) {
    std::vector<Picture> pictures;
    for (const auto& d : world.desktop().displays()) {
        Picture p;
        p.id = d.id;
        p.size = d.frame.size;
        p.look = Application::shared().systemLook();
        p.drawing = std::make_shared<DisplayList>(p.look);
        if (ScreenImages::drawDisplay(world, d.id, *p.drawing)) pictures.push_back(std::move(p));
    }
    return pictures;
}

/// Draws into another context and stops drawing at the first step that is no longer wanted, so
/// that a cancelled render ends within one drawing step, not one display.
class CancellableContext final : public GraphicsContext {
public:
    // Keeps references to both arguments, so they must outlive this object.
    CancellableContext(GraphicsContext& target, const std::function<bool()>& cancelled) : target_(target), cancelled_(cancelled) {
        setLook(target.look());
    }
    bool wasCancelled() const { return stopped_; }

protected:
    void doSave() override {
        if (go()) target_.save();
    }
    void doRestore() override {
        if (go()) target_.restore();
    }
    // A clip counts as a drawing step because its path is subject to the transform in force, which
    // the target has to receive first.
    void doClip(const Path& path, FillRule rule) override {
        if (go(true)) target_.clip(path, rule);
    }
    void doFill(const Path& path, const Color& color, FillRule rule) override {
        if (go(true)) target_.fill(path, color, rule);
    }
    void doStroke(const Path& path, const Color& color, const StrokeStyle& style) override {
        if (go(true)) target_.stroke(path, color, style);
    }
    void doFillGradient(const Path& path, const LinearGradient& gradient) override {
        if (go(true)) target_.fillGradient(path, gradient);
    }
    // A recorded list holds bitmaps only: vector images were expanded when they were recorded.
    void doDrawImage(const Image& image, const Rect& dest, const ImageDrawing& drawing) override {
        if (go(true)) target_.drawImage(image, dest, drawing);
    }
    void doDrawText(const AttributedString& text, const Rect& box) override {
        if (go(true)) target_.drawText(text, box);
    }
    void doBeginLayer(double a) override {
        if (go()) target_.beginLayer(a);
    }
    void doEndLayer(double) override {
        if (go()) target_.endLayer();
    }

private:
    /// Whether to draw this step; a drawing step first takes on the state it was recorded with.
    bool go(bool drawing = false) {
        if (!stopped_ && cancelled_()) stopped_ = true;
        if (stopped_) return false;
        if (drawing) {
            // Transform, alpha and shadow are tracked in this context during the replay and not
            // forwarded when they change, so each drawing step hands over the current values.
            target_.setTransform(transform());
            target_.setAlpha(alpha());
            target_.setShadow(shadow());
        }
        return true;
    }

    GraphicsContext& target_;
    const std::function<bool()>& cancelled_;
    bool stopped_ = false;
};

/// Writes a picture unless it is cancelled before it is whole; false with no reason then.
bool writePicture(const Picture& p, const std::filesystem::path& path, double scale, std::string* error,
                  const std::function<bool()>& cancelled = [] { return false; }) {
    BitmapContext g(p.size, ScreenImages::imageScale(p.size, scale), p.look);
    // Returns before the PNG is written, so a cancelled picture does not replace an earlier file
    // with a partial one.
    if (!ScreenImages::replay(*p.drawing, g, cancelled)) return false;
    return g.writePng(path, error);
}

std::filesystem::path pictureName(DisplayID id) { return "display-" + std::to_string(id) + ".png"; }

bool makeFolder(const std::filesystem::path& folder, std::string* error) {
    std::error_code ec;
    // The error code is tested, not the return value, which is also false when the folder already
    // exists.
    std::filesystem::create_directories(folder, ec);
    if (!ec) return true;
    if (error) *error = "cannot make the folder: " + ec.message();
    return false;
}
}  // namespace

// False means a step was actually held back. A cancellation that comes after the last step leaves
// the drawing whole and returns true.
bool ScreenImages::replay(const DisplayList& drawing, GraphicsContext& target, const std::function<bool()>& cancelled) {
    CancellableContext steps(target, cancelled);
    drawing.replay(steps);
    return !steps.wasCancelled();
}

// Lowers the requested scale until the image fits the pixel budget and the side limit. A scale
// that is not finite or not positive becomes 1; a size that is empty or not finite skips the
// limits.
double ScreenImages::imageScale(Size size, double scale) {
    if (!std::isfinite(scale) || !(scale > 0)) scale = 1;
    const double w = size.width, h = size.height;
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return scale;
    double s = scale;
    // Pixels grow with the square of the scale, hence the root: a display with four times the
    // budget at scale 1 comes out at 0.5. The side checks below can only lower the result, so the
    // budget still holds after them.
    if (w * s * h * s > kPixelBudget) s = std::sqrt(kPixelBudget / (w * h));
    if (w * s > kMaxImageSide) s = kMaxImageSide / w;
    if (h * s > kMaxImageSide) s = kMaxImageSide / h;
    return s;
}

bool ScreenImages::renderDisplay(World& world, DisplayID id, const std::filesystem::path& path, double scale, std::string* error) {
    auto display = world.desktop().display(id);
    if (!display) {
        if (error) *error = "no display " + std::to_string(id);
        return false;
    }
    Picture p;
    p.id = id;
    p.size = display->frame.size;
    p.look = Application::shared().systemLook();
    p.drawing = std::make_shared<DisplayList>(p.look);
    if (!drawDisplay(world, id, *p.drawing)) return false;
    return writePicture(p, path, scale, error);
}

// Goes on to the remaining displays after a failure; the result is then false and the error holds
// the first reason.
bool ScreenImages::renderAll(World& world, const std::filesystem::path& folder, std::string* error) {
    if (!makeFolder(folder, error)) return false;
    bool ok = true;
    for (const auto& p : takePictures(world)) {
        std::string reason;
        if (!writePicture(p, folder / pictureName(p.id), 1, &reason)) {
            if (ok && error) *error = reason;
            ok = false;
        }
    }
    return ok;
}

namespace {
// Folds what is visible into one number that is compared between ticks. The mixing depends on
// order, so two windows that swap places in the stack change it even if nothing else does.
std::uint64_t screenSignature(World& world) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    WindowListQuery q;
    q.onScreenOnly = true;
    for (const auto& row : world.desktop().windowList(q)) {
        mix(row.number);
        mix(std::hash<Rect>{}(row.bounds));
        mix(std::hash<double>{}(row.alpha));
        mix(static_cast<std::uint64_t>(row.layer));
        mix(std::hash<std::string>{}(row.title.value_or("")));
    }
    // The rows carry geometry, alpha, layer and title but not what a window shows, so the AppKit
    // revision is mixed in to count as a change too.
    if (auto* s = appkit_detail::state()) mix(s->revision);
    if (auto f = world.desktop().frontmost()) mix(static_cast<std::uint64_t>(*f));
    return h;
}

// State of one settle watcher. The last signature seen and the time it first appeared tell how
// long the screen has been still; the last one written prevents a repeat. The two shared counters
// outlive the writer for as long as a background job holds them.
struct SettleWriter {
    World* world = nullptr;
    std::uint64_t token = 0;
    std::filesystem::path folder;
    double settle = 0.5;
    std::uint64_t seen = 0;
    std::uint64_t written = 0;
    double stableSince = 0;
    TimerRef timer;
    QueueRef renderer;
    /// Counts the settles handed to the renderer; a render that is no longer the latest stops.
    std::shared_ptr<std::atomic<std::uint64_t>> latest = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<std::atomic<bool>> failed = std::make_shared<std::atomic<bool>>(false);

    SettleWriter() = default;
    SettleWriter(const SettleWriter&) = delete;
    SettleWriter& operator=(const SettleWriter&) = delete;
    /// Released (the program stops): a render under way is abandoned at its next drawing step.
    ~SettleWriter() { ++*latest; }
};

// Records the pictures on the calling queue, then passes on copies and shared pointers, never the
// writer itself, which may be gone by the time the job runs.
void renderInBackground(SettleWriter& w) {
    auto pictures = std::make_shared<std::vector<Picture>>(takePictures(*w.world));
    // Raising the counter makes every earlier job out of date, whether it is running or still
    // queued.
    const std::uint64_t mine = ++*w.latest;
    w.renderer->async([pictures, mine, latest = w.latest, failed = w.failed, folder = w.folder] {
        if (latest->load() != mine) return;
        const std::function<bool()> superseded = [&] { return latest->load() != mine; };
        std::string error;
        bool ok = makeFolder(folder, &error);
        for (const auto& p : *pictures) {
            if (!ok || superseded()) break;
            ok = writePicture(p, folder / pictureName(p.id), 1, &error, superseded);
        }
        // A picture given up for a newer render also returns false, but the counter only rises, so
        // the second check still recognises it and stays silent. The flag is exchanged last, so
        // that only a real failure uses up the single message.
        if (!ok && !superseded() && !failed->exchange(true))
            printLine("sliverine: could not write the screen images into " + folder.string() + ": " + error);
    });
}
}  // namespace

// The returned handle owns the watcher; the caller must keep it for as long as pictures are
// wanted.
std::shared_ptr<void> ScreenImages::writeOnSettle(World& world, std::filesystem::path folder, double settle) {
    auto writer = std::make_shared<SettleWriter>();
    writer->world = &world;
    writer->token = world.desktop().token();
    writer->folder = std::move(folder);
    writer->settle = std::isfinite(settle) && settle > 0 ? settle : 0.5;
    writer->renderer = makeSerialQueue("screen-images");
    // The writer owns the timer, so a strong reference in the timer's callback would form a cycle
    // and keep both alive.
    std::weak_ptr<SettleWriter> weak = writer;
    writer->timer = RepeatingTimer::schedule(0.25, mainQueue(), [weak] {
        auto w = weak.lock();
        if (!w) return;
        World* current = World::current();
        // The stored pointer is compared before it is followed, so a world that has gone is not
        // touched. The token also rules out a different desktop in the same world.
        if (current != w->world || current->desktop().token() != w->token) return;
        const std::uint64_t sig = screenSignature(*w->world);
        const double now = mediaTime();
        // Any change restarts the wait. With a settle of 0.5, a change noticed at 10.0 is still
        // too fresh at 10.25 and is rendered at the 10.5 tick.
        if (sig != w->seen) {
            w->seen = sig;
            w->stableSince = now;
            return;
        }
        if (sig == w->written || now - w->stableSince < w->settle) return;
        // Marked at the hand-over, not when the files exist, so that later ticks do not queue the
        // same screen again while it is being rendered.
        w->written = sig;
        renderInBackground(*w);
    });
    return std::shared_ptr<void>(writer, writer.get());
}

// Returns a null handle, with no timer started, when the variable is unset or empty.
std::shared_ptr<void> ScreenImages::writeOnSettleFromEnvironment(World& world) {
    const char* dir = std::getenv("SLIVERINE_SCREEN_DIR");
    if (!dir || !*dir) return nullptr;
    return writeOnSettle(world, dir);
}

}  // namespace platform::sim
