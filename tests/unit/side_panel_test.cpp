// The side panel: thumbnail sizes, the lists' texts, clicks on thumbnails,
// bookmarks and comment cards through the real engine, the thumbnails a long
// document asks for and releases, and the width its edge drags to.
#include <algorithm>

#include <imgui_internal.h>

#include "app/dispatch.h"
#include "app/thumbnails.h"
#include "app_fixture.h"
#include "ui/side_panel.h"

using testing_support::write_file;

namespace {

ImGuiWindow* window_named(const std::string& part) {
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
    if (std::string(window->Name).find(part) != std::string::npos) return window;
  return nullptr;
}

std::vector<int> thumbnail_requests(const DocumentTab& tab) {
  std::vector<int> pages;
  for (const RenderKey& key : tab.requested_renders)
    if (key.kind == RenderKind::Thumbnail) pages.push_back(key.page);
  std::sort(pages.begin(), pages.end());
  return pages;
}

std::string note_dict(float x, float y, const std::string& contents, const std::string& author) {
  return "<< /Type /Annot /Subtype /Text /Rect [" + std::to_string(x) + " " + std::to_string(y) + " " +
         std::to_string(x + 20) + " " + std::to_string(y + 20) + "] /Contents (" + contents + ") /T (" + author +
         ") >>";
}
std::string text_mark_dict(const char* subtype, float x0, float y0, float x1, float y1) {
  const std::string l = std::to_string(x0), b = std::to_string(y0), r = std::to_string(x1), t = std::to_string(y1);
  return std::string("<< /Type /Annot /Subtype /") + subtype + " /Rect [" + l + " " + b + " " + r + " " + t +
         "] /QuadPoints [" + l + " " + t + " " + r + " " + t + " " + l + " " + b + " " + r + " " + b +
         "] /C [1 1 0] >>";
}

}  // namespace

TEST(ThumbnailGeometry, ThePageFitsIn120By174AfterRotation) {
  struct Case {
    PageSize page;
    std::uint16_t rotation;
    float width, height;
  };
  const Case cases[] = {
      {{792, 612}, 0, 120.0f, 92.73f},   {{792, 612}, 90, 120.0f, 155.29f}, {{792, 612}, 180, 120.0f, 92.73f},
      {{792, 612}, 270, 120.0f, 155.29f}, {{100, 1000}, 0, 17.4f, 174.0f},   {{100, 1000}, 90, 120.0f, 12.0f},
      {{0, 0}, 0, 1.0f, 1.0f},            {{-5, 700}, 0, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    const PageSize size = thumbnail_size(c.page, c.rotation);
    EXPECT_NEAR(size.width, c.width, 0.01f) << c.page.width << "x" << c.page.height << " @" << c.rotation;
    EXPECT_NEAR(size.height, c.height, 0.01f) << c.page.width << "x" << c.page.height << " @" << c.rotation;
  }
}

TEST(SidePanelTexts, TabLabelBookmarkTitlesAndCardHeaders) {
  set_language(Language::English);
  EXPECT_EQ(comments_tab_label(0), "Comments");
  EXPECT_EQ(comments_tab_label(3), "Comments (3)");
  EXPECT_EQ(bookmark_title("   "), "(untitled)");
  EXPECT_EQ(bookmark_title(""), "(untitled)");
  EXPECT_EQ(bookmark_title(" \tChapter 2  \n"), "Chapter 2");
  DocumentMark highlight{2, MarkRecord{{}, std::nullopt, std::nullopt, 0, MarkKind::Highlight}};
  DocumentMark note{0, MarkRecord{{}, std::string("x"), std::string("Ana"), 4, MarkKind::Note}};
  EXPECT_EQ(comment_card_header(highlight), "p. 3 · Highlight");
  EXPECT_EQ(comment_card_header(note), "p. 1 · Note · Ana");
  set_language(Language::Indonesian);
  EXPECT_EQ(comments_tab_label(3), "Komentar (3)");
  EXPECT_EQ(bookmark_title(" "), "(tanpa judul)");
  highlight.mark.kind = MarkKind::Strikeout;
  EXPECT_EQ(comment_card_header(highlight), "hlm. 3 · Coretan");
  set_language(Language::English);
}

class SidePanelTest : public AppFixture {
 protected:
  // Presses the primary button at `from`, moves to `to`, releases.
  void drag(ImVec2 from, ImVec2 to) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = from;
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MousePos = to;
    frame();
    io.MouseDown[0] = false;
    frame();
  }
  float label_width(const std::string& name) {
    const std::optional<ItemRect> rect = item_rect(name);
    return rect ? rect->max.x - rect->min.x : -1;
  }
  // The width of the Comments tab beyond its text, as the Pages tab has.
  float comments_tab_text_width() {
    return label_width("side_panel_tab:2") - (label_width("side_panel_tab:0") - ImGui::CalcTextSize("Pages").x);
  }
};

