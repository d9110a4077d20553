/*
 * Shows the active document's properties as a grid of labels and values, rebuilt in each frame the
 * window is open.
 */
#include "ui/properties_dialog.h"

#include <imgui.h>

#include "app/document_properties.h"
#include "platform/glyph_set.h"
#include "ui/dialog_window.h"

namespace {

constexpr Text kTitle{"Document properties###document_properties", "Properti dokumen###document_properties"};

}  // namespace

std::vector<GridRow> document_properties_rows(const DocumentTab& tab) {
  std::vector<GridRow> rows;
  for (PropertyRow& row : document_properties(tab)) {
    // Must come before the move below, which takes the text out of the row.
    request_glyphs(row.value);
    rows.push_back(GridRow{row.label.str(), std::move(row.value)});
  }
  return rows;
}

void show_document_properties(const DocumentTab& tab) { show_label_grid(document_properties_rows(tab), 16, 6); }

void show_properties_window(AppState& app) {
  if (!app.properties_open) return;
  const DocumentTab* tab = app.active();
  if (tab == nullptr) {
    app.properties_open = false;
    return;
  }
  bool open = true;
  if (begin_dialog_window(kTitle.str(), &open, false)) show_document_properties(*tab);
  ImGui::End();
  // ImGui clears the local flag when the close button is clicked; the app's flag follows after
  // End.
  if (!open) app.properties_open = false;
}
