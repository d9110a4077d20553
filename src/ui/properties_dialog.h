#pragma once
// The document properties window.
#include <vector>

#include "app/app_state.h"
#include "ui/label_grid.h"

// The eight rows of the tab's document.
std::vector<GridRow> document_properties_rows(const DocumentTab& tab);
// Their grid.
void show_document_properties(const DocumentTab& tab);
// The window while it is asked for; it goes away when no tab is active.
void show_properties_window(AppState& app);