TEST_F(SidePanelTest, ClickingAThumbnailGoesToItsPageWithHistoryOnlyWhenThePageChanges) {
  DocumentTab& tab = open_ready(pdf("pages.pdf", 4));
  ASSERT_TRUE(frames_until([&] { return item_rect("thumbnail:0").has_value(); }));
  // The view scrolled a little, still on the first page.
  ImGuiWindow* view = window_named("/document_view_");
  ASSERT_NE(view, nullptr);
  view->Scroll.y = 120;
  frame();
  ASSERT_EQ(tab.current_page, 0);
  ASSERT_TRUE(click("thumbnail:0"));
  EXPECT_TRUE(tab.back_stack.empty());
  EXPECT_EQ(view->Scroll.y, 0.0f);

  ASSERT_TRUE(click("thumbnail:2"));
  EXPECT_EQ(tab.current_page, 2);
  EXPECT_EQ(tab.back_stack, std::vector<std::uint16_t>{0});
  EXPECT_TRUE(tab.forward_stack.empty());
}

TEST_F(SidePanelTest, BookmarksWithoutTitleOrTargetAndTheirClicks) {
  testpdf::Document document = testpdf::numbered_pages(3);
  document.outline = {{"Intro", 0, {{"Deep", -1, {}}}}, {"   ", 2, {}}};
  const std::string path = dir_.file("outline.pdf");
  testpdf::write(path, document);
  DocumentTab& tab = open_ready(path);
  ASSERT_EQ(tab.outline.size(), 3u);
  frame();
  ASSERT_TRUE(click("side_panel_tab:1"));
  EXPECT_EQ(app_->side_panel, static_cast<std::uint8_t>(SidePanelTab::Bookmarks));
  // The child sits one gap further in than its parent.
  const std::optional<ItemRect> intro = item_rect("bookmark:Intro"), deep = item_rect("bookmark:Deep");
  ASSERT_TRUE(intro && deep);
  EXPECT_NEAR(deep->min.x - intro->min.x, 12.0f, 0.01f);

  ASSERT_TRUE(click("bookmark:(untitled)"));
  EXPECT_EQ(tab.current_page, 2);
  EXPECT_EQ(tab.back_stack, std::vector<std::uint16_t>{0});
  ASSERT_TRUE(click("bookmark:Deep"));  // no target: nothing happens
  EXPECT_EQ(tab.current_page, 2);
  EXPECT_EQ(tab.back_stack.size(), 1u);
}

TEST_F(SidePanelTest, CommentCardsMoveToTheirPageAndANoteCardOpensTheEditor) {
  testpdf::Document document = testpdf::numbered_pages(3);
  document.pages[0].annots = {text_mark_dict("Underline", 72, 700, 200, 715)};
  document.pages[1].annots = {note_dict(100, 600, "Remember", "Ana")};
  document.pages[2].annots = {text_mark_dict("Highlight", 72, 700, 200, 715)};
  const std::string path = dir_.file("marked.pdf");
  testpdf::write(path, document);
  DocumentTab& tab = open_ready(path);
  ASSERT_TRUE(frames_until([&] { return tab.all_marks.size() == 3; }));
  ASSERT_TRUE(click("side_panel_tab:2"));
  // The tab names the number of marks.
  EXPECT_NEAR(comments_tab_text_width(), ImGui::CalcTextSize("Comments (3)").x, 0.01f);
  ASSERT_TRUE(item_rect("comment_card:2").has_value());

  ASSERT_TRUE(click("comment_card:2"));  // the highlight
  EXPECT_EQ(tab.current_page, 2);
  EXPECT_FALSE(app_->note_editor.is_open());

  ASSERT_TRUE(click("comment_card:1"));  // the note
  EXPECT_EQ(tab.current_page, 1);
  ASSERT_TRUE(app_->note_editor.is_open());
  EXPECT_EQ(app_->note_editor.target, NoteEditor::Target::Existing);
  EXPECT_EQ(app_->note_editor.text, "Remember");
  EXPECT_EQ(app_->note_editor.author, "Ana");
  EXPECT_EQ(app_->note_editor.page, 1);
  EXPECT_EQ(tab.back_stack, (std::vector<std::uint16_t>{0, 2}));
}

