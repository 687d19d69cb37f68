/*
 * Builds a fresh menu tree whose items work in two ways. The update check and Quit run closures,
 * while Close and the editing items name a responder action, so the object that answers it along
 * the responder chain does the work. Both menus are filled first and then moved into the top-level
 * items of the bar.
 */
#include "app/MainMenu.hpp"

#include <string>

#include "app/UpdateManager.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/input/Event.hpp"

namespace sliverine {

namespace {

// The product's name stands as it is in every language.
constexpr const char* kApplicationMenuTitle = "Sliverine";

platform::MenuItemRef editingItem(const char* title, const char* action, const char* key) {
    auto item = platform::MenuItem::make(platform::localized(title), {}, key);
    item->setResponderAction(action);
    return item;
}

platform::MenuItemRef topItem(const std::string& title, platform::MenuRef submenu) {
    auto item = platform::MenuItem::make(title);
    item->setSubmenu(std::move(submenu));
    return item;
}

}  // namespace

platform::MenuRef buildMainMenu(const std::shared_ptr<UpdateManager>& updates) {
    using platform::localized;
    using platform::MenuItem;

    auto app = platform::Menu::make(kApplicationMenuTitle);
    // The item's handler holds the updater weakly, so the menu does not keep it alive; with a null
    // or destroyed updater a click does nothing.
    std::weak_ptr<UpdateManager> weakUpdates = updates;
    auto check = MenuItem::make(localized("Check for Updates…"), [weakUpdates](MenuItem& item) {
        if (auto u = weakUpdates.lock()) u->checkForUpdates(item);
    });
    check->setTarget(std::weak_ptr<platform::MenuItemValidator>(updates));
    app->addItem(check);
    app->addItem(MenuItem::separator());
    // Closes the key window as its close button does (the window's delegate is asked first).
    app->addItem(editingItem("Close", "performClose:", "w"));
    app->addItem(MenuItem::make(localized("Quit Sliverine"), [](MenuItem&) { platform::Application::shared().terminate(); }, "q"));

    // One lookup serves both the menu and its top-level item, so their titles agree.
    const std::string editTitle = localized("Edit");
    auto edit = platform::Menu::make(editTitle);
    edit->addItem(editingItem("Undo", "undo:", "z"));
    auto redo = editingItem("Redo", "redo:", "z");
    // Undo and Redo share the "z" key; the added Shift is what tells them apart.
    redo->setKeyEquivalentModifierMask(platform::ModifierFlag::shift | platform::ModifierFlag::command);
    edit->addItem(redo);
    edit->addItem(MenuItem::separator());
    edit->addItem(editingItem("Cut", "cut:", "x"));
    edit->addItem(editingItem("Copy", "copy:", "c"));
    edit->addItem(editingItem("Paste", "paste:", "v"));
    edit->addItem(editingItem("Select All", "selectAll:", "a"));

    auto main = platform::Menu::make();
    main->addItem(topItem(kApplicationMenuTitle, std::move(app)));
    main->addItem(topItem(editTitle, std::move(edit)));
    return main;
}

}  // namespace sliverine
