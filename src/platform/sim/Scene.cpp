/*
 * Turns a JSON scene into the state of a desktop, in two stages. The JsonCodec specialisations
 * first decode and check the whole text into a Scene, without touching the desktop; each handles
 * one kind of object and leaves checks that span several objects to the codec of the enclosing
 * one. buildScene then applies the Scene step by step, displays before the dock and each
 * application before its windows, and stops at the first failure without undoing the earlier
 * steps. Errors carry the place in the scene, and the file's name once a file is involved.
 */
#include "platform/sim/Scene.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <sstream>

#include "platform/sim/Desktop.hpp"
#include "platform/sim/DesktopModel.hpp"
#include "platform/sim/World.hpp"

namespace platform::sim {

namespace {

// Fails the record at the first key that is not one of `known`.
bool onlyKnownKeys(const Json& j, JsonContext& ctx, std::initializer_list<std::string_view> known) {
    if (!j.is_object()) return true;  // the reader reports it
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (auto k : known) ok = ok || k == it.key();
        if (!ok) {
            JsonContext::Scope s(ctx, it.key());
            ctx.fail("unknown key");
            return false;
        }
    }
    return true;
}

// Catches NaN as well as infinity. NaN would slip through the tests for negative sizes that
// follow, since every ordered comparison with it is false.
bool finiteNumber(double v, JsonContext& ctx) {
    if (std::isfinite(v)) return true;
    ctx.fail("expected a finite number");
    return false;
}

// Wrapping a value in a type of this file lets JsonCodec be specialised with the scene's own keys
// and checks, without defining a codec for Rect itself. The other Scene structs here do the same
// for their contents.
struct SceneRect {
    Rect rect;
};
struct SceneSize {
    Size size;
};
struct SceneSpace {
    SpaceSpec space;
};
struct SceneDisplay {
    DisplaySpec spec;
};
struct SceneWindow {
    WindowSpec spec;
    /// The index of the earlier window of the same application whose tab it is.
    std::optional<std::size_t> tabOf;
};
struct SceneApp {
    SceneApplication app;
};
struct SceneInstalled {
    InstalledApplication app;
};
struct SceneError {
    AXError error = AXError::failure;
};
// The display is a position in the scene's list of displays, not a DisplayID. The root codec
// checks it against the list, and buildScene turns it into an id once the displays are connected.
struct SceneDock {
    DockSpec spec;
    std::size_t display = 0;
};
// Everything is available by default, so a scene names only the services it takes away.
struct SceneServices {
    bool windowNumberLookup = true;
    bool mainConnection = true;
    bool managedDisplaySpaces = true;
};
struct SceneRoot {
    Scene scene;
};

}  // namespace
}  // namespace platform::sim

