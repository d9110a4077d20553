// The page context menu's rows for each tool, selection and mark, and the
// menu in headless frames: a right click opens it, a click on a row or a
// swatch gives that row's action.
#include <algorithm>

#include "ui/page_context_menu.h"
#include "view_fixture.h"

namespace {

// The rows as text: labels, "-" for a separator, "[Highlight]" for the
// colour row, "(off)" after a disabled item.
std::vector<std::string> rows(const PageMenuInputs& inputs) {
  std::vector<std::string> out;
  for (const PageMenuItem& item : page_menu_items(inputs)) {
    switch (item.kind) {
      case PageMenuItem::Kind::Separator: out.push_back("-"); break;
      case PageMenuItem::Kind::HighlightRow: out.push_back("[" + item.label + "]"); break;
      case PageMenuItem::Kind::Item: out.push_back(item.label + (item.enabled ? "" : " (off)")); break;
    }
  }
  return out;
}

PageMenuInputs inputs(Tool tool, std::optional<std::string> text = std::nullopt,
                      std::optional<MarkKind> mark = std::nullopt) {
  PageMenuInputs in;
  in.tool = tool;
  in.selected_text = std::move(text);
  in.doc = 9;
  in.page = 3;
  if (mark) in.mark = ContextMark{4, 3, static_cast<std::uint8_t>(*mark)};
  return in;
}

using Rows = std::vector<std::string>;

}  // namespace

TEST(PageMenu, RowsFollowTheToolTheSelectionAndTheMark) {
  set_language(Language::English);
  EXPECT_EQ(rows(inputs(Tool::Hand)), (Rows{"Copy (off)", "Copy this page's text"}));
  EXPECT_EQ(rows(inputs(Tool::Snapshot)),
            (Rows{"Copy page selection (off)", "-", "Copy (off)", "Copy this page's text"}));
  PageMenuInputs copyable = inputs(Tool::Snapshot);
  copyable.snapshot_copyable = true;
  EXPECT_EQ(rows(copyable)[0], "Copy page selection");
  EXPECT_EQ(rows(inputs(Tool::SelectText, "word")),
            (Rows{"Copy", "Copy this page's text", "-", "[Highlight]", "Underline", "Strikethrough"}));
  EXPECT_EQ(rows(inputs(Tool::Hand, std::nullopt, MarkKind::Note)),
            (Rows{"Copy (off)", "Copy this page's text", "-", "Open note", "Delete note"}));
  EXPECT_EQ(rows(inputs(Tool::Hand, std::nullopt, MarkKind::Highlight)),
            (Rows{"Copy (off)", "Copy this page's text", "-", "Remove highlight"}));
  EXPECT_EQ(rows(inputs(Tool::Hand, std::nullopt, MarkKind::Underline)).back(), "Remove underline");
  EXPECT_EQ(rows(inputs(Tool::Hand, std::nullopt, MarkKind::Strikeout)).back(), "Remove strikethrough");

  set_language(Language::Indonesian);
  EXPECT_EQ(rows(inputs(Tool::SelectText, "kata")),
            (Rows{"Salin", "Salin teks halaman ini", "-", "[Stabilo]", "Garis bawah", "Coret"}));
  std::vector<std::string> names;
  for (const HighlightColour& colour : kHighlightColours) names.push_back(colour.name.str());
  EXPECT_EQ(names, (Rows{"Kuning", "Hijau", "Biru", "Merah muda"}));
  set_language(Language::English);
}

TEST(PageMenu, EachRowYieldsItsAction) {
  const std::vector<PageMenuItem> items = page_menu_items(inputs(Tool::Snapshot, "the text", MarkKind::Note));
  auto find = [&](const std::string& label) -> const PageMenuOutcome& {
    for (const PageMenuItem& item : items)
      if (item.label == label) return item.outcome;
    ADD_FAILURE() << label;
    return items.front().outcome;
  };
  EXPECT_TRUE(find("Copy page selection").copy_snapshot);
  EXPECT_EQ(std::get<PageAction::CopySelectedText>(find("Copy").action->kind).text, "the text");
  const auto& page_text = std::get<PageAction::CopyPageText>(find("Copy this page's text").action->kind);
  EXPECT_EQ(page_text.doc, 9u);
  EXPECT_EQ(page_text.page, 3);
  const auto& underline = std::get<PageAction::AddMark>(find("Underline").action->kind);
  EXPECT_FALSE(underline.colour);
  EXPECT_EQ(underline.kind, MarkKind::Underline);
  EXPECT_EQ(std::get<PageAction::AddMark>(find("Strikethrough").action->kind).kind, MarkKind::Strikeout);
  EXPECT_EQ(std::get<PageAction::OpenNote>(find("Open note").action->kind).annot_index, 4u);
  const auto& remove = std::get<PageAction::RemoveMark>(find("Delete note").action->kind);
  EXPECT_EQ(remove.annot_index, 4u);
  EXPECT_EQ(remove.page, 3);
}

