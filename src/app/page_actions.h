#pragma once
// What the user did on a page of the document view in one frame, as the
// view reports it, and carrying it out: the view draws, the app acts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "app/app_state.h"
#include "app/ui_context.h"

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
  struct CopySnapshot {};  // the snapshot area of the active tab, as an image
  std::variant<FieldChange, CopyPageText, CopySelectedText, AddMark, RemoveMark, AddNoteAt, OpenNote, CopySnapshot>
      kind;
};

// A page action whose tab has gone is dropped.
void carry_out_page_action(AppState& app, UiContext& ui, PageAction action);
