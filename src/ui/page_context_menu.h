#pragma once
// The page's context menu, shown while the toolkit keeps it open.
#include <optional>
#include <string>

#include "ui/page_interaction.h"

struct PageMenuInputs {
  Tool tool = Tool::Hand;
  bool snapshot_copyable = false;  // the snapshot tool's area is on this page and not being copied
  std::optional<std::string> selected_text;
  DocId doc = 0;
  std::uint16_t page = 0;
  std::optional<ContextMark> mark;  // the mark under the pointer at the secondary click, on this page
};

struct PageMenuOutcome {
  std::optional<PageAction> action;
  bool copy_snapshot = false;
};

PageMenuOutcome show_page_context_menu(const PageMenuInputs& inputs);
