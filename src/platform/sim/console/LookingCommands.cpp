// Lines for looking at the desktop, letting time pass, help and quitting.

#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/FormView.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/services/RuntimeDirectory.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/ScreenImages.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/ConsoleArguments.hpp"
#include "platform/sim/console/ConsoleCommands.hpp"
#include "platform/sim/console/DesktopPlaces.hpp"

namespace platform::sim::console {

namespace {
std::string number(double v) { return Numbers::trimmedNumber(v); }
// Gives the position, a blank, then the width and height joined by an "x". The windows and
// displays lines share this form.
std::string frameText(const Rect& r) {
    return number(r.origin.x) + "," + number(r.origin.y) + " " + number(r.size.width) + "x" + number(r.size.height);
}

Outcome displays(Console& c, const Arguments& args) {
    if (auto e = countError(args, 0, 0)) return Outcome::bad(*e);
    for (const auto& d : c.world().desktop().displays()) {
        std::string spaces;
        // Spaces are numbered by their place in the list, from 1, and not by their id. With three
        // Spaces and the second one shown, the text is "1 2* 3".
        for (std::size_t i = 0; i < d.spaces.size(); ++i)
            spaces += (i ? " " : "") + std::to_string(i + 1) + (d.spaces[i].id == d.currentSpace ? "*" : "");
        c.print("display " + std::to_string(d.id) + " \"" + d.name + "\" " + frameText(d.frame) + ", Spaces " + spaces);
    }
    return Outcome::done();
}

// The form views of a view tree, outermost first.
void formViews(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<FormView>>& out) {
    // A hidden view ends the walk at once, so forms inside it are left out even if they are not
    // hidden themselves. A form is added before its subviews are visited, and the walk goes on
    // below it, because a form may hold views with further forms.
    if (!view || view->isHidden()) return;
    if (auto form = std::dynamic_pointer_cast<FormView>(view)) out.push_back(form);
    for (const auto& sub : view->subviews()) formViews(sub, out);
}

// A text on one line: a run of line breaks becomes one blank.
std::string oneLine(const std::string& text) {
    // The flag remembers that the current run of breaks has already given its blank.
    // "Save\r\n\nfile" therefore becomes "Save file", with one blank for the three characters.
    // Blanks that stand in the text itself are kept as they are.
    std::string out;
    bool lineBreak = false;
    for (const char ch : text) {
        if (ch == '\n' || ch == '\r') {
            if (!lineBreak) out += ' ';
            lineBreak = true;
            continue;
        }
        lineBreak = false;
        out += ch;
    }
    return out;
}

// The alerts shown in a window's forms, as a sheet of the window: "alert "TITLE"" with where it
// is drawn on screen.
std::vector<std::pair<std::string, Rect>> formAlerts(const Window& window) {
    std::vector<std::pair<std::string, Rect>> out;
    std::vector<std::shared_ptr<FormView>> forms;
    formViews(window.contentView(), forms);
    for (const auto& view : forms) {
        // A form adds a row only if it has a host, the host shows an alert and that alert has a
        // frame. The frame is looked up only once an alert is known to exist, and it is then
        // converted in two steps, to the view and from there to the screen.
        const auto alert = view->host() ? view->host()->alert() : std::nullopt;
        const auto frame = alert ? view->host()->alertFrame(view->contentBounds()) : std::nullopt;
        if (frame) out.emplace_back("alert \"" + oneLine(alert->title) + "\"", view->rectOnScreen(view->rectInView(*frame)));
    }
    return out;
}

// Works in two passes: first the other applications with their windows, then the program's own
// windows. The second pass is left out when an application is named, and only a name that matches
// nothing makes the line fail.
Outcome windows(Console& c, const Arguments& args) {
    if (auto e = countError(args, 0, 1)) return Outcome::bad(*e);
    auto& desktop = c.world().desktop();
    const auto front = desktop.frontmost();
    const auto displays = desktop.displays();
    bool any = false;
    for (const auto& app : desktop.applications()) {
        // The program itself is skipped here because its windows come in the second pass.
        if (app.terminated || app.pid == desktop.ownProcess() || app.pid == desktop.systemProcess()) continue;
        // The desktop's own application has no window: it is listed only while it is in front.
        if (app.pid == desktop.desktopProcess() && front != app.pid) continue;
        const auto name = app.name.value_or("");
        // The name is compared without regard to case, the bundle identifier exactly. An
        // application without a name has the empty text here, so it can still be chosen by its
        // identifier.
        if (!args.words.empty() && !equalsIgnoringCase(name, args.words[0]) && app.bundleIdentifier != args.words[0]) continue;
        // Set for the application and not for its windows, so naming a running application that
        // has no window prints its heading and does not count as an error.
        any = true;
        std::string flags;
        if (front == app.pid) flags += ", frontmost";
        if (app.hidden) flags += ", hidden";
        if (app.behaviour.hangs) flags += ", not answering";
        c.print("\"" + name + "\" (process " + std::to_string(app.pid) + flags + ")");
        for (const auto& w : desktop.windows(app.pid)) {
            // The frontmost application's focused window is the key window; every other
            // application's is only its main window.
            std::string state;
            if (app.focusedWindow == w.number) state += front == app.pid ? ", focused" : ", main";
            if (w.minimized) state += ", minimized";
            if (w.fullScreen) state += ", full-screen";
            // A minimized window has already been marked as such, so it is not called off-screen
            // as well.
            if (!w.onScreen && !w.minimized) state += ", off-screen";
            c.print("  " + std::to_string(w.number) + " \"" + w.title.value_or("") + "\" " + frameText(w.frame) + " on " +
                    windowPlaceText(displays, w) + state);
        }
    }
    if (!any && !args.words.empty()) return Outcome::bad("no running application is called \"" + args.words[0] + "\"");
    // The program's own titled windows on screen (its settings and tutorial windows, its alerts
    // and the About panel), so that a person can find their buttons.
    if (args.words.empty()) {
        bool header = false;
        for (const auto& row : desktop.windowList({true, true, std::nullopt})) {
            if (row.pid != desktop.ownProcess()) continue;
            // A window with a title bar, or a titled row the program's interface does not know.
            const auto window = Window::withNumber(row.number);
            // The two cases are tested differently: a window the interface knows must have a title
            // bar, even if its title is empty, while an unknown row must have a title that is not
            // empty.
            if (window ? !window->isTitled() : !row.title || row.title->empty()) continue;
            std::string name = "\"" + row.title.value_or("") + "\"";
            for (const auto& alert : Alert::shownAlerts()) {
                // The alert's message replaces the row's title, since that is the text a person
                // sees and can tell the alert by.
                if (alert->window() == window) name = "alert \"" + alert->messageText + "\"";
            }
            if (window && window == Application::shared().aboutPanel()) name = "About panel";
            // An open panel says whose sheet it is and what is chosen in it.
            std::string chosen;
            for (const auto& panel : OpenPanel::shownPanels()) {
                // The row's window is tested for null first, because a panel without a window
                // would otherwise compare equal to a row the interface does not know.
                if (!window || panel->window() != window) continue;
                name = "open panel " + name;
                if (const auto parent = panel->sheetParent()) name += " (sheet of window " + std::to_string(parent->windowNumber()) + ")";
                // The first chosen row brings the word "chosen" with it and later ones only a
                // comma. Two rows a and b give: , chosen "a", "b". The text starts with a comma
                // because it follows the frame on the printed line.
                for (const std::size_t i : panel->selectedRows()) chosen += (chosen.empty() ? ", chosen " : ", ") + ("\"" + panel->items()[i].name + "\"");
                if (chosen.empty()) chosen = ", nothing chosen";
            }
            // Printed late, at the first row that passed the tests above, so the heading does not
            // appear when there is nothing to list under it.
            if (!header) c.print("the program's own windows:");
            header = true;
            c.print("  " + std::to_string(row.number) + " " + name + " " + frameText(row.bounds) + chosen +
                    (window && window->isKeyWindow() ? ", key" : ""));
            // An alert a form raises shows as a sheet of its window, which it holds until answered.
            if (window) {
                for (const auto& [alert, frame] : formAlerts(*window)) c.print("    " + alert + " over it " + frameText(frame));
            }
        }
    }
    return Outcome::done();
}

Outcome screens(Console& c, const Arguments& args) {
    if (auto e = countError(args, 0, 1)) return Outcome::bad(*e);
    // The folder is picked in order: the argument, the console's own screen folder, and, if that
    // is empty too, a private runtime folder.
    std::filesystem::path folder = args.words.empty() ? c.screenFolder() : std::filesystem::path(args.words[0]);
    if (folder.empty() && args.words.empty()) {
        // A folder of this user's own, never one that someone else made first or a link to one.
        std::string problem;
        const auto own = privateRuntimeFolder("screens", &problem);
        if (!own) return Outcome::bad("no private folder for the screen images: " + problem);
        folder = *own;
    }
    // Reached with an empty folder when the argument itself is empty, as the private folder stands
    // in only for an argument that is absent.
    if (folder.empty()) return Outcome::bad("no folder is named");
    std::string error;
    if (!ScreenImages::renderAll(c.world(), folder, &error))
        return Outcome::bad("the screen images cannot be written to " + folder.string() + ": " + error);
    // The paths are put together here from the display ids, so display 2 is announced as
    // "display-2.png" in the folder. This name has to match the one the images are written under.
    // Nothing is printed when the writing failed.
    for (const auto& d : c.world().desktop().displays())
        c.print((folder / ("display-" + std::to_string(d.id) + ".png")).string());
    return Outcome::done();
}

// The point a click takes to reach the middle of a rectangle of the screen.
std::string clickText(const Rect& r) { return "click " + number(std::round(r.center().x)) + " " + number(std::round(r.center().y)); }

/// The rows of an open menu that show, each with the click that reaches it; an open submenu's
/// rows follow its item, indented. A menu that scrolls lists its arrows before and after them.
void printMenuRows(Console& c, const Menu& menu, const std::vector<std::shared_ptr<Menu>>& submenus, std::size_t depth) {
    // The top menu is indented by 2 blanks, its open submenu by 6 and the next one by 10.
    const std::string indent(2 + 4 * depth, ' ');
    if (const auto up = menu.scrollArrow(true)) c.print(indent + "▲ more above (scrolls while the pointer rests on it): " + clickText(*up));
    for (const auto& [item, row] : menu.itemRows()) {
        if (item->isSeparatorItem()) {
            c.print(indent + "-");
            continue;
        }
        std::string title = item->displayedTitle();
        // Only the first tab is replaced, by two blanks, so that the column after it does not
        // depend on the tab stops of the terminal.
        if (const auto tab = title.find('\t'); tab != std::string::npos) title.replace(tab, 1, "  ");
        std::string line = indent + (item->state() == MenuItem::State::on ? "✓ " : "  ") + title;
        if (item->submenu()) line += " ▸";
        // A disabled item gets no click at all, so a reader of the list is not led to a place
        // where nothing would happen.
        line += item->isEnabled() ? ": " + clickText(row) : " (disabled)";
        c.print(line);
        // submenus holds the open submenus by level, and the entry at depth is the one opened from
        // this menu. Only the item that owns it is followed, and the size test ends the recursion
        // at the deepest open submenu.
        if (depth < submenus.size() && item->submenu() == submenus[depth]) printMenuRows(c, *submenus[depth], submenus, depth + 1);
    }
    if (const auto down = menu.scrollArrow(false)) c.print(indent + "▼ more below (scrolls while the pointer rests on it): " + clickText(*down));
}

Outcome menu(Console& c, const Arguments& args) {
    if (auto e = countError(args, 0, 0)) return Outcome::bad(*e);
    // With a menu open, only its rows are listed. Otherwise the line tells how to open one: the
    // titles in the menu bar first, then the visible status items.
    const auto open = Menu::openMenu();
    if (!open) {
        bool any = false;
        if (const auto displays = c.world().desktop().displays(); !displays.empty()) {
            // Only the first display is used. The titles are laid out in a strip along its top
            // edge, as wide as the display and as high as its menu bar; without any display this
            // part is skipped.
            const Rect screen = displays.front().frame;
            for (const auto& [item, frame] : Menu::mainMenuTitles(Rect(screen.minX(), screen.minY(), screen.width(), displays.front().menuBarHeight))) {
                c.print("menu-bar menu \"" + item->displayedTitle() + "\": " + clickText(frame));
                any = true;
            }
        }
        for (const auto& item : StatusBar::system().items()) {
            if (!item->isVisible()) continue;
            // The tool tip serves as the item's name in the list.
            c.print("menu-bar item \"" + item->button()->toolTip() + "\": " + clickText(item->frameOnScreen()));
            any = true;
        }
        if (!any) c.print("no menu is open");
        return Outcome::done();
    }
    printMenuRows(c, *open, Menu::openSubmenus(), 0);
    return Outcome::done();
}

std::string controlKind(const forms::Control& control) {
    using forms::Kind;
    switch (control.kind()) {
        case Kind::button: return "button";
        case Kind::toggle: return "toggle";
        case Kind::picker:
            // The inner switch names each style without a default, and the return after it covers
            // a value outside those styles. Kinds that the outer switch does not name are listed
            // simply as "control".
            switch (control.pickerStyle()) {
                case forms::PickerStyle::segmented: return "segmented picker";
                case forms::PickerStyle::inlineList: return "list picker";
                case forms::PickerStyle::menu: return "pop-up picker";
            }
            return "picker";
        case Kind::slider: return "slider";
        case Kind::stepper: return "stepper";
        case Kind::textField: return "text field";
        case Kind::colorWell: return "color well";
        case Kind::menuButton: return "menu button";
        case Kind::tabView: return "tabs";
        default: return "control";
    }
}

// What lies over a point of a window instead of it: the text that takes the place of a click
// there, empty when a click there reaches the window.
using CoverText = std::function<std::string(Point)>;

// Where a control takes clicks, as console lines would reach it; a place under another window
// says what covers it instead.
std::string controlClicks(const FormView& view, const forms::Control& control, const std::vector<forms::ControlTarget>& targets,
                          const CoverText& cover) {
    std::string out;
    for (const auto& t : targets) {
        // The targets come in the view's coordinates, while a click line takes screen coordinates,
        // so each one is converted before it is tested or printed.
        const Rect r = view.rectOnScreen(t.rect);
        if (!out.empty()) out += ", ";
        // The middle is tested because that is where the printed click would land. A target whose
        // edge is covered but whose middle is free still gets its click. The part is named as in
        // the open case, so that one covered option of a picker can be told from its neighbours.
        if (const std::string covered = cover(r.center()); !covered.empty()) {
            if (control.kind() == forms::Kind::slider) out += "knob ";
            else if (control.kind() == forms::Kind::stepper) out += t.name == "+" ? "up " : "down ";
            else if (!t.name.empty()) out += "\"" + t.name + "\" ";
            out += covered;
            continue;
        }
        if (control.kind() == forms::Kind::slider) {
            // The knob, and the track it moves along: a click on the track moves it there.
            const Rect track = view.rectOnScreen(*view.frameInView(control));
            out += "knob " + clickText(r) + ", track " + number(std::round(track.minX() + 9)) + " to " +
                   number(std::round(track.maxX() - 9)) + " at " + number(std::round(r.center().y));
            continue;
        }
        if (control.kind() == forms::Kind::stepper) out += t.name == "+" ? "up " : "down ";
        else if (!t.name.empty()) out += "\"" + t.name + "\" ";
        out += clickText(r);
    }
    return out;
}

// Gathers the lines of a window before printing its heading, because only then is it known whether
// the window has anything to list. Front to back, each window of the program is asked for its
// visible forms, and each form for its alert and its front controls.
Outcome controls(Console& c, const Arguments& args) {
    if (auto e = countError(args, 0, 0)) return Outcome::bad(*e);
    auto& desktop = c.world().desktop();
    bool any = false;
    // Front to back, as they are on screen.
    const auto rows = desktop.windowList({true, true, std::nullopt});
    for (const auto& row : rows) {
        if (row.pid != desktop.ownProcess()) continue;
        // A click reaches the window only where no window in front of it takes the pointer.
        const CoverText cover = [&c, &rows, number = row.number](Point p) -> std::string {
            // Asks the input side which window takes the pointer at this point, instead of
            // comparing frames. No window, or the window being listed, gives an empty text, which
            // controlClicks reads as a free place.
            const std::uint32_t taker = c.world().input().windowAt(p);
            if (taker == 0 || taker == number) return {};
            std::string text = "covered by window " + std::to_string(taker);
            // The list is searched only to add a title and an owner to the number. If the covering
            // window is not in it, the number alone is given.
            for (const auto& other : rows) {
                if (other.number != taker) continue;
                if (other.title && !other.title->empty()) text += " \"" + *other.title + "\"";
                if (other.ownerName) text += " of " + *other.ownerName;
            }
            return text;
        };
        const auto window = Window::withNumber(row.number);
        if (!window || !window->isVisible()) continue;
        std::vector<std::shared_ptr<FormView>> forms;
        formViews(window->contentView(), forms);
        std::vector<std::string> lines;
        for (const auto& view : forms) {
            // A form without a host has neither an alert nor controls to ask for, and the calls
            // below go through the host.
            if (!view->host()) continue;
            // While an alert shows, its buttons are the controls that take clicks.
            if (const auto alert = view->host()->alert()) {
                std::string line = "  alert \"" + oneLine(alert->title) + "\"";
                if (!alert->message.empty()) line += ": " + oneLine(alert->message);
                lines.push_back(std::move(line));
            }
            for (const auto& control : view->host()->frontControls()) {
                // Controls without a frame are dropped here, which controlClicks relies on when it
                // works out a slider's track.
                if (!view->frameInView(control)) continue;
                const auto targets = view->targetsInView(control);
                if (targets.empty()) continue;
                std::string line = "  " + controlKind(control) + " \"" + control.accessibilityLabel() + "\"";
                const std::string value = control.valueText();
                if (!value.empty()) line += " = " + value;
                // The value is shown for a disabled control too; only its clicks are left out.
                line += control.isEnabled() ? ": " + controlClicks(*view, control, targets, cover) : " (disabled)";
                lines.push_back(std::move(line));
            }
        }
        // Such a window gets no heading and does not count, so if no window has lines, the closing
        // message is printed instead.
        if (lines.empty()) continue;
        any = true;
        // A window under an open panel's sheet takes no click until the sheet has gone.
        std::optional<std::uint32_t> sheet;
        for (const auto& panel : OpenPanel::shownPanels())
            if (panel->window() && panel->sheetParent() == window) sheet = panel->window()->windowNumber();
        // The lines gathered for the window are thrown away, and its heading names the sheet's
        // window number instead, so that a reader knows where to look next.
        if (sheet) {
            c.print("window " + std::to_string(row.number) + " \"" + row.title.value_or("") + "\": no clicks while its sheet, window " +
                    std::to_string(*sheet) + ", is open");
            continue;
        }
        c.print("window " + std::to_string(row.number) + " \"" + row.title.value_or("") + "\":");
        for (const auto& l : lines) c.print(l);
    }
    if (!any) c.print("no controls of the program are on screen");
    return Outcome::done();
}

Outcome wait(Console&, const Arguments& args) {
    if (auto e = countError(args, 1, 1)) return Outcome::bad(*e);
    Numbers n(args);
    // Accepts 0 to 3600 seconds. The value is used only after the error has been checked, so a
    // word that is not a number or is out of range does not become a wait.
    const double seconds = n.within(0, "seconds", 0, 3600);
    if (n.error()) return Outcome::bad(*n.error());
    // Nothing sleeps here: the seconds are handed back in the outcome.
    return Outcome::done(seconds);
}

// With an argument it prints one line's full entry, otherwise a table of all lines. The argument
// is looked up through the console, and an unknown one is an error.
Outcome help(Console& c, const Arguments& args) {
    if (auto e = countError(args, 0, 1)) return Outcome::bad(*e);
    if (!args.words.empty()) {
        const auto* form = c.find(args.words[0]);
        if (!form) return Outcome::bad("\"" + args.words[0] + "\" is not a line");
        c.print(form->usage + (form->shortForm.empty() ? "" : "   (short: " + form->shortForm + ")"));
        c.print("  " + form->summary);
        c.print("  e.g. " + form->example);
        return Outcome::done();
    }
    for (const auto& form : c.commands()) {
        std::string head = form.usage;
        if (!form.shortForm.empty()) head += "  (" + form.shortForm + ")";
        // Shorter heads are filled with blanks to 58 characters so that the examples stand in one
        // column: "wait SECONDS" has 12 and gets 46 blanks. A longer head is left whole, and its
        // example simply starts further right.
        if (head.size() < 58) head.resize(58, ' ');
        c.print(head + "  e.g. " + form.example);
    }
    c.print("WINDOW is a window number or an application's name; quote names with spaces: \"Web Browser\".");
    return Outcome::done();
}
}  // namespace

std::vector<CommandForm> lookingCommands() {
    // Each entry gives the name, the short form (empty for none), the usage, an example, the
    // summary and the function that runs it. The help line prints these texts as they stand, so
    // the arguments shown in the usage have to agree with the limits the function passes to
    // countError.
    return {
        {"displays", "", "displays", "displays", "lists the displays and their Spaces (* the one shown)", displays},
        {"windows", "w", "windows [APPLICATION]", "windows Notes",
         "lists each application's windows: the frame the application reports, the display and Space, and whether it "
         "is focused (the key window) or its application's main window, parked beside its display, minimized or off-screen; "
         "without an application also the program's own windows on screen (title and frame; an open panel with what is "
         "chosen in it) and the alerts shown over them",
         windows},
        {"screens", "", "screens [FOLDER]", "screens", "writes the screen images now and prints their paths", screens},
        {"menu", "", "menu", "menu",
         "lists the open menu's items with the click that chooses each (an open submenu's items follow its item, "
         "indented; \"(disabled)\" marks an item that takes no click; a menu taller than its display lists only the items "
         "that show, and its arrows, which scroll it); with no menu open, the program's menus and items "
         "in the menu bar with the click that opens each",
         menu},
        {"controls", "", "controls", "controls",
         "lists the controls of the program's windows on screen (kind, title, value) with the click that reaches each: "
         "every option of a picker, a stepper's up and down, a slider's knob and track; disabled ones say so, a "
         "place under another window names that window instead of a click, and a window under a sheet says so instead; "
         "while an alert shows over a window, its title, its message and its buttons",
         controls},
        {"wait", "", "wait SECONDS", "wait 0.5", "lets time pass before the next line", wait},
        {"help", "?", "help [LINE]", "help swipe", "lists the lines, or tells about one", help},
        {"quit", "", "quit", "quit", "ends the program the way a person quitting it would",
         [](Console& c, const Arguments& a) {
             // An extra word is refused before anything happens, so "quit now" leaves the program
             // running.
             if (auto e = countError(a, 0, 0)) return Outcome::bad(*e);
             c.quit();
             return Outcome::done();
         }},
    };
}

}  // namespace platform::sim::console