namespace platform {

using sim::SceneApp;
using sim::SceneDisplay;
using sim::SceneDock;
using sim::SceneError;
using sim::SceneInstalled;
using sim::SceneRect;
using sim::SceneRoot;
using sim::SceneServices;
using sim::SceneSize;
using sim::SceneSpace;
using sim::SceneWindow;

// The specialisations stand in platform, beside the JsonCodec template, which is why the sim
// namespace is closed above and the wrapper types are brought in by using declarations. Each must
// come before the first code that instantiates it: this one before the window and display codecs,
// and the root's before decodeScene.
template <>
struct JsonCodec<SceneRect> {
    static std::optional<SceneRect> decode(const Json& j, JsonContext& ctx) {
        JsonObjectReader r(j, ctx);
        if (!sim::onlyKnownKeys(j, ctx, {"x", "y", "width", "height"})) return std::nullopt;
        double x = 0, y = 0, w = 0, h = 0;
        if (!r.required("x", x) || !r.required("y", y) || !r.required("width", w) || !r.required("height", h)) return std::nullopt;
        if (!sim::finiteNumber(x, ctx) || !sim::finiteNumber(y, ctx) || !sim::finiteNumber(w, ctx) || !sim::finiteNumber(h, ctx))
            return std::nullopt;
        // Zero passes here, because a rectangle may be empty in general; the display codec adds
        // its own stricter test.
        if (w < 0 || h < 0) {
            ctx.fail("a width or height is negative");
            return std::nullopt;
        }
        return SceneRect{Rect{x, y, w, h}};
    }
};

template <>
struct JsonCodec<SceneSize> {
    static std::optional<SceneSize> decode(const Json& j, JsonContext& ctx) {
        JsonObjectReader r(j, ctx);
        if (!sim::onlyKnownKeys(j, ctx, {"width", "height"})) return std::nullopt;
        double w = 0, h = 0;
        if (!r.required("width", w) || !r.required("height", h)) return std::nullopt;
        if (!sim::finiteNumber(w, ctx) || !sim::finiteNumber(h, ctx)) return std::nullopt;
        if (w < 0 || h < 0) {
            ctx.fail("a width or height is negative");
            return std::nullopt;
        }
        return SceneSize{Size{w, h}};
    }
};

template <>
struct JsonCodec<SceneError> {
    static std::optional<SceneError> decode(const Json& j, JsonContext& ctx) {
        auto name = JsonCodec<std::string>::decode(j, ctx);
        if (!name) return std::nullopt;
        auto e = axErrorFromName(*name);
        // Success is a valid error name but makes no sense for an attribute that is meant to fail,
        // so it is refused like an unknown name.
        if (!e || *e == AXError::success) {
            ctx.fail("not an Accessibility error name (such as \"cannotComplete\" or \"noValue\")");
            return std::nullopt;
        }
        return SceneError{*e};
    }
};

template <>
struct JsonCodec<SceneSpace> {
    static std::optional<SceneSpace> decode(const Json& j, JsonContext& ctx) {
        JsonObjectReader r(j, ctx);
        if (!sim::onlyKnownKeys(j, ctx, {"id", "fullScreen"})) return std::nullopt;
        SceneSpace s;
        if (!r.required("id", s.space.id) || !r.optionalOr("fullScreen", s.space.fullScreen)) return std::nullopt;
        // Zero is refused along with negative ids. The scope in the branch lasts until the return,
        // so the message is reported under "id" and not at the Space as a whole.
        if (s.space.id <= 0) {
            JsonContext::Scope sc(ctx, "id");
            ctx.fail("a Space id must be positive");
            return std::nullopt;
        }
        return s;
    }
};

template <>
struct JsonCodec<SceneDisplay> {
    static std::optional<SceneDisplay> decode(const Json& j, JsonContext& ctx) {
        JsonObjectReader r(j, ctx);
        if (!sim::onlyKnownKeys(j, ctx, {"id", "uuid", "name", "frame", "visibleFrame", "spaces", "currentSpace",
                                         "spacesIdentifier", "notch", "menuBarHeight"}))
            return std::nullopt;
        SceneDisplay d;
        SceneRect frame;
        std::optional<SceneRect> visible;
        std::optional<std::vector<SceneSpace>> spaces;
        // The reader's calls differ in what a missing key means: required fails, optional leaves a
        // std::optional empty, and optionalOr keeps the default already in the field. A key of the
        // wrong kind ends the decoding at this chain.
        if (!r.optional("id", d.spec.id) || !r.optional("uuid", d.spec.uuid) || !r.optionalOr("name", d.spec.name) ||
            !r.required("frame", frame) || !r.optional("visibleFrame", visible) || !r.optional("spaces", spaces) ||
            !r.optional("currentSpace", d.spec.currentSpace) || !r.optional("spacesIdentifier", d.spec.spacesIdentifier) ||
            !r.optionalOr("notch", d.spec.notch) || !r.optional("menuBarHeight", d.spec.menuBarHeight))
            return std::nullopt;
        // The bar must leave some of the display uncovered: on a frame 900 points high, 899 passes
        // and 900 does not. An absent height skips the test and stays unset.
        if (d.spec.menuBarHeight && !(std::isfinite(*d.spec.menuBarHeight) && *d.spec.menuBarHeight >= 0 &&
                                      *d.spec.menuBarHeight < frame.rect.height())) {
            JsonContext::Scope s(ctx, "menuBarHeight");
            ctx.fail("expected a height in points, 0 or more and less than the display's");
            return std::nullopt;
        }
        // SceneRect lets a zero width or height through, so the display has to refuse it here.
        if (frame.rect.isEmpty()) {
            JsonContext::Scope s(ctx, "frame");
            ctx.fail("a display needs a width and a height");
            return std::nullopt;
        }
        d.spec.frame = frame.rect;
        if (visible) d.spec.visibleFrame = visible->rect;
        // Only unwraps the Spaces, in the order of the scene. Whether their ids are unique, and
        // whether currentSpace is among them, is left to addDisplay.
        if (spaces)
            for (const auto& s : *spaces) d.spec.spaces.push_back(s.space);
        return d;
    }
};

template <>
struct JsonCodec<SceneWindow> {
    static std::optional<SceneWindow> decode(const Json& j, JsonContext& ctx) {
        JsonObjectReader r(j, ctx);
        if (!sim::onlyKnownKeys(j, ctx, {"number", "title", "frame", "role", "subrole", "modal", "minimized", "space",
                                         "onAllSpaces", "buttons", "disabledButtons", "document", "documentURL",
                                         "minSize", "maxSize", "refusesToShrink", "lateSize", "clampsToDisplay",
                                         "latency", "hangs", "failingAttributes", "hasWindowNumber", "layer", "alpha",
                                         "cellSize", "tabOf"}))
            return std::nullopt;
        // Keys whose JSON form differs from the field in WindowSpec are read into locals first and
        // carried over after the checks. tabOf is stored unchecked, because this codec does not
        // know the window's position; the application codec does.
        SceneWindow w;
        sim::WindowSpec& s = w.spec;
        std::optional<SceneRect> frame;
        std::optional<SceneSize> minSize, maxSize, cellSize;
        std::optional<std::vector<std::string>> buttons, disabled;
        std::optional<std::string> document, documentURL;
        std::optional<std::map<std::string, SceneError>> failing;
        if (!r.optional("number", s.number) || !r.optional("title", s.title) || !r.optional("frame", frame) ||
            !r.optionalOr("role", s.role) || !r.optionalOr("subrole", s.subrole) || !r.optionalOr("modal", s.modal) ||
            !r.optionalOr("minimized", s.minimized) || !r.optional("space", s.space) ||
            !r.optionalOr("onAllSpaces", s.onAllSpaces) || !r.optional("buttons", buttons) ||
            !r.optional("disabledButtons", disabled) || !r.optional("document", document) ||
            !r.optional("documentURL", documentURL) || !r.optional("minSize", minSize) || !r.optional("maxSize", maxSize) ||
            !r.optionalOr("refusesToShrink", s.behaviour.refusesToShrink) || !r.optionalOr("lateSize", s.behaviour.lateSize) ||
            !r.optionalOr("clampsToDisplay", s.behaviour.clampsToDisplay) || !r.optionalOr("latency", s.behaviour.latency) ||
            !r.optionalOr("hangs", s.behaviour.hangs) || !r.optional("failingAttributes", failing) ||
            !r.optionalOr("hasWindowNumber", s.behaviour.hasWindowNumber) || !r.optionalOr("layer", s.layer) ||
            !r.optionalOr("alpha", s.alpha) || !r.optional("cellSize", cellSize) || !r.optional("tabOf", w.tabOf))
            return std::nullopt;
        if (cellSize) {
            // SceneSize has already refused negative sizes; this raises the floor from 0 to 1, so
            // a cell of 0.5 by 12 fails.
            if (!(cellSize->size.width >= 1 && cellSize->size.height >= 1)) {
                JsonContext::Scope sc(ctx, "cellSize");
                ctx.fail("a character cell is at least 1 point wide and high");
                return std::nullopt;
            }
            s.behaviour.cellSize = cellSize->size;
        }
        if (frame) s.frame = frame->rect;
        if (minSize) s.behaviour.minSize = minSize->size;
        if (maxSize) s.behaviour.maxSize = maxSize->size;
        // The braced list needs pairs of one type, so only fields of the same number type can join
        // it. The values are copies, used for testing only.
        for (auto [key, value] : {std::pair{"lateSize", s.behaviour.lateSize}, std::pair{"latency", s.behaviour.latency},
                                  std::pair{"alpha", s.alpha}}) {
            // The key is a plain C string, so it is wrapped in a string_view to compare its text
            // and not its address. Alpha alone has an upper limit: 1.5 is a valid latency but not
            // a valid alpha.
            if (!std::isfinite(value) || value < 0 || (std::string_view(key) == "alpha" && value > 1)) {
                JsonContext::Scope sc(ctx, key);
                ctx.fail(std::string_view(key) == "alpha" ? "expected a number from 0 to 1" : "expected a number of seconds, 0 or more");
                return std::nullopt;
            }
        }
        // Both keys end up in the one document field, told apart by documentIsURL, so giving both
        // would make one overwrite the other.
        if (document && documentURL) {
            JsonContext::Scope sc(ctx, "documentURL");
            ctx.fail("a window has either a document or a document URL");
            return std::nullopt;
        }
        if (document) s.document = document;
        if (documentURL) {
            s.document = documentURL;
            s.documentIsURL = true;
        }
        // Naming any list replaces the default buttons instead of adding to them: ["close"] gives
        // a close button alone, and [] gives none. Without the key the defaults of WindowSpec
        // stay.
        if (buttons) {
            s.minimizeButton.reset();
            s.fullScreenButton.reset();
            s.closeButton.reset();
        }
        // There are two levels of absence: a null pointer means the name is unknown, while a
        // pointer to an empty optional means the window lacks that button. The pointers lead into
        // w, so they are good only within this call.
        auto buttonNamed = [&](const std::string& name) -> std::optional<sim::ButtonSpec>* {
            if (name == "minimize") return &s.minimizeButton;
            if (name == "fullScreen") return &s.fullScreenButton;
            if (name == "close") return &s.closeButton;
            return nullptr;
        };
        if (buttons) {
            JsonContext::Scope sc(ctx, "buttons");
            for (const auto& b : *buttons) {
                auto* slot = buttonNamed(b);
                if (!slot) {
                    ctx.fail("expected \"minimize\", \"fullScreen\" or \"close\"");
                    return std::nullopt;
                }
                *slot = sim::ButtonSpec{};
            }
        }
        // Must follow the handling of "buttons", since only a button that exists by now can be
        // disabled. With buttons ["close"], disabling "minimize" fails; without a "buttons" key
        // the defaults decide.
        if (disabled) {
            JsonContext::Scope sc(ctx, "disabledButtons");
            for (const auto& b : *disabled) {
                auto* slot = buttonNamed(b);
                if (!slot || !*slot) {
                    ctx.fail("names a button the window does not have");
                    return std::nullopt;
                }
                (*slot)->enabled = false;
            }
        }
        // The attribute names are taken as written, without a check against known ones.
        if (failing)
            for (const auto& [attribute, e] : *failing) s.behaviour.failingAttributes[attribute] = e.error;
        return w;
    }
};

template <>
struct JsonCodec<SceneApp> {
    static std::optional<SceneApp> decode(const Json& j, JsonContext& ctx) {
        JsonObjectReader r(j, ctx);
        if (!sim::onlyKnownKeys(j, ctx, {"name", "bundleIdentifier", "policy", "hidden", "latency", "hangs",
                                         "observerFailures", "windowCreatedFailures", "launchDuration",
                                         "enhancedUserInterface", "animationSteps", "animationStepSeconds",
                                         "animationEndsOff", "windows"}))
            return std::nullopt;
        SceneApp a;
        sim::ApplicationSpec& s = a.app.spec;
        // The applications of a scene were running before it starts, unless it says otherwise.
        s.launchDuration = 0;
        std::optional<std::string> policy;
        std::optional<bool> enhanced;
        std::optional<std::vector<SceneWindow>> windows;
        // launchDuration was set to 0 before this chain, so optionalOr keeps that 0 when the scene
        // does not mention it.
        if (!r.optional("name", s.name) || !r.optional("bundleIdentifier", s.bundleIdentifier) ||
            !r.optional("policy", policy) || !r.optionalOr("hidden", s.hidden) ||
            !r.optionalOr("latency", s.behaviour.latency) || !r.optionalOr("hangs", s.behaviour.hangs) ||
            !r.optionalOr("observerFailures", s.behaviour.observerFailures) ||
            !r.optionalOr("windowCreatedFailures", s.behaviour.windowCreatedFailures) ||
            !r.optionalOr("launchDuration", s.launchDuration) ||
            !r.optional("enhancedUserInterface", enhanced) ||
            !r.optionalOr("animationSteps", s.behaviour.animationSteps) ||
            !r.optionalOr("animationStepSeconds", s.behaviour.animationStepSeconds) ||
            !r.optionalOr("animationEndsOff", s.behaviour.animationEndsOff) || !r.optional("windows", windows))
            return std::nullopt;
        // Either one is enough. The scene's frontmost entry is matched against these same two
        // fields in buildScene, so an application with neither could not be named there.
        if (!s.name && !s.bundleIdentifier) {
            ctx.fail("an application needs a name or a bundle identifier");
            return std::nullopt;
        }
        if (policy) {
            if (*policy == "regular") {
                s.policy = sim::AppPolicy::regular;
            } else if (*policy == "accessory") {
                s.policy = sim::AppPolicy::accessory;
            } else if (*policy == "prohibited") {
                s.policy = sim::AppPolicy::prohibited;
            } else {
                JsonContext::Scope sc(ctx, "policy");
                ctx.fail("expected \"regular\", \"accessory\" or \"prohibited\"");
                return std::nullopt;
            }
        }
        // One loop for the durations, so that they share a rule and a message; the key is carried
        // along only to place the error. Zero is allowed.
        for (auto [key, value] : {std::pair{"latency", s.behaviour.latency}, std::pair{"launchDuration", s.launchDuration},
                                  std::pair{"animationStepSeconds", s.behaviour.animationStepSeconds}}) {
            if (!std::isfinite(value) || value < 0) {
                JsonContext::Scope sc(ctx, key);
                ctx.fail("expected a number of seconds, 0 or more");
                return std::nullopt;
            }
        }
        for (auto [key, value] : {std::pair{"observerFailures", s.behaviour.observerFailures},
                                  std::pair{"windowCreatedFailures", s.behaviour.windowCreatedFailures}}) {
            if (value < 0) {
                JsonContext::Scope sc(ctx, key);
                ctx.fail("expected a count, 0 or more");
                return std::nullopt;
            }
        }
        // At least one step is required, so 0 fails; animations are not switched off through this
        // key.
        if (s.behaviour.animationSteps < 1 || s.behaviour.animationSteps > 120) {
            JsonContext::Scope sc(ctx, "animationSteps");
            ctx.fail("expected a count of steps from 1 to 120");
            return std::nullopt;
        }
        // Unlike the durations this may be negative. Both ends are included: -50 and 50 pass, 50.5
        // does not. The finite test is needed because NaN would not compare as greater than 50.
        if (!std::isfinite(s.behaviour.animationEndsOff) || std::abs(s.behaviour.animationEndsOff) > 50) {
            JsonContext::Scope sc(ctx, "animationEndsOff");
            ctx.fail("expected a number of points from -50 to 50");
            return std::nullopt;
        }
        // Naming the attribute at all says the application has it.
        if (enhanced) {
            s.behaviour.supportsEnhancedUserInterface = true;
            // A value of false therefore still means that the application supports the attribute,
            // only switched off.
            s.enhancedUserInterface = *enhanced;
        }
        if (windows) {
            JsonContext::Scope sc(ctx, "windows");
            for (std::size_t i = 0; i < windows->size(); ++i) {
                auto& w = (*windows)[i];
                // A window may only join one listed before it, because buildScene opens them in
                // order and needs the other's number. The window at index 2 may name 0 or 1; the
                // one at index 0 can name none, as every index is at least 0.
                if (w.tabOf && *w.tabOf >= i) {
                    JsonContext::Scope item(ctx, std::to_string(i));
                    JsonContext::Scope key(ctx, "tabOf");
                    ctx.fail("expected the index of an earlier window of the application");
                    return std::nullopt;
                }
                // windows and tabOf are parallel lists: both grow on each pass, so entry k of one
                // belongs to entry k of the other. Only the spec is moved from, which leaves
                // w.tabOf intact for the next line.
                a.app.windows.push_back(std::move(w.spec));
                a.app.tabOf.push_back(w.tabOf);
            }
        }
        return a;
    }
};

template <>
struct JsonCodec<SceneInstalled> {
    static std::optional<SceneInstalled> decode(const Json& j, JsonContext& ctx) {
        JsonObjectReader r(j, ctx);
        if (!sim::onlyKnownKeys(j, ctx, {"name", "bundleIdentifier", "path", "urlSchemes", "fileTypes"})) return std::nullopt;
        SceneInstalled a;
        std::string path;
        std::optional<std::vector<std::string>> schemes;
        std::optional<std::vector<std::string>> fileTypes;
        if (!r.required("name", a.app.name) || !r.required("bundleIdentifier", a.app.bundleIdentifier) ||
            !r.required("path", path) || !r.optional("urlSchemes", schemes) || !r.optional("fileTypes", fileTypes))
            return std::nullopt;
        // Returns the empty result itself, so that a check can report under its key and leave in
        // one statement.
        auto fail = [&](std::string_view key, std::string_view what) -> std::optional<SceneInstalled> {
            JsonContext::Scope sc(ctx, std::string(key));
            ctx.fail(what);
            return std::nullopt;
        };
        // Links and file extensions are lowered before they are looked up, so "HTML" has to be
        // kept as "html". The cast to unsigned char is needed because std::tolower is undefined
        // for negative values, which a plain char may hold.
        const auto lowered = [](const std::string& text) {
            std::string lower;
            for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return lower;
        };
        if (a.app.name.empty()) return fail("name", "an installed application needs a name");
        if (a.app.bundleIdentifier.empty()) return fail("bundleIdentifier", "an installed application needs a bundle identifier");
        // Brings the path to the form that installApplication stores. "/Applications/./A.app/"
        // first becomes "/Applications/A.app/", whose filename is empty, and then
        // "/Applications/A.app". The root codec relies on this when it looks for two bundles at
        // one path.
        a.app.path = std::filesystem::path(path).lexically_normal();
        if (!a.app.path.has_filename()) a.app.path = a.app.path.parent_path();
        // The comparison of the extension is exact, so ".APP" fails. An empty path fails as well,
        // since it is not absolute.
        if (!a.app.path.is_absolute() || a.app.path.extension() != ".app")
            return fail("path", "expected an absolute path of a bundle ending in \".app\"");
        if (schemes) {
            JsonContext::Scope sc(ctx, "urlSchemes");
            for (const auto& scheme : *schemes) {
                // An empty scheme is refused here, before scheme[0] is read. The loop then only
                // ever turns ok from true to false: "svn+ssh" passes, "2h" fails at its first
                // character and "https:" at the colon.
                bool ok = !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme[0]));
                for (char c : scheme)
                    ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
                if (!ok) {
                    ctx.fail("expected URL schemes such as \"https\" (a letter, then letters, digits, \"+\", \"-\" or \".\")");
                    return std::nullopt;
                }
                a.app.urlSchemes.push_back(lowered(scheme));
            }
        }
        if (fileTypes) {
            JsonContext::Scope sc(ctx, "fileTypes");
            for (const auto& type : *fileTypes) {
                // A dot is refused anywhere, not just in front. openURL looks up only the last
                // extension, which is "gz" for "a.tar.gz", so a type "tar.gz" could never match.
                bool ok = !type.empty();
                for (char c : type) ok = ok && std::isalnum(static_cast<unsigned char>(c));
                if (!ok) {
                    ctx.fail("expected file name extensions such as \"html\" (letters and digits, without the dot)");
                    return std::nullopt;
                }
                a.app.fileTypes.push_back(lowered(type));
            }
        }
        return a;
    }
};

