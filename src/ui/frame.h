#pragma once
// The main window's body, run once per frame on the user-interface thread.
#include <cstdint>
#include <optional>

#include "app/app_state.h"
#include "app/ui_context.h"
#include "platform/window_shell.h"

void update_frame(AppState& app, WindowFrame& frame);

// Steps of the frame that tests and panels use on their own.
void open_dropped_files(AppState& app, const std::vector<std::string>& paths);
void apply_zoom_gesture(AppState& app, float factor, bool document_ready);
// A tab bar's close button: asks first when the tab has unsaved changes.
void request_tab_close(AppState& app, std::optional<std::uint64_t> index);
// The menu bar, toolbar, update banner, tab bar, status bar and print
// progress, each appending its actions to pending_actions after it is drawn.
// True when the banner's spinner or the print progress wants another frame.
bool show_strips(AppState& app, UiContext& ui);
// "• name — Quillora", "name — Quillora" or "Quillora".
std::string window_title_for(const AppState& app);
// True when the file name's extension is "pdf" in any case.
bool has_pdf_extension(const std::string& path);

// The central area: engine failure, start page, spinner, open failure or the document.
void show_central_panel(AppState& app, WindowFrame& frame);
