// The document view inside the whole frame, with the real engine worker and
// real PDF files.
#include "app/dispatch.h"
#include "app_fixture.h"
#include "app/page_actions.h"

using testing_support::ScopedEnv;

class DocumentViewFrameTest : public AppFixture {
 protected:
  WindowFrame keys(std::vector<KeyPress> presses) {
    WindowFrame input;
    input.key_presses = std::move(presses);
    return frame(std::move(input));
  }
};

TEST_F(DocumentViewFrameTest, PageDownAndEndMoveThroughTheDocument) {
  DocumentTab& tab = open_ready(pdf("ten.pdf", 10));
  ASSERT_EQ(tab.page_count(), 10u);
  tab.layout = PageLayout::Single;
  frame();
  keys({{SDLK_PAGEDOWN, KMOD_NONE}});
  frame();  // the view takes the request the dispatcher set
  EXPECT_EQ(tab.current_page, 1);
  keys({{SDLK_END, KMOD_NONE}});
  frame();
  EXPECT_EQ(tab.current_page, 9);
  keys({{SDLK_HOME, KMOD_NONE}});
  frame();
  EXPECT_EQ(tab.current_page, 0);
}

TEST_F(DocumentViewFrameTest, VisiblePagesAreRequestedOnceWhileTheirImagesAreAwaited) {
  DocumentTab& tab = open_ready(pdf("many.pdf", 30));
  for (int i = 0; i < 5; ++i) frame();
  const auto requested = tab.requested_renders;
  ASSERT_FALSE(requested.empty());
  for (const RenderKey& key : requested) {
    if (key.kind == RenderKind::Thumbnail) continue;  // the side panel's
    EXPECT_EQ(key.serial, tab.render_generation);
    EXPECT_LT(key.page, 10);  // only the pages near the top of a letter-sized continuous view
  }
  EXPECT_TRUE(tab.marks_requested.contains(0));
  EXPECT_TRUE(tab.fields_requested.contains(0));
  EXPECT_TRUE(tab.chars_requested.empty());  // the hand tool needs no characters
}

// The pointer tool belongs to the application: chosen in one tab, it is the
// tool of the page under the pointer in the next; choosing it clears only
// the active tab's selection.
TEST_F(DocumentViewFrameTest, OneToolServesEveryTab) {
  open_ready(pdf("one.pdf"));
  open_ready(pdf("two.pdf"));
  ImGui::GetIO().MousePos = ImVec2(590, 300);  // over the first page
  const auto cursor_settles_on = [&](PointerShape shape) {
    for (int i = 0; i < 5; ++i)  // hovering is known from the frame before
      if (frame().cursor == shape) return true;
    return false;
  };
  EXPECT_TRUE(cursor_settles_on(PointerShape::Grab));

  dispatch_action(*app_, ui_, {UiAction::SwitchDocument, 0, 0});
  app_->tabs[0].selection = TextSelection{0, 3, 0};
  app_->tabs[1].selection = TextSelection{1, 2, 0};
  dispatch_action(*app_, ui_, {UiAction::SetTool, static_cast<std::uint8_t>(Tool::Snapshot)});
  EXPECT_FALSE(app_->tabs[0].selection);
  EXPECT_TRUE(app_->tabs[1].selection);
  dispatch_action(*app_, ui_, {UiAction::SwitchDocument, 0, 1});
  EXPECT_TRUE(cursor_settles_on(PointerShape::Crosshair));
}

TEST_F(DocumentViewFrameTest, PageActionsAreCarriedOutOnTheActiveTab) {
  DocumentTab& tab = open_ready(pdf("acts.pdf"));
  MarkRecord note;
  note.kind = MarkKind::Note;
  note.annot_index = 4;
  note.contents = "on the page";
  tab.page_marks[1] = {note};
  note.annot_index = 6;
  note.contents = std::nullopt;
  note.author = "Ana";
  tab.all_marks = {DocumentMark{2, note}};

  carry_out_page_action(*app_, ui_, PageAction{PageAction::OpenNote{4, 1}});
  EXPECT_EQ(app_->note_editor.target, NoteEditor::Target::Existing);
  EXPECT_EQ(app_->note_editor.existing_index, 4u);
  EXPECT_EQ(app_->note_editor.text, "on the page");
  EXPECT_EQ(app_->note_editor.doc, tab.doc_id);

  // Not among the page's marks: the whole document's list has it.
  carry_out_page_action(*app_, ui_, PageAction{PageAction::OpenNote{6, 2}});
  EXPECT_EQ(app_->note_editor.existing_index, 6u);
  EXPECT_EQ(app_->note_editor.text, "");
  EXPECT_EQ(app_->note_editor.author, "Ana");

  carry_out_page_action(*app_, ui_, PageAction{PageAction::FieldChange{EditToggle{}, 2, 0}});
  EXPECT_TRUE(tab.field_change_pending);

  carry_out_page_action(*app_, ui_, PageAction{PageAction::CopySelectedText{"some words"}});
  EXPECT_EQ(ui_.clipboard_text, "some words");
  EXPECT_EQ(app_->status_text, "Selected text copied to the clipboard.");
}

TEST_F(DocumentViewFrameTest, ANewNoteTakesItsAuthorFromUsernameElseUser) {
  open_ready(pdf("note.pdf"));
  struct Case {
    std::optional<std::string> username, user;
    std::optional<std::string> author;
  };
  for (const Case& c : {Case{std::nullopt, std::nullopt, std::nullopt}, Case{std::nullopt, "ana", "ana"},
                        Case{"budi", "ana", "budi"}, Case{"", "ana", ""}, Case{"\xFF\xFE", "ana", std::nullopt},
                        Case{std::nullopt, "\xC3", std::nullopt}}) {
    ScopedEnv username("USERNAME", c.username), user("USER", c.user);
    carry_out_page_action(*app_, ui_, PageAction{PageAction::AddNoteAt{10, 20, 1}});
    EXPECT_EQ(app_->note_editor.target, NoteEditor::Target::New);
    EXPECT_EQ(app_->note_editor.author, c.author) << c.username.value_or("-") << " / " << c.user.value_or("-");
    EXPECT_EQ(app_->note_editor.position, std::pair(10.0f, 20.0f));
    EXPECT_EQ(app_->note_editor.page, 1);
    EXPECT_TRUE(app_->note_editor.text.empty());
  }
}

TEST_F(DocumentViewFrameTest, ActionsForAGoneTabAreDropped) {
  carry_out_page_action(*app_, ui_, PageAction{PageAction::AddNoteAt{10, 20, 0}});
  carry_out_page_action(*app_, ui_, PageAction{PageAction::RemoveMark{1, 0}});
  EXPECT_FALSE(app_->note_editor.is_open());
}