// A long list of cards of many heights builds only the cards in view, each
// where the whole list's layout puts it: the gaps stay even wherever the list
// is scrolled, and the last card is reached and clicked at the end.
TEST_F(SidePanelTest, OnlyTheCommentCardsInViewAreBuilt) {
  testpdf::Document document = testpdf::numbered_pages(3);
  for (int i = 0; i < 300; ++i) {
    std::string contents;
    if (i % 6 != 1) {
      contents = "note " + std::to_string(i);
      for (int word = 0; word < (i % 5) * 8; ++word) contents += " wrapping";
    }
    document.pages[static_cast<std::size_t>(i / 100)].annots.push_back(
        i % 7 == 3 ? text_mark_dict("Highlight", 72, 700 - i % 100, 200, 710 - i % 100)
                   : note_dict(20 + i % 100 * 5, 700 - i % 100 * 6, contents, "Ana"));
  }
  DocumentTab& tab = open_ready(testpdf::write(dir_.file("many.pdf"), document));
  ASSERT_TRUE(frames_until([&] { return tab.all_marks.size() == 300; }));
  ASSERT_TRUE(click("side_panel_tab:2"));
  frame();  // the list knows its height, and so its scroll bar, from here on
  ImGuiWindow* list = window_named("SidePanel/comments");
  ASSERT_NE(list, nullptr);

  const float gap = 2.0f + 2 * ImGui::GetStyle().ItemSpacing.y;
  // The cards built in the last frame: a short run, evenly spaced, that
  // covers the list's view.
  const auto built_cards = [&]() {
    std::vector<ItemRect> cards;
    int first = -1;
    for (int i = 0; i < 300; ++i) {
      std::optional<ItemRect> card = item_rect("comment_card:" + std::to_string(i));
      if (!card) continue;
      if (first < 0) first = i;
      EXPECT_EQ(i, first + static_cast<int>(cards.size())) << "a card is missing in the run";
      if (!cards.empty()) {
        const float between = card->min.y - cards.back().max.y;
        EXPECT_GE(between, gap - 0.01f) << "card " << i;
        EXPECT_LE(between, gap + 1.0f) << "card " << i;
      }
      cards.push_back(*card);
    }
    EXPECT_FALSE(cards.empty());
    EXPECT_LT(cards.size(), 60u);
    if (!cards.empty()) {
      EXPECT_LE(cards.front().min.y, list->InnerRect.Min.y + 0.5f);
      EXPECT_GE(cards.back().max.y + gap + 1.0f, list->InnerRect.Max.y);
    }
    return std::pair{first, cards};
  };
  EXPECT_EQ(built_cards().first, 0);

  list->Scroll.y = list->ScrollMax.y / 2;
  frame();
  const int middle = built_cards().first;
  EXPECT_GT(middle, 60);
  EXPECT_LT(middle, 240);

  list->Scroll.y = list->ScrollMax.y;
  frame();
  const auto [last_run, last_cards] = built_cards();
  ASSERT_FALSE(last_cards.empty());
  EXPECT_EQ(last_run + static_cast<int>(last_cards.size()), 300) << "the last card is in view at the end";
  EXPECT_LE(last_cards.back().max.y, list->InnerRect.Max.y + 0.5f);
  ASSERT_TRUE(click("comment_card:299"));
  EXPECT_EQ(tab.current_page, 2);
  ASSERT_TRUE(app_->note_editor.is_open());
  EXPECT_EQ(app_->note_editor.text.substr(0, 8), "note 299");
}

