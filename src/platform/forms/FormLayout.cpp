/*
 * Turns a tree of nodes into sizes and drawings without keeping a layout between calls: `measure`
 * works out a node's size for an offered width, and `draw` gets a rectangle and measures the
 * children again to place them in it. Both walks hand an `Env` down the tree and rely on the same
 * insets, gaps and column rules, so a change to how a kind is measured needs its counterpart in
 * the drawing. Where things lie is learnt by drawing: `placements` switches on a thread-local
 * recorder that `draw` and the control code fill. `fixedBands` reads its bands from such a
 * recording, while `drawTree` draws with the marks of keyboard focus and editing.
 */
#include "platform/forms/FormLayout.hpp"

#include <algorithm>
#include <cmath>

namespace platform::forms {

namespace {
// Also the least height of a section row, before its vertical insets are added.
constexpr double kControlHeight = 22;
constexpr double kSmallControlHeight = 18;
constexpr double kRowInsetX = 10;
constexpr double kRowInsetY = 6;
// The title bar and the tab bar are added on top of the content's height when measuring and taken
// off the rectangle again when drawing, so both sides must use these constants.
constexpr double kTitleBar = 28;
constexpr double kTabBar = 36;

// What a node passes to its descendants. It is copied at each step down, so a change made for one
// subtree does not reach its siblings; a default `Env` is what the root starts from.
struct Env {
    Font font = Font::system();
    Ink ink = Ink::primary();
    bool enabled = true;
    // Set for what lies in a section's rows: a titled control or a labelled row then reports the
    // full width offered, which lets its control sit at the row's right edge.
    bool inSection = false;
    /// The label column that the labelled rows of a section share, so that their controls start
    /// at one x; 0 outside such a row.
    double sharedLabel = 0;
    // Borrowed from the caller of `drawTree` for one drawing. Its nodes are compared by address,
    // so they must belong to the very tree that is drawn.
    const FieldEditing* editing = nullptr;
};

// Applying this twice for one node gives the same result as once. A node can disable its subtree,
// but a child cannot enable itself again under a disabled ancestor.
Env inherit(const Env& env, const Node& n) {
    Env e = env;
    if (n.font) e.font = *n.font;
    if (n.ink) e.ink = *n.ink;
    e.enabled = env.enabled && !n.disabled;
    // The shared column holds for labelled rows that sit directly in a section. In a stack within
    // a section row it is reset here, and a labelled row in there works out its own column.
    if (n.kind != Kind::labeledRow) e.sharedLabel = 0;
    return e;
}

// The node's own font comes first, then the small control size. An inherited font is taken when it
// has the system size, so a different weight gets through while a large heading font does not blow
// up the controls.
Font controlFont(const Node& n, const Env& env) {
    if (n.font) return *n.font;
    if (n.controlSize == ControlSize::small) return Font::system(Font::smallSystemFontSize);
    return env.font.size == Font::systemFontSize ? env.font : Font::system();
}

double controlHeight(const Node& n) { return n.controlSize == ControlSize::small ? kSmallControlHeight : kControlHeight; }

AttributedString textOf(const Node& n, const Env& env, const SystemLook& look) {
    ParagraphStyle p;
    p.alignment = n.textAlignment == Alignment::center ? TextAlignment::center
                  : n.textAlignment == Alignment::trailing ? TextAlignment::right
                                                           : TextAlignment::natural;
    // Only a limit of exactly one line cuts the text with an ellipsis; with a higher limit, or 0,
    // it wraps.
    p.lineBreak = n.lineLimit == 1 ? LineBreak::truncateTail : LineBreak::wordWrap;
    p.maximumLines = n.lineLimit;
    const Color c = env.ink.resolve(look);
    if (n.attributed) {
        AttributedString s;
        for (const auto& run : n.attributed->runs()) {
            TextAttributes a = run.attributes;
            // A colour set on a run stays; the other runs take the inherited ink, resolved for the
            // look being drawn.
            if (!a.color) a.color = c;
            s.append(run.text, a);
        }
        // Attributed text keeps its own paragraph style, so the node's alignment and the line
        // break chosen above apply to plain titles alone. A line limit other than 0 still replaces
        // the text's own maximum.
        ParagraphStyle given = n.attributed->paragraph();
        if (n.lineLimit != 0) given.maximumLines = n.lineLimit;
        s.setParagraph(given);
        return s;
    }
    return AttributedString(n.title, TextAttributes{env.font, c}, p);
}

// Rounds up so that text drawn in its measured size does not wrap or get cut for a fraction of a
// point. The small subtraction absorbs rounding noise: 20.0000000001 stays 20 instead of becoming
// 21.
Size ceilSize(Size s) { return Size{std::ceil(s.width - 1e-9), std::ceil(s.height - 1e-9)}; }

// A one-line text that allows it takes a smaller font when it does not fit its width.
AttributedString shrunk(const AttributedString& s, double avail, int lineLimit, double minimumScale) {
    // The comparisons are negated so that a NaN scale or width also returns the text unchanged.
    if (lineLimit != 1 || !(minimumScale < 1) || !(avail > 0)) return s;
    const double natural = measureText(s).width;
    if (natural <= avail) return s;
    // A text 120 wide in a space of 100 is scaled by 0.83. One 300 wide would need 0.33, but with
    // a minimum of 0.5 it stops there, remains too wide and is cut when drawn.
    const double k = std::max(minimumScale, avail / natural);
    AttributedString out;
    for (const auto& run : s.runs()) {
        TextAttributes a = run.attributes;
        a.font.size *= k;
        out.append(run.text, a);
    }
    out.setParagraph(s.paragraph());
    return out;
}

// An empty text takes no height either. One line keeps its natural height and has its width capped
// at the space; wrapped text is measured in that space, at least 1 wide.
Size textSize(const AttributedString& s, double avail, int lineLimit) {
    if (s.empty()) return Size{0, 0};
    if (lineLimit == 1) {
        Size natural = ceilSize(measureText(s));
        natural.width = std::min(natural.width, std::max(0.0, avail));
        return natural;
    }
    return ceilSize(measureText(s, std::max(1.0, avail)));
}

// Tells which children can give way. `hstackWidths` shrinks these when room is short, and a
// labelled row gives such a child all the space beside the label. A fixed width rules it out, even
// together with an infinite maximum.
bool isFlexible(const Node& n) {
    if (n.frame.width) return false;
    if (n.frame.maxWidth && std::isinf(*n.frame.maxWidth)) return true;
    switch (n.kind) {
        case Kind::text:
        case Kind::label:
        case Kind::vstack:
        case Kind::hstack:
        case Kind::zstack:
        case Kind::grid:
        case Kind::slider:
        case Kind::textField: return true;
        default: return false;
    }
}

// Declared ahead because the measuring is recursive: `measure` applies padding and frame around
// `measureContent`, which calls `measure` again for the children.
Size measure(const Node& n, double width, const Env& env);

Size measureRowContent(const Node& n, double width, const Env& env, const SystemLook& look);

// Hidden nodes drop out here, so they take neither space nor a gap, as the gaps are counted from
// this list. The pointers lead into `nodes` and hold as long as that vector is left alone.
std::vector<const Node*> shown(const std::vector<Node>& nodes) {
    std::vector<const Node*> out;
    for (const auto& c : nodes) {
        if (!c.hidden) out.push_back(&c);
    }
    return out;
}

// Widths of the children of a horizontal stack.
std::vector<double> hstackWidths(const Node& n, double width, const Env& env) {
    // The result has one entry per shown child, spacers included, so callers must index it
    // alongside their own `shown` list and not the node's children.
    auto kids = shown(n.children);
    std::vector<double> widths(kids.size(), 0);
    if (kids.empty()) return widths;
    const double gaps = n.spacing * static_cast<double>(kids.size() - 1);
    double fixed = 0, flexIdeal = 0, spacerMin = 0;
    int spacers = 0;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (kids[i]->kind == Kind::spacer) {
            ++spacers;
            spacerMin += kids[i]->minLength;
            widths[i] = kids[i]->minLength;
            continue;
        }
        // Each child is first asked what it would take if it had the row to itself. One with an
        // infinite maximum width asks for everything, so beside others it usually ends up shrunk:
        // in a row of 200 without gaps, next to a fixed 50, it asks for 200 and gets the 150 that
        // are left.
        widths[i] = measure(*kids[i], std::max(0.0, width - gaps), env).width;
        if (isFlexible(*kids[i])) flexIdeal += widths[i];
        else fixed += widths[i];
    }
    const double room = width - gaps - fixed - spacerMin;
    if (flexIdeal > room) {
        // Shrink the flexible children in proportion to what they would like, none below its
        // minimum width: a child that would get less keeps its minimum, and the others share
        // what is left.
        std::vector<bool> shrinks(kids.size(), false);
        for (std::size_t i = 0; i < kids.size(); ++i) shrinks[i] = kids[i]->kind != Kind::spacer && isFlexible(*kids[i]);
        double pool = room, ideal = flexIdeal;
        // Repeats because pinning one child at its minimum leaves less for the rest, which may
        // push another below its own. With 200 of room and wishes of 200 and 100, the shares are
        // 133 and 67; if the second needs at least 100 it is pinned, and the first then gets the
        // other 100. A pass that pins nothing ends the loop.
        for (bool pinned = true; pinned;) {
            pinned = false;
            for (std::size_t i = 0; i < kids.size(); ++i) {
                if (!shrinks[i]) continue;
                const double least = kids[i]->frame.minWidth.value_or(0);
                // Once the pinned minimums exceed the room the pool is negative and counts as
                // zero: the remaining children get no width and the row runs over. Wishes that add
                // up to zero are kept out of the division.
                const double share = ideal > 0 ? std::max(0.0, pool) * widths[i] / ideal : 0;
                if (least > share) {
                    shrinks[i] = false;
                    pool -= least;
                    ideal -= widths[i];
                    widths[i] = least;
                    pinned = true;
                }
            }
        }
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (shrinks[i]) widths[i] = ideal > 0 ? std::max(0.0, pool) * widths[i] / ideal : 0;
        }
    } else if (spacers > 0) {
        // Spacers share the rest equally on top of their minimum. In a row of 200 without gaps,
        // with 120 of content and two spacers of at least 10, the room is 60 and each spacer
        // becomes 40 wide.
        const double extra = (room - flexIdeal) / spacers;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (kids[i]->kind == Kind::spacer) widths[i] += extra;
        }
    } else {
        // Children that fill take what is left.
        std::vector<std::size_t> fillers;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (kids[i]->frame.maxWidth && std::isinf(*kids[i]->frame.maxWidth)) fillers.push_back(i);
        }
        if (!fillers.empty()) {
            const double extra = (room - flexIdeal) / static_cast<double>(fillers.size());
            for (auto i : fillers) widths[i] += extra;
        }
    }
    return widths;
}

