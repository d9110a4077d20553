#pragma once
// The page's context menu, shown while the toolkit keeps it open, and its
// row of highlight colours.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text.h"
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

struct HighlightColour {
  Text name;
  std::array<std::uint8_t, 3> rgb;
};
extern const std::array<HighlightColour, 4> kHighlightColours;

// One row of the menu, in the order drawn.
struct PageMenuItem {
  enum class Kind { Item, Separator, HighlightRow };
  Kind kind = Kind::Item;
  std::string label;
  std::string shortcut;  // the chord that does the same, if any
  bool enabled = true;
  PageMenuOutcome outcome;  // what a click yields
};

// The rows the menu shows for its inputs.
std::vector<PageMenuItem> page_menu_items(const PageMenuInputs& inputs);

PageMenuOutcome show_page_context_menu(const PageMenuInputs& inputs);
// The label and four swatches; a swatch's click writes a highlight of its colour.
void show_highlight_colours(std::optional<PageAction>& result);
