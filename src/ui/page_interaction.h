#pragma once
// One page of the document view: its sheet, image and search hits, the
// once-per-page engine requests, the pointer cursor of the tool, notes and
// the note tool, and the page's context target and menu.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <imgui.h>

#include "app/app_state.h"
#include "platform/cursors.h"

// The outcome of one page in one frame; the central panel carries it out.
struct PageAction {
  struct FieldChange {
    FormFieldEdit edit;
    std::uint64_t annot_index = 0;
    std::uint16_t page = 0;
  };
  struct CopyPageText {
    DocId doc = 0;
    std::uint16_t page = 0;
  };
  struct CopySelectedText {
    std::string text;
  };
  struct AddMark {
    std::optional<std::array<std::uint8_t, 3>> colour;
    MarkKind kind = MarkKind::Highlight;
  };
  struct RemoveMark {
    std::uint64_t annot_index = 0;
    std::uint16_t page = 0;
  };
  struct AddNoteAt {
    float x = 0, y = 0;  // PDF points of the page, y upward
    std::uint16_t page = 0;
  };
  struct OpenNote {
    std::uint64_t annot_index = 0;
    std::uint16_t page = 0;
  };
  std::variant<FieldChange, CopyPageText, CopySelectedText, AddMark, RemoveMark, AddNoteAt, OpenNote> kind;
};

// A drawn page's mapping between the screen and PDF points of the displayed
// page, the space the engine reports boxes in. It ignores the view's
// rotation: whatever uses it runs only while the view is not rotated.
struct PageGeometry {
  ImVec2 min, max;  // the page rectangle on the screen
  PageSize size;    // the displayed page, in PDF points, before the view's rotation

  // Screen point to PDF point (y upward).
  ImVec2 to_pdf(ImVec2 screen) const;
  // PDF rectangle to its screen rectangle (min, max).
  std::pair<ImVec2, ImVec2> to_screen(const Rect& rect) const;
};

// Both ends included.
bool rect_contains(const Rect& rect, ImVec2 pdf_point);

// What the view hands each page besides the tab.
struct PageFrame {
  EngineClient& engine;
  Tool tool = Tool::Hand;
  float pixels_per_point = 1.0f;
  std::optional<PointerShape>& cursor;  // the frame's pointer shape; the last setting wins
};

std::optional<PageAction> show_page(DocumentTab& tab, PageFrame& frame, std::uint16_t page, ImVec2 min, ImVec2 max);

// The tooltip of a note: author and a line break when there is one, then the
// contents, or "…" without contents.
std::string note_tooltip(const MarkRecord& note);