double labelColumn(const std::string& title, double width, const Env& env) {
    if (title.empty()) return 0;
    const double natural = std::ceil(measureText(AttributedString::plain(title, env.font)).width);
    // A long title is held to 45 percent of the width, but the cap does not fall below 60: at a
    // width of 400 it is 180, at 100 it is 60 and not 45. A title beyond the cap wraps within its
    // column.
    return std::min(natural, std::max(60.0, width * 0.45));
}

// The label column of a section's labelled rows: the widest of their own, so that their controls
// start at one x.
double sharedLabelColumn(const std::vector<const Node*>& rows, double width, const Env& env) {
    double w = 0;
    for (const Node* r : rows) {
        // Each title is measured in its row's own font. Without labelled rows, or with empty
        // titles alone, the result is 0, which the rows read as having no shared column.
        if (r->kind == Kind::labeledRow) w = std::max(w, labelColumn(r->title, width, inherit(env, *r)));
    }
    return w;
}

// Works on the space inside the padding; `measure` adds the padding and applies the frame to what
// comes back. It expects the parent's environment and applies the node's own settings itself, as
// `drawContent` does.
Size measureContent(const Node& n, double width, const Env& env0) {
    const Env env = inherit(env0, n);
    // Building a text needs a look for its colour, but just the size is used here, so a default
    // one serves.
    static const SystemLook kLook;
    switch (n.kind) {
        case Kind::window: {
            Size s = n.children.empty() ? Size{} : measure(n.children[0], width, env);
            return Size{width, s.height + kTitleBar};
        }
        case Kind::tabView: {
            double h = kTabBar;
            if (n.picker) {
                auto idx = n.picker->selectedIndex();
                // Only the selected tab's content counts, so the height changes with the
                // selection. No selection, or one beyond the children, leaves the bar alone.
                if (idx && *idx < n.children.size()) h += measure(n.children[*idx], width, env).height;
            }
            return Size{width, h};
        }
        case Kind::form: {
            double h = 0;
            int count = 0;
            for (const Node* s : shown(n.children)) {
                // The 40 are the margins of 20 on either side that the drawing leaves; the same
                // amount is added to the height below for top and bottom.
                h += measure(*s, width - 40, env).height;
                ++count;
            }
            if (count > 1) h += n.spacing * (count - 1);
            return Size{width, h + 40};
        }
        case Kind::section: {
            double h = 0;
            for (const Node* c : shown(n.header)) h += measure(*c, width, env).height + 6;
            auto rows = shown(n.children);
            Env rowEnv = env;
            rowEnv.inSection = true;
            rowEnv.sharedLabel = sharedLabelColumn(rows, width - 2 * kRowInsetX, rowEnv);
            // Rows 18 and 40 high come to 22 + 12 = 34 and 40 + 12 = 52; with the one-point line
            // that the next statement adds between them, the box is 87 high.
            for (const Node* r : rows) h += std::max(kControlHeight, measure(*r, width - 2 * kRowInsetX, rowEnv).height) + 2 * kRowInsetY;
            if (rows.size() > 1) h += static_cast<double>(rows.size() - 1);
            for (const Node* c : shown(n.footer)) h += measure(*c, width - 2 * kRowInsetX, env).height + 6;
            return Size{width, h};
        }
        case Kind::text: return textSize(shrunk(textOf(n, env, kLook), width, n.lineLimit, n.minimumScale), width, n.lineLimit);
        case Kind::label: {
            // The symbol's square follows the font: at size 13 it is 15.6 rounded up to 16, so
            // with the gap of 6 the text starts at 22. The drawing repeats this sum.
            const double icon = std::ceil(env.font.size * 1.2);
            Size t = textSize(textOf(n, env, kLook), std::max(0.0, width - icon - 6), n.lineLimit);
            return Size{icon + 6 + t.width, std::max(icon, t.height)};
        }
        case Kind::labeledRow: {
            const double lw = env.sharedLabel > 0 ? env.sharedLabel : labelColumn(n.title, width, env);
            // The 12 is the gap between label and control. The child is measured in what remains,
            // since its height may depend on that width.
            Size c = n.children.empty() ? Size{} : measure(n.children[0], std::max(0.0, width - lw - 12), env);
            const double lh = n.title.empty() ? 0 : std::ceil(measureText(AttributedString::plain(n.title, env.font), lw).height);
            return Size{env.inSection ? width : lw + 12 + c.width, std::max(lh, c.height)};
        }
        case Kind::toggle:
        case Kind::picker:
        case Kind::stepper:
        case Kind::colorWell:
        case Kind::menuButton:
        case Kind::slider:
        case Kind::textField:
        case Kind::button: return measureRowContent(n, width, env, kLook);
        case Kind::image:
        // An ideal width of 0 means to take the width offered; the height is used as given.
        case Kind::canvas: return Size{n.idealSize.width > 0 ? n.idealSize.width : width, n.idealSize.height};
        case Kind::grid: {
            auto kids = shown(n.children);
            const double minW = std::max(1.0, n.gridMinimum);
            // One spacing is added to the width because the last column has no gap after it. With
            // a minimum of 100 and gaps of 10, a width of 320 gives 330 / 110 = 3 columns of 100,
            // while 300 gives 2 columns of 145. One column is kept even when the minimum does not
            // fit.
            const int cols = std::max(1, static_cast<int>(std::floor((width + n.spacing) / (minW + n.spacing))));
            const double colW = std::max(0.0, (width - n.spacing * (cols - 1)) / cols);
            double h = 0;
            for (std::size_t start = 0; start < kids.size(); start += static_cast<std::size_t>(cols)) {
                double rowH = 0;
                for (std::size_t i = start; i < std::min(kids.size(), start + static_cast<std::size_t>(cols)); ++i) {
                    rowH = std::max(rowH, measure(*kids[i], colW, env).height);
                }
                h += rowH + (start == 0 ? 0 : n.gridRowSpacing);
            }
            return Size{width, h};
        }
        case Kind::vstack: {
            double w = 0, h = 0;
            int count = 0;
            for (const Node* c : shown(n.children)) {
                const Size s = measure(*c, width, env);
                w = std::max(w, s.width);
                h += s.height;
                ++count;
            }
            if (count > 1) h += n.spacing * (count - 1);
            return Size{w, h};
        }
        case Kind::hstack: {
            auto kids = shown(n.children);
            const auto widths = hstackWidths(n, width, env);
            double w = 0, h = 0;
            bool spacer = false;
            for (std::size_t i = 0; i < kids.size(); ++i) {
                w += widths[i];
                if (kids[i]->kind == Kind::spacer) {
                    spacer = true;
                    continue;
                }
                // Measured again at the width the child really gets, since a text that was
                // narrowed wraps and grows taller.
                h = std::max(h, measure(*kids[i], widths[i], env).height);
            }
            if (kids.size() > 1) w += n.spacing * static_cast<double>(kids.size() - 1);
            // A spacer makes the stack claim the whole width offered; without one it stays as wide
            // as its children and gaps.
            return Size{spacer ? std::max(w, width) : w, h};
        }
        case Kind::zstack: {
            if (n.sizedContent) {
                // The content is built for a size whose height follows from the aspect ratio: 300
                // wide at a ratio of 1.5 gives 200. Without a ratio the height passed is 0. The
                // function runs here and once more in the drawing, so it has to give matching
                // content for both.
                const double height = n.frame.aspectRatio && *n.frame.aspectRatio > 0 ? width / *n.frame.aspectRatio : 0;
                return Size{width, measure(n.sizedContent(Size{width, height}), width, env).height};
            }
            Size s{};
            for (const Node* c : shown(n.children)) {
                const Size cs = measure(*c, width, env);
                s.width = std::max(s.width, cs.width);
                s.height = std::max(s.height, cs.height);
            }
            return s;
        }
        case Kind::spacer: return Size{n.minLength, n.minLength};
        case Kind::divider: return Size{width, 1};
    }
    return Size{};
}

