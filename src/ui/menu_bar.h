#pragma once
// The menu bar: File, Edit, View, Document, Window and Help. Items only
// append actions to the bar's list; the dispatcher carries them out at the
// end of the frame.
#include <string>
#include <string_view>
#include <vector>

#include "app/bar_states.h"

// The main menu-bar row at the top of the window, with the six menus.
void menu_bar_row(const MenuBarState& state);
void show_menu_bar(const MenuBarState& state);

// One item; a disabled one is greyed and cannot be clicked.
void menu_item(std::vector<UiAction>& actions, std::string_view label, std::string_view shortcut, bool enabled,
               UiAction action);
// An always enabled item marked "✔ " when checked, else indented alike.
void menu_check_item(std::vector<UiAction>& actions, bool checked, std::string_view label,
                     std::string_view shortcut, UiAction action);

// The toolkit shows a label only up to "##" (what follows names the item): a
// word joiner, drawn as nothing, after a '#' that another one follows, or
// that ends the text (an identity "###" may be appended), keeps a file name
// or a title that holds them whole.
std::string shown_whole(std::string_view text);
