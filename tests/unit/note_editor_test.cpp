// The note editor: what Save, Delete and Cancel send, its header and
// buttons, and a note written, found again and changed through the real
// engine.
#include "app/note_editing.h"
#include "app_fixture.h"
#include "app/page_actions.h"
#include "ui/note_editor.h"
#include "app/note_editing.h"

namespace {

// The index 6, document 5 and page 2 differ, so a mix-up of fields shows in the commands. A
// position is set for a new note alone; an existing one is found by its index.
NoteEditor editor_of(NoteEditor::Target target, std::string text, std::string initial = "") {
  NoteEditor editor;
  editor.target = target;
  editor.existing_index = 6;
  editor.text = std::move(text);
  editor.initial_text = std::move(initial);
  editor.doc = 5;
  editor.page = 2;
  if (target == NoteEditor::Target::New) editor.position = std::pair(40.0f, 700.0f);
  return editor;
}

// No worker runs behind this link, so commands stay in the channel, where the tests can read them.
class NoteEditorTest : public ::testing::Test {
 protected:
  NoteEditorTest() : link_(make_engine_link([] {})) {
    auto [ms, mr] = make_channel<UpdateMessage>();
    auto [rs, rr] = make_channel<UpdateCheckRequest>();
    app_ = std::make_unique<AppState>(std::move(link_.first), std::move(mr), std::move(rs));
    set_language(Language::English);
  }
  // Checks that the editor closes whatever the choice, then empties the channel, so that a call
  // returns its own commands and leaves none for the next.
  std::vector<EngineCommand> finish(NoteEditor editor, NoteEditorChoice choice) {
    app_->note_editor = std::move(editor);
    finish_note_editor(*app_, choice);
    EXPECT_FALSE(app_->note_editor.is_open());
    std::vector<EngineCommand> sent;
    while (std::optional<EngineCommand> c = link_.second.commands.try_recv().value) sent.push_back(std::move(*c));
    return sent;
  }

  // The client half is moved into the AppState, while the worker's half stays here to be read.
  // Members are destroyed in reverse order, so app_ goes before it.
  std::pair<EngineClient, EngineWorkerStart> link_;
  std::unique_ptr<AppState> app_;
};

}  // namespace

TEST_F(NoteEditorTest, SaveTrimsANewNoteAndSendsNothingForAnUnchangedOne) {
  std::vector<EngineCommand> sent = finish(editor_of(NoteEditor::Target::New, "  hello  "), NoteEditorChoice::Save);
  ASSERT_EQ(sent.size(), 1u);
  const auto& add = std::get<cmd::AddNote>(sent[0]);
  EXPECT_EQ(add.text, "hello");
  EXPECT_EQ(add.page, 2);
  EXPECT_EQ(add.x, 40.0f);
  EXPECT_EQ(add.y, 700.0f);
  EXPECT_EQ(add.doc, 5u);

  EXPECT_TRUE(finish(editor_of(NoteEditor::Target::Existing, "old", "old"), NoteEditorChoice::Save).empty());
  // The text is trimmed before it is compared: "\n old  " becomes "old", which equals the initial
  // text, so nothing is sent.
  EXPECT_TRUE(finish(editor_of(NoteEditor::Target::Existing, "\n old  ", "old"), NoteEditorChoice::Save).empty());
  // Trimming works on the ends alone; the line break inside stays.
  sent = finish(editor_of(NoteEditor::Target::Existing, " new\ntext ", "old"), NoteEditorChoice::Save);
  ASSERT_EQ(sent.size(), 1u);
  const auto& edit = std::get<cmd::EditNote>(sent[0]);
  EXPECT_EQ(edit.text, "new\ntext");
  EXPECT_EQ(edit.annot_index, 6u);
  EXPECT_EQ(edit.page, 2);
}

TEST_F(NoteEditorTest, DeleteRemovesOnlyAnExistingNoteAndCancelSendsNothing) {
  std::vector<EngineCommand> sent = finish(editor_of(NoteEditor::Target::Existing, "x", "x"), NoteEditorChoice::Delete);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<cmd::DeleteMark>(sent[0]).annot_index, 6u);
  // A new note is not in the document yet, so there is nothing to delete.
  EXPECT_TRUE(finish(editor_of(NoteEditor::Target::New, "x"), NoteEditorChoice::Delete).empty());
  EXPECT_TRUE(finish(editor_of(NoteEditor::Target::Existing, "changed", "x"), NoteEditorChoice::Cancel).empty());
}