// A button's title: one line when it fits the button's maximum width, otherwise wrapped within it
// (unless the button is limited to one line, when it is cut).
struct ButtonTitle {
    double width = 0;   ///< the button's width: title, symbol and bezel margins
    double height = 0;  ///< the height the title needs with its margins; 0 for one line
    bool wraps = false;
};

ButtonTitle buttonTitle(const Node& n, const Font& f) {
    // The symbol's side plus a gap of 4, as the drawing lays it out before the title.
    const double icon = n.symbol.empty() ? 0 : std::ceil(f.size * 1.2) + 4;
    const double margins = n.buttonStyle == ButtonStyle::bordered ? 24 : n.buttonStyle == ButtonStyle::borderless ? 4 : 0;
    const AttributedString one = AttributedString::plain(n.title, f);
    const double natural = std::ceil(measureText(one).width) + icon + margins;
    // A finite maximum width is heeded by the bordered and borderless styles alone; link and plain
    // buttons have no margins and report their natural width.
    const bool limited = n.frame.maxWidth && std::isfinite(*n.frame.maxWidth) && margins > 0;
    if (!limited || natural <= *n.frame.maxWidth) return {natural, 0, false};
    const double maxW = *n.frame.maxWidth;
    if (n.lineLimit == 1) return {maxW, 0, false};
    const AttributedString wrapped(n.title, TextAttributes{f, std::nullopt},
                                   ParagraphStyle{TextAlignment::center, LineBreak::wordWrap, n.lineLimit});
    // The title wraps in what the symbol and margins leave: a bordered button limited to 120
    // without a symbol has 96 for its text. The lines may turn out narrower, so the button can end
    // up smaller than its maximum.
    const Size text = ceilSize(measureText(wrapped, std::max(1.0, maxW - icon - margins)));
    return {std::min(maxW, text.width + icon + margins), text.height + 6, true};
}

// The control part of a control, without its title.
Size controlPartSize(const Node& n, double width, const Env& env) {
    const Font f = controlFont(n, env);
    const double h = controlHeight(n);
    switch (n.kind) {
        case Kind::toggle: return Size{38, h};
        case Kind::stepper: return Size{19, h};
        case Kind::colorWell: return Size{44, 24};
        case Kind::slider: return Size{std::max(80.0, width), h};
        case Kind::textField: return Size{n.frame.width ? *n.frame.width : std::max(60.0, width), h};
        // A title too long for the width is cut where it is drawn: the control keeps to the width.
        case Kind::menuButton: return Size{std::min(std::ceil(measureText(AttributedString::plain(n.title, f)).width) + 34, std::max(60.0, width)), h};
        case Kind::picker: {
            if (!n.picker) return Size{};
            double widest = 0, total = 0;
            int count = 0;
            for (std::size_t i = 0; i < n.picker->titles.size(); ++i) {
                // Dividers take up neither a segment nor a line here, and the drawing skips them
                // in the same way.
                if (n.picker->dividers[i]) continue;
                const double w = std::ceil(measureText(AttributedString::plain(n.picker->titles[i], f)).width);
                widest = std::max(widest, w);
                total += w + 20;
                ++count;
            }
            // Segments keep their full natural widths, even beyond the width offered, as each
            // title must be drawn whole beside the others.
            if (n.picker->style == PickerStyle::segmented) return Size{total, h};
            if (n.picker->style == PickerStyle::inlineList) {
                // One sample with an ascender and a descender sets the height of the lines, so the
                // options are evenly spaced whatever letters they contain.
                const double line = std::ceil(measureText(AttributedString::plain("Ag", f)).height) + 6;
                return Size{std::min(widest + 24, std::max(60.0, width)), line * count};
            }
            // The 34 cover the 30 that the drawing keeps free of text, 8 before it and the rest
            // for the arrows, with 4 to spare.
            return Size{std::min(widest + 34, std::max(60.0, width)), h};
        }
        case Kind::button: {
            // A button that shows just its symbol is sized from the font and ignores the title.
            if (n.labelHidden) {
                const double side = std::ceil(f.size * 1.3);
                return Size{side + (n.buttonStyle == ButtonStyle::bordered ? 12 : 4), std::max(side, h)};
            }
            const ButtonTitle title = buttonTitle(n, f);
            if (n.buttonStyle == ButtonStyle::link || n.buttonStyle == ButtonStyle::plain) return Size{title.width, std::ceil(f.size * 1.3)};
            return Size{title.width, std::max(h, title.height)};
        }
        default: return Size{};
    }
}

Size measureRowContent(const Node& n, double width, const Env& env, const SystemLook& look) {
    (void)look;
    // Buttons and menu buttons draw their title inside themselves, and a text field's is not drawn
    // here, so these get no label column. `drawRowControl` repeats this condition; if the two
    // differ, controls are drawn in a space measured for another arrangement.
    const bool titled = !n.labelHidden && !n.title.empty() && n.kind != Kind::button && n.kind != Kind::menuButton &&
                        n.kind != Kind::textField;
    if (!titled) {
        Size c = controlPartSize(n, width, env);
        return Size{std::min(c.width, std::max(width, c.width)), c.height};
    }
    const AttributedString title = AttributedString::plain(n.title, controlFont(n, env));
    // An inline list puts its title above the options, 6 apart, instead of beside them.
    if (n.kind == Kind::picker && n.picker && n.picker->style == PickerStyle::inlineList) {
        const Size t = ceilSize(measureText(title, width));
        const Size c = controlPartSize(n, width, env);
        return Size{std::max(t.width, c.width), t.height + 6 + c.height};
    }
    const double lw = labelColumn(n.title, width, env);
    // The control is offered what the label and the gap leave: of 300 with a label of 100, that is
    // 188.
    const Size c = controlPartSize(n, std::max(0.0, width - lw - 12), env);
    const double th = std::ceil(measureText(title, std::max(1.0, lw)).height);
    return Size{env.inSection ? width : lw + 12 + c.width, std::max(th, c.height)};
}