TEST_F(SidePanelTest, ADocumentWithoutMarksShowsNoCountAndNoCards) {
  open_ready(pdf("plain.pdf", 2));
  frame();
  ASSERT_TRUE(click("side_panel_tab:2"));
  EXPECT_NEAR(comments_tab_text_width(), ImGui::CalcTextSize("Comments").x, 0.01f);
  EXPECT_FALSE(item_rect("comment_card:0").has_value());
}

// Thumbnails come back at the new rotation: a portrait page's thumbnail is
// taller than wide, and wider than tall once the view is turned.
TEST_F(SidePanelTest, AfterRotatingTheThumbnailsAreAskedForAgainAtTheNewRotation) {
  DocumentTab& tab = open_ready(pdf("turn.pdf", 2));
  const auto both_shaped = [&](bool landscape) {
    for (std::uint16_t page : {0, 1}) {
      const auto found = tab.thumbnails.find(page);
      if (found == tab.thumbnails.end()) return false;
      if ((found->second.width() > found->second.height()) != landscape) return false;
    }
    return true;
  };
  ASSERT_TRUE(frames_until([&] { return both_shaped(false); }));
  EXPECT_EQ(tab.thumbnails.at(0).width(), 120u);
  dispatch_action(*app_, ui_, {UiAction::RotateRight});
  EXPECT_TRUE(tab.thumbnails.empty());
  ASSERT_TRUE(frames_until([&] { return both_shaped(true); }));
  EXPECT_EQ(tab.thumbnails.at(0).width(), 120u);
}

// A thousand pages: only the rows in view are asked for; scrolled far down,
// the first thumbnails are released and forgotten, and come again on return.
TEST_F(SidePanelTest, ALongDocumentAsksOnlyForRowsInViewAndReleasesFarThumbnails) {
  const std::string path = dir_.file("long.pdf");
  write_file(path, testpdf::build_many_pages(1000, {}));
  DocumentTab& tab = open_ready(path);
  // The pages asked for, or answered, in any frame until the condition holds.
  int lowest = 1000, highest = -1;
  const auto frames_asking_until = [&](auto condition) {
    return frames_until([&] {
      std::vector<int> pages = thumbnail_requests(tab);
      for (const auto& entry : tab.thumbnails) pages.push_back(entry.first);
      for (int page : pages) {
        lowest = std::min(lowest, page);
        highest = std::max(highest, page);
      }
      return condition();
    });
  };
  ASSERT_TRUE(frames_asking_until([&] { return tab.thumbnails.contains(0) && tab.thumbnails.contains(2); }));
  EXPECT_EQ(lowest, 0);
  EXPECT_LT(highest, 5);

  ImGuiWindow* list = window_named("SidePanel/thumbnails");
  ASSERT_NE(list, nullptr);
  const float row = kThumbnailRowHeight + ImGui::GetStyle().ItemSpacing.y;
  list->Scroll.y = 500 * row;
  lowest = 1000, highest = -1;
  frame();  // releases the first rows' thumbnails
  ASSERT_TRUE(frames_asking_until([&] { return tab.thumbnails.contains(500) && tab.thumbnails.contains(502); }));
  EXPECT_EQ(lowest, 500);
  EXPECT_LT(highest, 506);
  for (const auto& [page, texture] : tab.thumbnails) {
    EXPECT_GE(page, 500 - kKeptThumbnailRows);
    EXPECT_LE(page, 505 + kKeptThumbnailRows);
  }

  list->Scroll.y = 0;
  ASSERT_TRUE(frames_until([&] { return tab.thumbnails.contains(0); }));
  EXPECT_FALSE(tab.thumbnails.contains(500));
}