TEST(NoteEditorWindow, HeaderAndButtons) {
  set_language(Language::English);
  // Pages count from 0 inside and from 1 on screen.
  EXPECT_EQ(note_editor_header(2, std::nullopt), "Page 3");
  EXPECT_EQ(note_editor_header(2, "A"), "Page 3 · A");
  set_language(Language::Indonesian);
  EXPECT_EQ(note_editor_header(0, "Ana"), "Halaman 1 · Ana");
  set_language(Language::English);

  // The row is wider with Delete: only an existing note offers it.
  ImGui::CreateContext();
  // Without this ImGui would write its settings file into the working directory.
  ImGui::GetIO().IniFilename = nullptr;
  // No backend runs here, so the test itself supplies the display size and the fonts before the
  // first frame.
  ImGui::GetIO().DisplaySize = ImVec2(800, 600);
  build_fonts(1.0f);
  auto row_width = [](NoteEditor::Target target) {
    ImGui::NewFrame();
    ImGui::Begin("row");
    show_note_editor_buttons(target, "text");
    // The last item is the row's last button, so this must be read before End. The window's left
    // padding is included but cancels out in the difference.
    const float width = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x;
    ImGui::End();
    ImGui::Render();
    return width;
  };
  const float with_delete = row_width(NoteEditor::Target::Existing);
  const float without = row_width(NoteEditor::Target::New);
  // A button is as wide as its label plus the frame padding on both sides, and one gap parts it
  // from its neighbour. One pixel is left for rounding.
  EXPECT_NEAR(with_delete - without, ImGui::CalcTextSize("Delete").x + 2 * ImGui::GetStyle().FramePadding.x +
                                         ImGui::GetStyle().ItemSpacing.x, 1.0f);
  ImGui::DestroyContext();
}

// Through the real worker: a new note placed with the tool, saved, listed,
// opened again from the page's marks and from the whole document's list, changed.
class NoteRoundTrip : public AppFixture {};

TEST_F(NoteRoundTrip, ANoteIsAddedFoundAgainAndChanged) {
  DocumentTab& tab = open_ready(pdf("notes.pdf", 2));
  const DocId doc = tab.doc_id;
  // This merely opens the editor; the note reaches the engine when the choice is Save.
  carry_out_page_action(*app_, ui_, PageAction{PageAction::AddNoteAt{100, 700, 1}});
  ASSERT_TRUE(app_->note_editor.is_open());
  EXPECT_EQ(app_->note_editor.target, NoteEditor::Target::New);
  app_->note_editor.text = "  first thought ";
  finish_note_editor(*app_, NoteEditorChoice::Save);
  ASSERT_TRUE(frames_until([&] { return app_->status_text.starts_with("Marked."); }));
  // The status text does not prove that the document's list has arrived, so that is waited for as
  // well.
  ASSERT_TRUE(frames_until([&] { return !app_->active()->all_marks.empty(); }));
  // A copy, because the lists are replaced while the index is still needed below.
  const MarkRecord note = app_->active()->all_marks.front().mark;
  EXPECT_EQ(note.contents, "first thought");
  EXPECT_EQ(app_->active()->all_marks.front().page, 1);

  // Found in the whole document's list when the page's marks are not there.
  app_->active()->page_marks.clear();
  open_note_editor(*app_, 1, note.annot_index);
  ASSERT_TRUE(app_->note_editor.is_open());
  EXPECT_EQ(app_->note_editor.text, "first thought");
  EXPECT_EQ(app_->note_editor.doc, doc);
  app_->note_editor.text = "second thought";
  finish_note_editor(*app_, NoteEditorChoice::Save);
  ASSERT_TRUE(frames_until([&] { return app_->status_text.starts_with("Note changed."); }));
  ASSERT_TRUE(frames_until([&] {
    // The page's entry was cleared above and is missing until the engine's answer fills it, so
    // contains has to come before at.
    const auto& marks = app_->active()->page_marks;
    return marks.contains(1) && !marks.at(1).empty() && marks.at(1).back().contents == "second thought";
  }));
  // A second note replaces the open editor's content.
  open_note_editor(*app_, 1, note.annot_index);
  app_->note_editor.text = "unsaved";
  // Opening the same note again loads its stored text and drops "unsaved" without sending it.
  carry_out_page_action(*app_, ui_, PageAction{PageAction::OpenNote{note.annot_index, 1}});
  EXPECT_EQ(app_->note_editor.text, "second thought");
  // The edits are in the open document but have not been saved to the file.
  EXPECT_TRUE(app_->active()->dirty);
}