Size measure(const Node& n, double width, const Env& env) {
    if (n.hidden) return Size{};
    double avail = width;
    if (n.frame.width) avail = *n.frame.width;
    // A finite maximum limits what the content is offered, not what it reports: content that
    // cannot narrow, such as a row of segments, still comes back wider.
    if (n.frame.maxWidth && std::isfinite(*n.frame.maxWidth)) avail = std::min(avail, *n.frame.maxWidth);
    const double padH = n.padding.leading + n.padding.trailing;
    const double padV = n.padding.top + n.padding.bottom;
    // Padding lies inside the frame. With 200 available and 10 of padding on each side the content
    // is offered 180, and the 20 are added to its result.
    Size s = measureContent(n, std::max(0.0, avail - padH), env);
    s.width += padH;
    s.height += padV;
    // A fixed width replaces the measured one, while an infinite maximum stretches it to the width
    // offered. The minimum comes after both and can still widen the node.
    if (n.frame.width) s.width = *n.frame.width;
    else if (n.frame.maxWidth && std::isinf(*n.frame.maxWidth)) s.width = std::max(s.width, width);
    if (n.frame.minWidth) s.width = std::max(s.width, *n.frame.minWidth);
    // Comes after the widths because it derives the height from the final one: 300 wide at a ratio
    // of 1.5 is 200 high, whatever the content needs. A fixed height then replaces that, and the
    // maximum has the last word: a minimum of 50 with a maximum of 40 gives 40.
    if (n.frame.aspectRatio && *n.frame.aspectRatio > 0 && std::isfinite(*n.frame.aspectRatio)) s.height = s.width / *n.frame.aspectRatio;
    if (n.frame.height) s.height = *n.frame.height;
    if (n.frame.minHeight) s.height = std::max(s.height, *n.frame.minHeight);
    if (n.frame.maxHeight && std::isfinite(*n.frame.maxHeight)) s.height = std::min(s.height, *n.frame.maxHeight);
    return s;
}

// ---- drawing -------------------------------------------------------------------------------

void draw(GraphicsContext& g, const Node& n, const Rect& rect, const Env& env);

Color resolveInk(const Ink& ink, const GraphicsContext& g) { return ink.resolve(g.look()); }

void drawLabelText(GraphicsContext& g, const std::string& t, const Font& f, const Color& c, const Rect& r, TextAlignment a = TextAlignment::natural,
                   bool oneLine = true) {
    AttributedString s(t, TextAttributes{f, c}, ParagraphStyle{a, oneLine ? LineBreak::truncateTail : LineBreak::wordWrap, 0});
    // The text is measured at the width it will be drawn in, so that wrapped lines are centred in
    // `r` as one block. A block taller than `r` sticks out equally above and below.
    const Size sz = ceilSize(measureText(s, r.width()));
    g.drawText(s, Rect(r.minX(), r.midY() - sz.height / 2, r.width(), sz.height));
}

void drawSymbol(GraphicsContext& g, const std::string& name, const Rect& r, const Color& c) {
    // A name for which no symbol is found draws nothing.
    if (auto img = Image::symbol(name)) g.drawImage(*img, r, ImageDrawing{1, c, Interpolation::high});
}

void drawBezel(GraphicsContext& g, const Rect& r, bool prominent, bool pressed = false) {
    const Color fill = prominent ? g.color(SystemColor::accent) : g.color(SystemColor::controlBackground);
    // The saved state confines the shadow to the fill; the outline below is drawn without it.
    g.save();
    g.setShadow(Shadow{{0, 0.5}, 1, Color::black(0.15)});
    g.fill(Path::roundedRect(r, 5), pressed ? fill.withAlpha(0.8) : fill);
    g.restore();
    if (!prominent) g.stroke(Path::roundedRect(r.insetBy(0.5, 0.5), 5), g.color(SystemColor::separator), StrokeStyle::ofWidth(1));
}

// The tab bar's items: one per tab, centred at the top of the tab view's content rectangle.
std::vector<Rect> tabItems(const Node& n, const Rect& r) {
    // Used both for drawing the bar and by `tabBarItems`, so the two cannot drift apart. Titles 30
    // and 50 wide give items of 52 and 70; in a rectangle 400 wide starting at 0, the 122 together
    // begin at 200 - 61 = 139.
    std::vector<Rect> out;
    if (!n.picker) return out;
    const Font f = Font::system(11);
    std::vector<double> widths;
    double total = 0;
    for (const auto& t : n.picker->titles) {
        widths.push_back(std::max(52.0, std::ceil(measureText(AttributedString::plain(t, f)).width) + 20));
        total += widths.back();
    }
    double x = r.midX() - total / 2;
    for (const double w : widths) {
        out.emplace_back(x, r.minY() + 2, w, kTabBar - 4);
        x += w;
    }
    return out;
}

// While a placement is recorded: every node drawn with its rectangle in the tree's space.
struct PlacementRecorder {
    // Null means that nothing is being recorded, and the recording functions then do nothing.
    std::vector<PlacedNode>* out = nullptr;
    // The sum of the offsets of the nodes being drawn. The graphics context is translated by them,
    // so the rectangles passed around do not contain them and `shifted` has to add them.
    Point shift{};
};
// Kept outside the parameters so that the drawing functions serve both purposes. Whoever sets it
// must put the former value back; drawing on another thread has a recorder of its own.
thread_local PlacementRecorder tRecorder;

// The placement of `n` being recorded, or null when none is.
PlacedNode* recorded(const Node& n) {
    if (!tRecorder.out) return nullptr;
    // Searches from the back, since the node now being drawn was added recently. The pointer
    // returned holds until the next node is recorded, as the vector may then move.
    for (auto it = tRecorder.out->rbegin(); it != tRecorder.out->rend(); ++it) {
        if (it->node == &n) return &*it;
    }
    return nullptr;
}
Rect shifted(const Rect& r) { return Rect(r.minX() + tRecorder.shift.x, r.minY() + tRecorder.shift.y, r.width(), r.height()); }
void recordPart(const Node& n, const Rect& r) {
    if (PlacedNode* p = recorded(n)) p->part = shifted(r);
}
void recordItem(const Node& n, std::size_t index, const Rect& r) {
    if (PlacedNode* p = recorded(n)) p->items.emplace_back(index, shifted(r));
}

// The focus ring of the field that has the keyboard, and its selection or caret, under its text.
void drawFieldEditing(GraphicsContext& g, const std::string& value, const Font& f, const Rect& box, bool trailing, const FieldEditing& e) {
    // `start` and `end` are byte offsets into `value`; the helper below cuts them at its length,
    // so an end beyond the text means up to its end.
    const Color accent = g.color(SystemColor::accent);
    g.stroke(Path::roundedRect(box.insetBy(-1.5, -1.5), 5), accent.withAlpha(0.5), StrokeStyle::ofWidth(3));
    const auto width = [&](std::size_t bytes) {
        return measureText(AttributedString::plain(value.substr(0, std::min(bytes, value.size())), f)).width;
    };
    const Rect inner = box.insetBy(6, 0);
    // Right-aligned text ends at the inner edge, so its start is found by going back the whole
    // text's width.
    const double origin = trailing ? inner.maxX() - width(value.size()) : inner.minX();
    // Caret and selection stop at the inner right edge: in a field with 100 of inner width, a
    // caret after 140 of text is drawn at 100.
    const double from = std::min(inner.maxX(), origin + width(e.start));
    const double to = std::min(inner.maxX(), origin + width(e.end));
    if (e.start == e.end) {
        g.fill(Path::rect(Rect(from, box.minY() + 4, 1, box.height() - 8)), g.color(SystemColor::label));
    } else {
        g.fill(Path::rect(Rect(from, box.minY() + 3, std::max(0.0, to - from), box.height() - 6)), accent.withAlpha(0.3));
    }
}