template <>
struct JsonCodec<SceneDock> {
    static std::optional<SceneDock> decode(const Json& j, JsonContext& ctx) {
        JsonObjectReader r(j, ctx);
        if (!sim::onlyKnownKeys(j, ctx, {"display", "edge", "size", "autohide"})) return std::nullopt;
        SceneDock d;
        std::optional<std::string> edge;
        if (!r.optionalOr("display", d.display) || !r.optional("edge", edge) || !r.optionalOr("size", d.spec.size) ||
            !r.optionalOr("autohide", d.spec.autohide))
            return std::nullopt;
        if (edge) {
            if (*edge == "bottom") {
                d.spec.edge = sim::DockEdge::bottom;
            } else if (*edge == "left") {
                d.spec.edge = sim::DockEdge::left;
            } else if (*edge == "right") {
                d.spec.edge = sim::DockEdge::right;
            } else {
                JsonContext::Scope sc(ctx, "edge");
                ctx.fail("expected \"bottom\", \"left\" or \"right\"");
                return std::nullopt;
            }
        }
        // The message spells the limits out as numbers, so it has to follow if kAutoHiddenInset or
        // the upper limit changes. Both limits are included.
        if (!(std::isfinite(d.spec.size) && d.spec.size >= sim::DockSpec::kAutoHiddenInset && d.spec.size <= 300)) {
            JsonContext::Scope sc(ctx, "size");
            ctx.fail("expected a depth in points from 4 to 300");
            return std::nullopt;
        }
        return d;
    }
};