TEST_F(SidePanelTest, TheRightEdgeDragsTheWidthWithinItsLimits) {
  open_ready(pdf("wide.pdf", 1));
  frame();
  ImGuiWindow* panel = ImGui::FindWindowByName("SidePanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Size.x, kSidePanelDefaultWidth);
  ImGuiWindow* central = ImGui::FindWindowByName("##central");
  EXPECT_EQ(central->Pos.x, panel->Pos.x + panel->Size.x);

  const auto drag_edge_by = [&](float dx) {
    const std::optional<ItemRect> edge = item_rect("side_panel_edge");
    ASSERT_TRUE(edge);
    drag(edge->centre(), ImVec2(edge->centre().x + dx, edge->centre().y));
    frame();
  };
  drag_edge_by(60);
  EXPECT_NEAR(panel->Size.x, 230.0f, 0.5f);
  EXPECT_EQ(central->Pos.x, panel->Pos.x + panel->Size.x);
  drag_edge_by(1000);
  EXPECT_EQ(panel->Size.x, kSidePanelMaxWidth);
  drag_edge_by(-1000);
  EXPECT_EQ(panel->Size.x, kSidePanelMinWidth);

  // Closed, the central panel takes the whole width again.
  dispatch_action(*app_, ui_, {UiAction::ToggleSidePanel});
  frame();
  EXPECT_EQ(central->Pos.x, 0.0f);
  EXPECT_FALSE(panel->Active);
}

// The engine's end of the channel answered by hand, to order replies around
// a turn of the view: thumbnails rendered before it and answered after it
// are not kept, and every row is asked for again at the new rotation.
TEST(SidePanelRotation, ThumbnailsStillOnTheirWayWhenTheViewTurnsAreAskedForAgain) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1180, 760);
  io.DisplayFramebufferScale = ImVec2(2, 2);
  build_fonts(1.0f);
  {
    auto [client, far] = make_engine_link([] {});
    auto [message_sender, message_receiver] = make_channel<UpdateMessage>();
    auto [request_sender, request_receiver] = make_channel<UpdateCheckRequest>();
    AppState app(std::move(client), std::move(message_receiver), std::move(request_sender));
    CountingTextures textures;
    HeadlessUi ui;
    ui.textures = &textures;
    app.tabs.emplace_back("/t/turn.pdf", "turn.pdf", 1);
    DocumentTab& tab = app.tabs[0];
    tab.load_state = LoadState::ready();
    tab.page_sizes.assign(3, PageSize{612, 792});
    const auto frame = [&] {
      WindowFrame input;
      input.textures = &textures;
      ImGui::NewFrame();
      update_frame(app, input);
      ImGui::Render();
    };
    // `page_first`, when given, tells that a page's render came before every thumbnail.
    const auto thumbnail_asks = [&](bool* page_first = nullptr) {
      std::vector<cmd::RenderPage> asks;
      while (std::optional<EngineCommand> command = far.commands.try_recv().value) {
        auto* render = std::get_if<cmd::RenderPage>(&*command);
        if (render != nullptr && render->kind == RenderKind::Thumbnail) asks.push_back(*render);
        if (render != nullptr && render->kind == RenderKind::Page && asks.empty() && page_first != nullptr)
          *page_first = true;
      }
      return asks;
    };
    const auto answer = [&](const cmd::RenderPage& ask, std::uint16_t rotation) {
      far.replies.send(reply::Rendered{std::vector<std::uint8_t>(4 * 4 * 4, 255), ask.doc, ask.serial, 4, 4, ask.page,
                                       RenderKind::Thumbnail, rotation});
    };

    frame();
    // The side panel is drawn first, but the worker gets the page in view first.
    bool page_first = false;
    std::vector<cmd::RenderPage> asks = thumbnail_asks(&page_first);
    EXPECT_TRUE(page_first);
    ASSERT_EQ(asks.size(), 3u);
    for (const cmd::RenderPage& ask : asks) {
      EXPECT_EQ(ask.rotation, 0);
      EXPECT_EQ(ask.serial, 0u);
      EXPECT_EQ(ask.width, 240u);  // 120 points at two pixels per point
      EXPECT_EQ(ask.doc, 1u);
    }
    // Until the first thumbnail comes, the rows ask again in every frame;
    // after it, once per page.
    answer(asks[0], 0);
    frame();
    EXPECT_TRUE(tab.thumbnails.contains(0));
    EXPECT_EQ(thumbnail_asks().size(), 2u);
    frame();
    EXPECT_TRUE(thumbnail_asks().empty());

    dispatch_action(app, ui, {UiAction::RotateRight});
    answer(asks[1], 0);
    answer(asks[2], 0);
    frame();
    EXPECT_TRUE(tab.thumbnails.empty());
    asks = thumbnail_asks();
    ASSERT_EQ(asks.size(), 3u);
    for (const cmd::RenderPage& ask : asks) {
      EXPECT_EQ(ask.rotation, 90);
      EXPECT_EQ(ask.width, 240u);
    }
  }
  ImGui::DestroyContext();
}