void drawControlPart(GraphicsContext& g, const Node& n, const Rect& r, const Env& env) {
    const Font f = controlFont(n, env);
    const Color label = g.color(SystemColor::label);
    // Recorded ahead of the switch, so that each kind has its part noted without its title, for
    // placing pop-ups and finding the pointer's target.
    recordPart(n, r);
    if (env.editing && env.editing->focused == &n) {
        g.stroke(Path::roundedRect(r.insetBy(-2, -2), 6), g.color(SystemColor::accent).withAlpha(0.5), StrokeStyle::ofWidth(3));
    }
    switch (n.kind) {
        case Kind::toggle: {
            // A toggle without a binding is drawn as off.
            const bool on = n.boolValue && n.boolValue->get();
            const Rect track(r.minX(), r.midY() - 11, 38, 22);
            g.fill(Path::roundedRect(track, 11), on ? g.color(SystemColor::accent) : g.color(SystemColor::tertiaryLabel));
            const Rect knob(on ? track.maxX() - 20 : track.minX() + 2, track.minY() + 2, 18, 18);
            g.save();
            g.setShadow(Shadow{{0, 1}, 2, Color::black(0.25)});
            g.fill(Path::oval(knob), Color::white(1));
            g.restore();
            break;
        }
        case Kind::slider: {
            const double v = n.number ? n.number->get() : n.lower;
            // A range that is empty or reversed puts the knob at the start, as does a value that
            // is not finite; other values outside the range stop at its ends. The value 5 in 0 to
            // 20 gives 0.25, which is 50 along a track of 200.
            double frac = n.upper > n.lower ? (v - n.lower) / (n.upper - n.lower) : 0;
            frac = std::isfinite(frac) ? std::clamp(frac, 0.0, 1.0) : 0;
            // The track is inset by half the knob's 18, so that the knob stays within `r` at both
            // ends.
            const Rect track(r.minX() + 9, r.midY() - 2, std::max(0.0, r.width() - 18), 4);
            g.fill(Path::roundedRect(track, 2), g.color(SystemColor::tertiaryLabel));
            g.fill(Path::roundedRect(Rect(track.minX(), track.minY(), track.width() * frac, 4), 2), g.color(SystemColor::accent));
            const Rect knob(track.minX() + track.width() * frac - 9, r.midY() - 9, 18, 18);
            g.save();
            g.setShadow(Shadow{{0, 1}, 2, Color::black(0.3)});
            g.fill(Path::oval(knob), Color::white(1));
            g.restore();
            break;
        }
        case Kind::stepper: {
            const Rect box(r.minX(), r.midY() - 11, 19, 22);
            drawBezel(g, box, false);
            g.stroke(Path::lines({{box.minX() + 3, box.midY()}, {box.maxX() - 3, box.midY()}}), g.color(SystemColor::separator));
            drawSymbol(g, "chevron.up", Rect(box.minX() + 4, box.minY() + 2, 11, 8), label);
            drawSymbol(g, "chevron.down", Rect(box.minX() + 4, box.maxY() - 10, 11, 8), label);
            break;
        }
        case Kind::colorWell: {
            const Rect box(r.minX(), r.midY() - 12, 44, 24);
            drawBezel(g, box, false);
            const Color c = n.color ? n.color->get() : Color::black();
            g.fill(Path::roundedRect(box.insetBy(5, 5), 3), c);
            break;
        }
        case Kind::textField: {
            const Rect box(r.minX(), r.midY() - 11, r.width(), 22);
            g.fill(Path::rect(box), g.color(SystemColor::controlBackground));
            g.stroke(Path::roundedRect(box.insetBy(0.5, 0.5), 4), g.color(SystemColor::separator));
            const std::string value = n.string ? n.string->get() : std::string();
            const bool empty = value.empty();
            const bool trailing = n.textAlignment == Alignment::trailing;
            // Drawn ahead of the text so that the letters stay readable on top of the selection.
            if (env.editing && env.editing->field == &n) drawFieldEditing(g, value, f, box, trailing, *env.editing);
            drawLabelText(g, empty ? n.placeholder : value, f, empty ? g.color(SystemColor::tertiaryLabel) : label, box.insetBy(6, 0),
                          trailing ? TextAlignment::right : TextAlignment::natural);
            break;
        }
        case Kind::menuButton: {
            const Rect box(r.minX(), r.midY() - controlHeight(n) / 2, r.width(), controlHeight(n));
            drawBezel(g, box, false);
            drawLabelText(g, n.title, f, label, Rect(box.minX() + 8, box.minY(), box.width() - 30, box.height()));
            drawSymbol(g, "chevron.down", Rect(box.maxX() - 18, box.midY() - 4, 10, 8), label);
            break;
        }
        case Kind::picker: {
            if (!n.picker) break;
            const auto sel = n.picker->selectedIndex();
            if (n.picker->style == PickerStyle::segmented) {
                const Rect box(r.minX(), r.midY() - 11, r.width(), 22);
                drawBezel(g, box, false);
                double x = box.minX();
                for (std::size_t i = 0; i < n.picker->titles.size(); ++i) {
                    if (n.picker->dividers[i]) continue;
                    // The same sum as in `controlPartSize`, so that the segments together fill the
                    // bezel exactly.
                    const double w = std::ceil(measureText(AttributedString::plain(n.picker->titles[i], f)).width) + 20;
                    const Rect seg(x, box.minY(), w, box.height());
                    // The index recorded counts the dividers too, so it fits the picker's own list
                    // of titles and needs no conversion.
                    recordItem(n, i, seg);
                    const bool on = sel && *sel == i;
                    if (on) g.fill(Path::roundedRect(seg.insetBy(2, 2), 4), g.color(SystemColor::accent));
                    drawLabelText(g, n.picker->titles[i], f, on ? Color::white(1) : label, seg, TextAlignment::center);
                    x += w;
                }
            } else if (n.picker->style == PickerStyle::inlineList) {
                const double line = std::ceil(measureText(AttributedString::plain("Ag", f)).height) + 6;
                double y = r.minY();
                for (std::size_t i = 0; i < n.picker->titles.size(); ++i) {
                    if (n.picker->dividers[i]) continue;
                    const Rect dot(r.minX(), y + line / 2 - 7, 14, 14);
                    // The whole line is recorded, not just the dot, so the option's text belongs
                    // to its area as well.
                    recordItem(n, i, Rect(r.minX(), y, r.width(), line));
                    const bool on = sel && *sel == i;
                    if (on) {
                        g.fill(Path::oval(dot), g.color(SystemColor::accent));
                        g.fill(Path::oval(dot.insetBy(4.5, 4.5)), Color::white(1));
                    } else {
                        // The ring in the secondary label colour stays visible in both
                        // appearances, also dimmed as a disabled option.
                        g.fill(Path::oval(dot), g.color(SystemColor::controlBackground));
                        g.stroke(Path::oval(dot.insetBy(0.5, 0.5)), g.color(SystemColor::secondaryLabel));
                    }
                    drawLabelText(g, n.picker->titles[i], f, label, Rect(r.minX() + 22, y, r.width() - 22, line));
                    y += line;
                }
            } else {
                const Rect box(r.minX(), r.midY() - controlHeight(n) / 2, r.width(), controlHeight(n));
                drawBezel(g, box, false);
                // A selection that is missing or beyond the titles leaves the control blank.
                const std::string shown = sel && *sel < n.picker->titles.size() ? n.picker->titles[*sel] : std::string();
                drawLabelText(g, shown, f, label, Rect(box.minX() + 8, box.minY(), box.width() - 30, box.height()));
                const Rect chev(box.maxX() - 18, box.minY() + 3, 14, box.height() - 6);
                g.fill(Path::roundedRect(chev, 3), g.color(SystemColor::accent));
                drawSymbol(g, "chevron.up", Rect(chev.minX() + 3, chev.minY() + 2, 8, 6), Color::white(1));
                drawSymbol(g, "chevron.down", Rect(chev.minX() + 3, chev.maxY() - 8, 8, 6), Color::white(1));
            }
            break;
        }
        case Kind::button: {
            const bool prominent = n.shortcut == KeyboardShortcut::defaultAction;
            Color textColor = n.role == ButtonRole::destructive ? g.color(SystemColor::red) : label;
            if (n.buttonStyle == ButtonStyle::link) textColor = g.color(SystemColor::accent);
            // Set last, so the white on the accent bezel wins over the destructive red and the
            // link colour.
            if (prominent) textColor = Color::white(1);
            const ButtonTitle title = buttonTitle(n, f);
            // A wrapped title makes the bezel grow; for one line `title.height` is 0 and the
            // control height applies.
            const double bezelHeight = std::max(controlHeight(n), title.height);
            if (n.buttonStyle == ButtonStyle::bordered) drawBezel(g, Rect(r.minX(), r.midY() - bezelHeight / 2, r.width(), bezelHeight), prominent);
            if (n.labelHidden) {
                const double side = std::ceil(f.size * 1.3);
                drawSymbol(g, n.symbol, Rect(r.midX() - side / 2, r.midY() - side / 2, side, side),
                           n.ink ? resolveInk(*n.ink, g) : g.color(SystemColor::secondaryLabel));
                break;
            }
            Rect content = r.insetBy(n.buttonStyle == ButtonStyle::bordered ? 12 : 0, 0);
            if (!n.symbol.empty()) {
                const double side = std::ceil(f.size * 1.2);
                // The symbol takes the button's own ink (a warning sign in orange) and otherwise
                // the title's colour.
                drawSymbol(g, n.symbol, Rect(content.minX(), r.midY() - side / 2, side, side), n.ink ? resolveInk(*n.ink, g) : textColor);
                content = Rect(content.minX() + side + 4, content.minY(), std::max(0.0, content.width() - side - 4), content.height());
            }
            drawLabelText(g, n.title, f, textColor, content,
                          n.buttonStyle == ButtonStyle::bordered || title.wraps ? TextAlignment::center : TextAlignment::natural, !title.wraps);
            break;
        }
        default: break;
    }
}