template <>
struct JsonCodec<SceneServices> {
    static std::optional<SceneServices> decode(const Json& j, JsonContext& ctx) {
        JsonObjectReader r(j, ctx);
        if (!sim::onlyKnownKeys(j, ctx, {"windowNumberLookup", "mainConnection", "managedDisplaySpaces"})) return std::nullopt;
        SceneServices s;
        if (!r.optionalOr("windowNumberLookup", s.windowNumberLookup) || !r.optionalOr("mainConnection", s.mainConnection) ||
            !r.optionalOr("managedDisplaySpaces", s.managedDisplaySpaces))
            return std::nullopt;
        return s;
    }
};

template <>
struct JsonCodec<SceneRoot> {
    static std::optional<SceneRoot> decode(const Json& j, JsonContext& ctx) {
        JsonObjectReader r(j, ctx);
        if (!sim::onlyKnownKeys(j, ctx, {"displays", "applications", "installedApplications", "frontmost", "trusted",
                                         "services", "reduceTransparency", "refusesActivationRequests", "dock"}))
            return std::nullopt;
        // Only "displays" is required; for the other keys the defaults of Scene hold when they are
        // missing.
        SceneRoot root;
        std::vector<SceneDisplay> displays;
        std::optional<std::vector<SceneApp>> apps;
        std::optional<std::vector<SceneInstalled>> installed;
        std::optional<SceneServices> services;
        std::optional<SceneDock> dock;
        if (!r.required("displays", displays) || !r.optional("applications", apps) ||
            !r.optional("installedApplications", installed) || !r.optional("frontmost", root.scene.frontmost) ||
            !r.optionalOr("trusted", root.scene.trusted) || !r.optional("services", services) ||
            !r.optionalOr("reduceTransparency", root.scene.reduceTransparency) ||
            !r.optionalOr("refusesActivationRequests", root.scene.refusesActivationRequests) || !r.optional("dock", dock))
            return std::nullopt;
        if (dock) {
            // Checked here because only the root knows how many displays there are. The index is 0
            // when the dock names none, so a dock in a scene with an empty list of displays fails
            // too.
            if (dock->display >= displays.size()) {
                JsonContext::Scope sc(ctx, "dock");
                JsonContext::Scope key(ctx, "display");
                ctx.fail("expected the index of one of the scene's displays");
                return std::nullopt;
            }
            root.scene.dock = dock->spec;
            root.scene.dockDisplay = dock->display;
        }
        if (installed) {
            JsonContext::Scope sc(ctx, "installedApplications");
            for (std::size_t i = 0; i < installed->size(); ++i) {
                // Two bundles at one path must be caught here: installApplication would take the
                // second as a replacement for the first and report success. Comparing the paths
                // directly works because their codec has normalized them.
                for (const auto& earlier : root.scene.installedApplications)
                    if (earlier.path == (*installed)[i].app.path) {
                        JsonContext::Scope item(ctx, std::to_string(i));
                        JsonContext::Scope key(ctx, "path");
                        ctx.fail("another installed application lies at this path");
                        return std::nullopt;
                    }
                root.scene.installedApplications.push_back(std::move((*installed)[i].app));
            }
        }
        // Keeps the scene's order, on which dockDisplay and the positions in buildScene's messages
        // depend.
        for (auto& d : displays) root.scene.displays.push_back(std::move(d.spec));
        if (apps)
            for (auto& a : *apps) root.scene.applications.push_back(std::move(a.app));
        if (services) {
            root.scene.windowNumberLookup = services->windowNumberLookup;
            root.scene.mainConnection = services->mainConnection;
            root.scene.managedDisplaySpaces = services->managedDisplaySpaces;
        }
        return root;
    }
};

}  // namespace platform

