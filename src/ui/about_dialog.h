#pragma once
// The About window: the logo and name, this copy's version, the maker, the
// web site and the PDF engine.
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/ui_context.h"

// The logo, the name and the line under it, centred.
void show_about_header(const std::optional<Texture>& logo);
// The grid of version, maker, web site and engine.
void show_about_details(const std::string& installation_text);
void show_copyright_line();
void show_about_dialog(const std::optional<Texture>& logo, const std::string& installation_text);

// Makes the logo's texture when it is missing; without a texture maker or
// when the image cannot be decoded it stays missing until the next try.
void load_about_logo(AppState& app, UiContext& ui);
// The window while it is open.
void show_about_window(AppState& app, UiContext& ui);