void drawRowControl(GraphicsContext& g, const Node& n, const Rect& r, const Env& env) {
    const bool titled = !n.labelHidden && !n.title.empty() && n.kind != Kind::button && n.kind != Kind::menuButton &&
                        n.kind != Kind::textField;
    if (!titled) {
        const Size c = controlPartSize(n, r.width(), env);
        // Sliders and text fields stretch over the row; other controls keep their measured width,
        // cut to the row when that is narrower.
        const double w = (n.kind == Kind::slider || n.kind == Kind::textField) ? r.width() : std::min(c.width, r.width());
        drawControlPart(g, n, Rect(r.minX(), r.minY(), w, r.height()), env);
        return;
    }
    const Font f = controlFont(n, env);
    const Color label = g.color(SystemColor::label);
    if (n.kind == Kind::picker && n.picker && n.picker->style == PickerStyle::inlineList) {
        const Size t = ceilSize(measureText(AttributedString::plain(n.title, f), r.width()));
        g.drawText(AttributedString(n.title, TextAttributes{f, label}), Rect(r.minX(), r.minY(), r.width(), t.height));
        drawControlPart(g, n, Rect(r.minX(), r.minY() + t.height + 6, r.width(), r.height() - t.height - 6), env);
        return;
    }
    const double lw = labelColumn(n.title, r.width(), env);
    // The title may wrap here because the row's height was measured with it wrapped in the same
    // column.
    drawLabelText(g, n.title, f, label, Rect(r.minX(), r.minY(), lw, r.height()), TextAlignment::natural, false);
    const Size c = controlPartSize(n, std::max(0.0, r.width() - lw - 12), env);
    const double w = n.kind == Kind::slider ? std::max(0.0, r.width() - lw - 12) : c.width;
    if (n.kind == Kind::stepper) {
        // The stepper's label sits before its arrows.
        drawControlPart(g, n, Rect(r.maxX() - w, r.minY(), w, r.height()), env);
        return;
    }
    drawControlPart(g, n, Rect(r.maxX() - w, r.minY(), w, r.height()), env);
}

// Moves the box sideways only: it starts at the top of `r`, and alignments other than centre and
// trailing count as leading.
Rect placeIn(const Rect& r, Size s, Alignment horizontal) {
    double x = r.minX();
    if (horizontal == Alignment::center) x = r.midX() - s.width / 2;
    else if (horizontal == Alignment::trailing) x = r.maxX() - s.width;
    return Rect(x, r.minY(), s.width, s.height);
}