namespace platform::sim {

std::optional<Scene> decodeScene(const Json& json, std::string* error) {
    auto root = fromJson<SceneRoot>(json, error);
    if (!root) return std::nullopt;
    // The scene is a member of root, so without std::move it would be copied into the result.
    return std::move(root->scene);
}

// Gives a scene or nullopt, and each failure puts the file's name before its reason. The error
// pointer may be null when the caller does not want the text.
std::optional<Scene> readSceneFile(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](const std::string& what) -> std::optional<Scene> {
        if (error) *error = file.string() + ": " + what;
        return std::nullopt;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot be read");
    std::ostringstream text;
    // An empty file gives an empty text, which the parser then refuses as invalid JSON.
    text << in.rdbuf();
    if (in.bad()) return fail("cannot be read");
    Json json;
    try {
        json = Json::parse(text.str());
    } catch (const Json::parse_error& e) {
        // The parser's message names the line and column.
        std::string what = e.what();
        // The library's text opens with a bracketed exception id; it is cut so that the message
        // starts at "parse error". If those words are not found, the whole text is kept.
        if (auto p = what.find("parse error"); p != std::string::npos) what = what.substr(p);
        return fail("not valid JSON (" + what + ")");
    }
    // The decoder's message goes into a local first, so that fail can add the file's name to it.
    std::string inner;
    auto scene = decodeScene(json, &inner);
    if (!scene) return fail(inner);
    return scene;
}

// Expects a scene whose parts are valid by themselves; what can only be judged against the
// desktop, such as an id in use, shows up here as a failed call. Displays come first because the
// dock and the windows refer to them, and the front application is chosen only after all have been
// launched.
bool buildScene(Desktop& desktop, const Scene& scene, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    desktop.setWindowNumberLookupAvailable(scene.windowNumberLookup);
    desktop.setMainConnectionAvailable(scene.mainConnection);
    desktop.setManagedDisplaySpacesAvailable(scene.managedDisplaySpaces);
    desktop.setReduceTransparency(scene.reduceTransparency);
    std::vector<DisplayID> displays;
    for (std::size_t i = 0; i < scene.displays.size(); ++i) {
        auto id = desktop.addDisplay(scene.displays[i]);
        if (!id)
            return fail("displays." + std::to_string(i) +
                        ": cannot be connected (an id, UUID or Space id in use twice, or a current Space it does not have)");
        // A failed display has already ended the function, so position i in this list always
        // belongs to position i in the scene.
        displays.push_back(*id);
    }
    if (scene.dock) {
        DockSpec dock = *scene.dock;
        // The decoder guarantees the range, but a Scene filled in by code need not keep to it; the
        // dock then keeps the display value it came with.
        if (scene.dockDisplay < displays.size()) dock.display = displays[scene.dockDisplay];
        desktop.setDock(dock);
    }
    for (std::size_t i = 0; i < scene.installedApplications.size(); ++i) {
        // A decoded scene has met the conditions that installApplication checks, so this can only
        // fail for a Scene put together in code.
        if (!desktop.installApplication(scene.installedApplications[i]))
            return fail("installedApplications." + std::to_string(i) + ": cannot be installed");
    }
    std::optional<Pid> front;
    for (std::size_t i = 0; i < scene.applications.size(); ++i) {
        const auto& app = scene.applications[i];
        auto pid = desktop.launch(app.spec);
        if (!pid) return fail("applications." + std::to_string(i) + ": cannot be launched");
        // The test of scene.frontmost comes first because two empty optionals compare equal:
        // without it, an application lacking a name or an identifier would match a scene that
        // names no front. Each match overwrites the last, so among several the one launched latest
        // wins.
        if (scene.frontmost && (app.spec.name == scene.frontmost || app.spec.bundleIdentifier == scene.frontmost)) front = pid;
        std::vector<WindowNumber> opened;
        for (std::size_t k = 0; k < app.windows.size(); ++k) {
            WindowSpec spec = app.windows[k];
            // Turns the index of a tab's partner into the number that window received when it was
            // opened. The size tests cover scenes built in code, where tabOf may be shorter than
            // windows or point ahead; such a window is opened without this link.
            if (k < app.tabOf.size() && app.tabOf[k] && *app.tabOf[k] < opened.size()) spec.tabOf = opened[*app.tabOf[k]];
            auto number = desktop.openWindow(*pid, spec);
            if (!number)
                return fail("applications." + std::to_string(i) + ".windows." + std::to_string(k) +
                            ": cannot be opened (a window number in use, or a Space no display has)");
            opened.push_back(*number);
        }
    }
    // Can only be judged now, after every application has been compared. By this point they are
    // all running, and they stay so when this fails.
    if (scene.frontmost && !front) return fail("frontmost: no application is named \"" + *scene.frontmost + "\"");
    // Comes before the refusal of activation requests is set, so that setting cannot affect the
    // scene's own choice of front application.
    if (front) desktop.activate(*front);
    desktop.setRefusesActivationRequests(scene.refusesActivationRequests);
    desktop.setTrusted(scene.trusted);
    {
        // The scene was the desktop before anyone looked: its applications' state is known.
        std::lock_guard g(desktop.lock());
        // Works on the model directly and not through a method of Desktop, so the lock has to be
        // taken here.
        model::publishRunningState(desktop.model());
    }
    return true;
}

// A scene file named in the environment comes first, then a resources folder named there, then the
// built resources, then those of the source tree. An empty variable counts as unset. Paths from
// the environment are returned without a look at the disk, so a wrong one shows up as a read error
// and is not replaced by a fallback.
std::filesystem::path defaultScenePath() {
    if (const char* named = std::getenv("SLIVERINE_SCENE"); named && *named) return named;
    if (const char* resources = std::getenv("SLIVERINE_RESOURCES"); resources && *resources)
        return std::filesystem::path(resources) / "scenes" / "default.json";
    std::filesystem::path built = std::filesystem::path(SLIVERINE_RESOURCE_DIR) / "scenes" / "default.json";
    std::error_code ec;
    // The overload with an error code does not throw; a failed check counts as a missing file and
    // leads to the source tree.
    if (std::filesystem::exists(built, ec)) return built;
    return std::filesystem::path(SLIVERINE_SOURCE_RESOURCE_DIR) / "scenes" / "default.json";
}

// Returns the message when there is a problem and nullopt when there is none. An unset or empty
// variable is no problem, because defaultScenePath passes over it as well.
std::optional<std::string> resourcesFolderProblem() {
    const char* resources = std::getenv("SLIVERINE_RESOURCES");
    if (!resources || !*resources) return std::nullopt;
    std::error_code ec;
    // False both for a path that does not exist and for one that is a plain file, so both give the
    // message below.
    if (std::filesystem::is_directory(resources, ec)) return std::nullopt;
    return "SLIVERINE_RESOURCES names \"" + std::string(resources) + "\", which is not a folder";
}

// The file is read and checked in full before the desktop is touched, so a bad file changes
// nothing; a failure while building leaves the desktop partly filled.
bool World::loadScene(const std::filesystem::path& file, std::string* error) {
    auto scene = readSceneFile(file, error);
    if (!scene) return false;
    std::string inner;
    if (!buildScene(desktop(), *scene, &inner)) {
        // Only buildScene's message needs the file's name added; readSceneFile has already put it
        // in its own.
        if (error) *error = file.string() + ": " + inner;
        return false;
    }
    return true;
}

}  // namespace platform::sim