// One screen point per PDF point; the page's top-left corner at (100, 14).
class PageMenuViewTest : public ViewFixture {
 protected:
  PageMenuViewTest() {
    one_point_per_pdf_point(3, PageLayout::Single);
  }
  std::optional<PageAction> click(ImVec2 where, int button, Tool tool) {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f;  // a new click, not a double one
    io.MousePos = where;
    frame(tool);
    io.DeltaTime = 1.0f / 60;
    io.MouseDown[button] = true;
    std::optional<PageAction> action = frame(tool);
    io.MouseDown[button] = false;
    std::optional<PageAction> released = frame(tool);
    return released ? released : action;
  }
  ImGuiWindow* menu() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
  }
  // A point on each item the pointer can hover in the open menu, top to
  // bottom and left to right, found by moving the pointer over it.
  std::vector<ImVec2> menu_items(Tool tool) {
    ImGuiWindow* window = menu();
    std::vector<ImVec2> points;
    std::vector<ImGuiID> seen;
    const ImVec2 pos = window->Pos, size = window->Size;
    for (float y = pos.y + 1; y < pos.y + size.y; y += 3) {
      for (float x = pos.x + 1; x < pos.x + size.x; x += 5) {
        ImGui::GetIO().MousePos = ImVec2(x, y);
        frame(tool);
        const ImGuiID id = ImGui::GetCurrentContext()->HoveredId;
        if (id != 0 && std::find(seen.begin(), seen.end(), id) == seen.end()) {
          seen.push_back(id);
          points.emplace_back(x + 2, y + 2);
        }
      }
    }
    return points;
  }
};

TEST_F(PageMenuViewTest, ARightClickOpensTheMenuAndARowOrSwatchGivesItsAction) {
  click(ImVec2(300, 300), 1, Tool::Hand);
  frame();
  ASSERT_NE(menu(), nullptr);
  const std::vector<ImVec2> items = menu_items(Tool::Hand);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_FALSE(click(items[0], 0, Tool::Hand));  // "Copy" is disabled without a selection
  std::optional<PageAction> action = click(items[1], 0, Tool::Hand);
  ASSERT_TRUE(action);
  const auto& copy = std::get<PageAction::CopyPageText>(action->kind);
  EXPECT_EQ(copy.doc, 7u);
  EXPECT_EQ(copy.page, 0);
  frame();
  EXPECT_EQ(menu(), nullptr);  // the click closed it

  // With a selection on the page: the colour row's second swatch is green.
  tab_.page_chars[0] = {PageChar{Rect{10, 10, 20, 20}, 'a'}};
  tab_.selection = TextSelection{0, 1, 0};
  click(ImVec2(300, 300), 1, Tool::SelectText);
  frame(Tool::SelectText);
  ASSERT_NE(menu(), nullptr);
  // Copy, Copy this page's text, four swatches, Underline, Strikethrough.
  const std::vector<ImVec2> rows = menu_items(Tool::SelectText);
  ASSERT_EQ(rows.size(), 8u);
  const ImVec2 green = rows[3];
  action = click(green, 0, Tool::SelectText);
  ASSERT_TRUE(action);
  const auto& mark = std::get<PageAction::AddMark>(action->kind);
  EXPECT_EQ(mark.kind, MarkKind::Highlight);
  EXPECT_EQ(mark.colour, (std::array<std::uint8_t, 3>{140, 220, 110}));
}

TEST_F(PageMenuViewTest, ASelectionOnAnotherPageGivesNoMarkingRows) {
  tab_.page_chars[1] = {PageChar{Rect{10, 10, 20, 20}, 'a'}};
  tab_.selection = TextSelection{0, 1, 1};
  click(ImVec2(300, 300), 1, Tool::SelectText);  // on page 0
  frame(Tool::SelectText);
  ASSERT_NE(menu(), nullptr);
  // "Copy" and "Copy this page's text" alone, and "Copy" gives nothing.
  const std::vector<ImVec2> items = menu_items(Tool::SelectText);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_FALSE(click(items[0], 0, Tool::SelectText));
}