// `r` is the space inside the padding, and `env0` is still the parent's environment.
void drawContent(GraphicsContext& g, const Node& n, const Rect& r, const Env& env0) {
    const Env env = inherit(env0, n);
    switch (n.kind) {
        case Kind::window: {
            const Rect bar(r.minX(), r.minY(), r.width(), kTitleBar);
            g.fill(Path::rect(bar), g.color(SystemColor::windowBackground));
            g.fill(Path::rect(Rect(bar.minX(), bar.maxY() - 1, bar.width(), 1)), g.color(SystemColor::separator));
            const Color dots[3] = {Color::rgb(1, 0.37, 0.34), Color::rgb(1, 0.74, 0.18), Color::rgb(0.16, 0.78, 0.25)};
            for (int i = 0; i < 3; ++i) g.fill(Path::oval(Rect(bar.minX() + 9 + i * 20, bar.midY() - 6, 12, 12)), dots[i]);
            drawLabelText(g, n.title, Font::system(13, FontWeight::semibold), g.color(SystemColor::label), bar, TextAlignment::center);
            if (!n.children.empty()) draw(g, n.children[0], Rect(r.minX(), r.minY() + kTitleBar, r.width(), r.height() - kTitleBar), env);
            break;
        }
        case Kind::tabView: {
            if (!n.picker) break;
            const auto sel = n.picker->selectedIndex();
            // The tab bar: one item per tab, centred, the selected one highlighted.
            const Font f = Font::system(11);
            const auto items = tabItems(n, r);
            for (std::size_t i = 0; i < items.size(); ++i) {
                const Rect& item = items[i];
                recordItem(n, i, item);
                const bool on = sel && *sel == i;
                if (on) g.fill(Path::roundedRect(item, 6), g.color(SystemColor::label).withAlpha(0.08));
                // On a tab bar the focus ring goes around a single item, which need not be the
                // selected one.
                if (env.editing && env.editing->focused == &n && env.editing->focusedItem == i) {
                    g.stroke(Path::roundedRect(item.insetBy(-1, -1), 7), g.color(SystemColor::accent).withAlpha(0.5), StrokeStyle::ofWidth(3));
                }
                const Color c = on ? g.color(SystemColor::accent) : g.color(SystemColor::secondaryLabel);
                drawSymbol(g, n.picker->symbols[i], Rect(item.midX() - 7, item.minY() + 2, 14, 14), c);
                drawLabelText(g, n.picker->titles[i], f, c, Rect(item.minX(), item.minY() + 17, item.width(), 13), TextAlignment::center);
            }
            g.fill(Path::rect(Rect(r.minX(), r.minY() + kTabBar - 1, r.width(), 1)), g.color(SystemColor::separator));
            if (sel && *sel < n.children.size()) {
                draw(g, n.children[*sel], Rect(r.minX(), r.minY() + kTabBar, r.width(), r.height() - kTabBar), env);
            }
            break;
        }
        case Kind::form: {
            double y = r.minY() + 20;
            for (const Node* s : shown(n.children)) {
                const Size sz = measure(*s, r.width() - 40, env);
                draw(g, *s, Rect(r.minX() + 20, y, r.width() - 40, sz.height), env);
                y += sz.height + n.spacing;
            }
            break;
        }
        case Kind::section: {
            double y = r.minY();
            Env headerEnv = env;
            // The font travels in the environment, so a header node with a font of its own still
            // keeps that.
            headerEnv.font = Font::system(13, FontWeight::semibold);
            for (const Node* c : shown(n.header)) {
                const Size s = measure(*c, r.width(), headerEnv);
                draw(g, *c, Rect(r.minX() + 4, y, r.width() - 4, s.height), headerEnv);
                y += s.height + 6;
            }
            auto rows = shown(n.children);
            Env rowEnv = env;
            rowEnv.inSection = true;
            rowEnv.sharedLabel = sharedLabelColumn(rows, r.width() - 2 * kRowInsetX, rowEnv);
            double boxH = 0;
            std::vector<double> heights;
            for (const Node* row : rows) {
                // The heights are worked out before anything is drawn, because the box behind the
                // rows needs their sum. The formula is the one `measureContent` uses for a
                // section.
                heights.push_back(std::max(kControlHeight, measure(*row, r.width() - 2 * kRowInsetX, rowEnv).height) + 2 * kRowInsetY);
                boxH += heights.back();
            }
            if (rows.size() > 1) boxH += static_cast<double>(rows.size() - 1);
            if (!rows.empty()) {
                const Rect box(r.minX(), y, r.width(), boxH);
                g.fill(Path::roundedRect(box, 8), g.color(SystemColor::controlBackground));
                g.stroke(Path::roundedRect(box.insetBy(0.5, 0.5), 8), g.color(SystemColor::separator));
                double ry = y;
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    const Rect rowRect(r.minX() + kRowInsetX, ry + kRowInsetY, r.width() - 2 * kRowInsetX, heights[i] - 2 * kRowInsetY);
                    const Size want = measure(*rows[i], rowRect.width(), rowEnv);
                    // Content lower than the row is centred in it: 18 in the least height of 22
                    // leaves 2 above and below, besides the inset.
                    draw(g, *rows[i], Rect(rowRect.minX(), rowRect.midY() - want.height / 2, rowRect.width(), want.height), rowEnv);
                    ry += heights[i];
                    // The line takes up one point between two rows, none after the last, matching
                    // the rows.size() - 1 added to the box.
                    if (i + 1 < rows.size()) {
                        g.fill(Path::rect(Rect(r.minX() + kRowInsetX, ry, r.width() - 2 * kRowInsetX, 1)), g.color(SystemColor::separator));
                        ry += 1;
                    }
                }
                y += boxH;
            }
            for (const Node* c : shown(n.footer)) {
                y += 6;
                const Size s = measure(*c, r.width() - 2 * kRowInsetX, env);
                draw(g, *c, Rect(r.minX() + kRowInsetX, y, r.width() - 2 * kRowInsetX, s.height), env);
                y += s.height;
            }
            break;
        }
        case Kind::text: {
            const AttributedString s = shrunk(textOf(n, env, g.look()), r.width(), n.lineLimit, n.minimumScale);
            Rect box = r;
            // A frame wider than the text (one that fills or has a minimum width) places the
            // text by its alignment.
            const bool framed = (n.frame.maxWidth && std::isinf(*n.frame.maxWidth)) || n.frame.minWidth;
            if (framed && n.frame.alignment != Alignment::leading) {
                // Narrowing the box to the text's own width is what lets the frame's alignment
                // move it. With leading alignment the text keeps the full box and its paragraph
                // alignment decides.
                box = placeIn(r, Size{std::min(r.width(), textSize(s, r.width(), n.lineLimit).width), r.height()}, n.frame.alignment);
            }
            g.drawText(s, box);
            break;
        }
        case Kind::label: {
            const double icon = std::ceil(env.font.size * 1.2);
            // Lowers the symbol a little towards the middle of the first line, also when the text
            // wraps: a symbol of 16 in a tall rectangle moves down by (22.4 - 16) / 2 = 3.2, in
            // one just 16 high not at all.
            drawSymbol(g, n.symbol, Rect(r.minX(), r.minY() + std::max(0.0, (std::min(r.height(), icon * 1.4) - icon) / 2), icon, icon),
                       env.ink.resolve(g.look()));
            g.drawText(textOf(n, env, g.look()), Rect(r.minX() + icon + 6, r.minY(), std::max(0.0, r.width() - icon - 6), r.height()));
            break;
        }
        case Kind::labeledRow: {
            const double lw = env.sharedLabel > 0 ? env.sharedLabel : labelColumn(n.title, r.width(), env);
            drawLabelText(g, n.title, env.font, g.color(SystemColor::label), Rect(r.minX(), r.minY(), lw, r.height()), TextAlignment::natural,
                          false);
            if (!n.children.empty()) {
                const Node& c = n.children[0];
                const double avail = std::max(0.0, r.width() - lw - 12);
                const Size s = measure(c, avail, env);
                // A flexible child fills the space beside the label; another keeps its width and
                // is set against the right edge.
                const double w = isFlexible(c) ? avail : std::min(s.width, avail);
                draw(g, c, Rect(r.maxX() - w, r.midY() - s.height / 2, w, s.height), env);
            }
            break;
        }
        case Kind::toggle:
        case Kind::picker:
        case Kind::slider:
        case Kind::stepper:
        case Kind::textField:
        case Kind::colorWell:
        case Kind::menuButton:
        case Kind::button: drawRowControl(g, n, r, env); break;
        case Kind::image: {
            if (!n.image) break;
            const Size want = n.idealSize;
            const Rect box(r.midX() - want.width / 2, r.midY() - want.height / 2, want.width, want.height);
            std::optional<Color> tint;
            // Only template images are tinted with the inherited ink; others keep their colours.
            if (n.image->isTemplate()) tint = env.ink.resolve(g.look());
            g.drawImage(*n.image, box, ImageDrawing{1, tint, Interpolation::high});
            break;
        }
        case Kind::canvas:
            if (n.draw) {
                // The clip holds the node's own drawing code to its rectangle, and restoring
                // undoes that clip and other state it leaves behind.
                g.save();
                g.clipToRect(r);
                n.draw(g, r);
                g.restore();
            }
            break;
        case Kind::grid: {
            auto kids = shown(n.children);
            const double minW = std::max(1.0, n.gridMinimum);
            const int cols = std::max(1, static_cast<int>(std::floor((r.width() + n.spacing) / (minW + n.spacing))));
            const double colW = std::max(0.0, (r.width() - n.spacing * (cols - 1)) / cols);
            double y = r.minY();
            for (std::size_t start = 0; start < kids.size(); start += static_cast<std::size_t>(cols)) {
                const std::size_t end = std::min(kids.size(), start + static_cast<std::size_t>(cols));
                double rowH = 0;
                for (std::size_t i = start; i < end; ++i) rowH = std::max(rowH, measure(*kids[i], colW, env).height);
                for (std::size_t i = start; i < end; ++i) {
                    const double x = r.minX() + static_cast<double>(i - start) * (colW + n.spacing);
                    // Cells get the height of the tallest one in their row, so backgrounds in a
                    // row come out equally high.
                    draw(g, *kids[i], Rect(x, y, colW, rowH), env);
                }
                y += rowH + n.gridRowSpacing;
            }
            break;
        }
        case Kind::vstack: {
            double y = r.minY();
            for (const Node* c : shown(n.children)) {
                const Size s = measure(*c, r.width(), env);
                // A child wider than the stack is cut to the stack's width; the stack's alignment
                // places the narrower ones.
                const Rect slot = placeIn(Rect(r.minX(), y, r.width(), s.height), Size{std::min(s.width, r.width()), s.height}, n.alignment);
                draw(g, *c, slot, env);
                y += s.height + n.spacing;
            }
            break;
        }
        case Kind::hstack: {
            auto kids = shown(n.children);
            const auto widths = hstackWidths(n, r.width(), env);
            double x = r.minX();
            for (std::size_t i = 0; i < kids.size(); ++i) {
                if (kids[i]->kind != Kind::spacer) {
                    const Size s = measure(*kids[i], widths[i], env);
                    double y = r.midY() - s.height / 2;
                    if (n.alignment == Alignment::top) y = r.minY();
                    else if (n.alignment == Alignment::bottom) y = r.maxY() - s.height;
                    draw(g, *kids[i], Rect(x, y, widths[i], s.height), env);
                }
                // Spacers draw nothing, but their width still moves the next child along.
                x += widths[i] + n.spacing;
            }
            break;
        }
        case Kind::zstack: {
            if (n.sizedContent) {
                // Built for this drawing only: its nodes are not recorded as placed.
                const Node content = n.sizedContent(r.size);
                // `content` is destroyed at the end of this case, so recorded pointers to its
                // nodes would dangle. The recorder is put back for the siblings that follow.
                auto* recording = tRecorder.out;
                tRecorder.out = nullptr;
                draw(g, content, r, env);
                tRecorder.out = recording;
                break;
            }
            auto kids = shown(n.children);
            // Later nodes are drawn over earlier ones, so a higher `zIndex` comes out on top. The
            // stable sort keeps children with equal values in their given order.
            std::stable_sort(kids.begin(), kids.end(), [](const Node* a, const Node* b) { return a->zIndex < b->zIndex; });
            for (const Node* c : kids) {
                const Size s = measure(*c, r.width(), env);
                Rect slot(r.midX() - s.width / 2, r.midY() - s.height / 2, s.width, s.height);
                if (n.alignment == Alignment::leading || n.alignment == Alignment::top) slot = Rect(r.minX(), r.minY(), s.width, s.height);
                draw(g, *c, slot, env);
            }
            break;
        }
        case Kind::divider: g.fill(Path::rect(Rect(r.minX(), r.midY(), r.width(), 1)), g.color(SystemColor::separator)); break;
        case Kind::spacer: break;
    }
}

void drawBody(GraphicsContext& g, const Node& n, const Rect& rect, const Env& env);


void draw(GraphicsContext& g, const Node& n, const Rect& rect, const Env& env) {
    if (n.hidden) return;
    if (tRecorder.out) {
        // Added before the content is drawn, so parents come before their children and
        // `recordPart` finds the entry. The node's own offset is added by hand because the shift
        // takes it in only further down.
        tRecorder.out->push_back({&n, Rect(rect.minX() + tRecorder.shift.x + n.offset.x, rect.minY() + tRecorder.shift.y + n.offset.y,
                                           rect.width(), rect.height()),
                                  inherit(env, n).enabled, Rect{}, {}});
    }
    if (n.offset.x == 0 && n.offset.y == 0) {
        drawBody(g, n, rect, env);
        return;
    }
    g.save();
    g.translate(n.offset.x, n.offset.y);
    const Point before = tRecorder.shift;
    // The recorder's shift has to follow the translation of the context, or descendants would be
    // recorded where they are not drawn. It is put back afterwards for the siblings.
    tRecorder.shift = Point{before.x + n.offset.x, before.y + n.offset.y};
    drawBody(g, n, rect, env);
    tRecorder.shift = before;
    g.restore();
}

void drawBody(GraphicsContext& g, const Node& n, const Rect& rect, const Env& env) {
    const Env mine = inherit(env, n);
    const bool dim = !mine.enabled && env.enabled;  // dim once, where the disabling starts
    // A disabled node with an opacity of 0.8 is drawn at 0.36. Its children see an environment
    // that is already disabled and are not dimmed a second time.
    const double alpha = n.opacity * (dim ? 0.45 : 1);
    const bool layered = alpha < 1;
    // Fading the subtree as one layer keeps overlapping parts from showing through each other.
    if (layered) g.beginLayer(alpha);
    if (n.clipRadius) {
        g.save();
        g.clip(Path::roundedRect(rect, *n.clipRadius));
    }
    // Background and overlay get the full rectangle with the padding. The clip radius cuts the
    // background and the content but not the overlay, which is drawn after the clip is undone and
    // still fades with the layer.
    if (n.background) n.background(g, rect);
    const Rect inner(rect.minX() + n.padding.leading, rect.minY() + n.padding.top,
                     std::max(0.0, rect.width() - n.padding.leading - n.padding.trailing),
                     std::max(0.0, rect.height() - n.padding.top - n.padding.bottom));
    // Passes the parent's environment on, because `drawContent` applies the node's settings
    // itself.
    drawContent(g, n, inner, env);
    if (n.clipRadius) g.restore();
    if (n.overlay) n.overlay(g, rect);
    if (layered) g.endLayer();
}
}  // namespace

Size layoutSize(const Node& root, double width) { return measure(root, width, Env{}); }

void drawTree(GraphicsContext& g, const Node& root, const Rect& bounds, const FieldEditing& editing) {
    Env env;
    // Null when there is nothing to mark, so the drawing code has one pointer to test.
    env.editing = editing.field || editing.focused ? &editing : nullptr;
    draw(g, root, bounds, env);
}

// `placed` is the tab view's rectangle as `placements` records it, padding included; the padding
// is taken off as in `drawBody` so that the items match the drawn ones.
std::vector<Rect> tabBarItems(const Node& tabView, const Rect& placed) {
    const EdgeInsets& p = tabView.padding;
    const Rect inner(placed.minX() + p.leading, placed.minY() + p.top, std::max(0.0, placed.width() - p.leading - p.trailing),
                     std::max(0.0, placed.height() - p.top - p.bottom));
    return tabItems(tabView, inner);
}

FixedBands fixedBands(GraphicsContext& g, const Node& root, const Rect& bounds) {
    // What scrolls under a pinned row stops this far above it.
    constexpr double kPinnedMargin = 8;
    FixedBands bands;
    // Getting the placements draws the whole tree into `g`, so a call costs as much as a drawing.
    for (const auto& placed : placements(g, root, bounds)) {
        const Node& n = *placed.node;
        // Both bands are distances from the edges of `bounds`: a tab view at the very top without
        // padding gives 36, and a pinned row starting at 560 in bounds ending at 600 gives 40 + 8
        // = 48. With several such nodes the largest distance counts.
        if (n.kind == Kind::tabView) bands.top = std::max(bands.top, placed.rect.minY() + n.padding.top + kTabBar - bounds.minY());
        if (n.pinnedBottom) bands.bottom = std::max(bands.bottom, bounds.maxY() - placed.rect.minY() + kPinnedMargin);
    }
    bands.top = std::clamp(bands.top, 0.0, bounds.height());
    // The bottom band is limited to what the top one leaves, so the two together do not exceed the
    // height.
    bands.bottom = std::clamp(bands.bottom, 0.0, bounds.height() - bands.top);
    return bands;
}

std::string fittedText(const std::string& text, const Font& font, double width) {
    const auto widthOf = [&font](const std::string& t) { return measureText(AttributedString::plain(t, font)).width; };
    if (widthOf(text) <= width) return text;
    static const std::string kEllipsis = "…";
    // The longest start of the text, cut on a character boundary, that fits with the ellipsis.
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In UTF-8 the bytes after a character's first have the form 10xxxxxx; skipping them
        // leaves the offsets where a character starts.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
    }
    // The start of the search takes two things as given: the empty cut fits, and the whole text,
    // already ruled out above, does not. The interval halves until the two are neighbours. If not
    // even one character fits, the result is the ellipsis alone, however narrow the width.
    std::size_t fits = 0, over = cuts.size();  // indices into `cuts`: cuts[fits] fits, cuts[over] does not
    while (over - fits > 1) {
        const std::size_t mid = fits + (over - fits) / 2;
        if (widthOf(text.substr(0, cuts[mid]) + kEllipsis) <= width) fits = mid;
        else over = mid;
    }
    return text.substr(0, cuts.empty() ? 0 : cuts[fits]) + kEllipsis;
}

std::vector<PlacedNode> placements(GraphicsContext& g, const Node& root, const Rect& bounds) {
    std::vector<PlacedNode> out;
    // The former recorder is kept and restored, so that a call made while another recording runs
    // does not disturb it.
    const PlacementRecorder previous = tRecorder;
    tRecorder = PlacementRecorder{&out, Point{}};
    // Uses a default environment, so no focus or selection marks appear. The entries returned
    // point into `root` and are valid as long as that tree is neither changed nor destroyed.
    draw(g, root, bounds, Env{});
    tRecorder = previous;
    return out;
}

}  // namespace platform::forms
