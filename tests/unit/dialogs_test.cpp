// The password prompt, the unsaved-marks question, the document properties
// and the About window: drawn in whole frames, answered through their
// buttons and keys, with the real engine reading and saving real files.
#include <filesystem>

#include "app/about.h"
#include "app/close_questions.h"
#include "app/document_properties.h"
#include "app_fixture.h"
#include "version.h"

using testing_support::read_file;
using testing_support::write_file;

namespace {

// Commands are compared by value, so the frame must have asked for this very command.
bool has_command(const WindowFrame& frame, const ViewportCommand& command) {
  return std::find(frame.commands.begin(), frame.commands.end(), command) != frame.commands.end();
}

// The tests take two ways to a result. What the engine has to answer is awaited over many frames
// with frames_until or frames_until_closing; what the app does by itself is checked straight after
// one press or one drawn frame. Tabs are best kept by doc_id across frames, since closing one
// shifts the indices of those behind it.
class DialogsTest : public AppFixture {
 protected:
  // A copy that qpdf locks with the user password "secret".
  std::string encrypted(const std::string& name) {
    // Its two pages are what the unlocked document is later expected to show.
    const std::string plain = pdf("plain-" + name, 2);
    const std::string out = dir_.file(name);
    // After --encrypt come the user password, the owner password and the key length. Single quotes
    // let the paths hold spaces, but not a quote of their own. The output is thrown away, so a
    // failure prints the command instead.
    const std::string command = "qpdf --encrypt secret owner 256 -- '" + plain + "' '" + out + "' >/dev/null 2>&1";
    // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which a function
    // returning a string cannot do.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
  }

  // The engine adds a note to the document's first page: a real unsaved mark.
  void add_note(DocumentTab& tab) {
    const DocId doc = tab.doc_id;
    app_->engine.send_engine_command(cmd::AddNote{0, 100, 700, doc, "unsaved thought"});
    // The tab is looked up afresh on each frame, and the null check lets the wait run out instead
    // of crashing should the tab be gone. A fatal failure ends this helper alone; the calling test
    // goes on.
    ASSERT_TRUE(frames_until([&] { return app_->find_tab(doc) && app_->find_tab(doc)->dirty; }));
  }
  DocumentTab& open_marked(const std::string& path) {
    DocumentTab& tab = open_ready(path);
    add_note(tab);
    return *app_->find_tab(tab.doc_id);
  }

  // Frames until the condition holds; true when a frame on the way asked the window to close.
  template <class F>
  bool frames_until_closing(F condition) {
    // Gathers over all frames, because Close may come in one frame and be absent from the next.
    bool closing = false;
    testing_support::poll_until(
        [&] {
          // Read before the condition, so the frame that fulfils the condition is counted as well.
          closing |= has_command(frame(), viewport::Close{});
          return condition();
        },
        std::chrono::seconds(20));
    // The result says nothing about the condition itself: a wait that ran out without a Close also
    // gives false. Callers check the state they waited for afterwards.
    return closing;
  }

  std::vector<SDL_Event> typed(const std::string& text) {
    std::vector<SDL_Event> keys;
    for (char c : text) {
      // For lower-case letters and digits SDL's key code is the character's own code, 's' being
      // SDLK_s. Capitals have no such code, so the texts typed here stay in lower case.
      const std::vector<SDL_Event> one = headless::stroke(static_cast<SDL_Keycode>(c));
      keys.insert(keys.end(), one.begin(), one.end());
    }
    return keys;
  }

  // A window's first frame only measures it; it settles where it stays on the next.
  bool press(const std::string& item) {
    frame();
    frame();
    return click(item);
  }

  // Draws a frame before looking, so the answer takes in whatever the test changed since the last
  // one.
  bool drawn(const std::string& item) {
    frame();
    return item_rect(item).has_value();
  }
};

}  // namespace

TEST_F(DialogsTest, PasswordCancelClosesTheWaitingTab) {
  open_ready(pdf("other.pdf"));
  app_->open_document(encrypted("locked.pdf"));
  ASSERT_TRUE(frames_until([&] { return app_->password_prompt.has_value(); }));
  // Nothing had been typed for this file yet, so the first prompt is no retry.
  EXPECT_FALSE(app_->password_prompt->retry);
  // The locked document already has its tab while it waits for the password, and that tab is what
  // Cancel has to take away.
  ASSERT_EQ(app_->tabs.size(), 2u);
  ASSERT_TRUE(press("password/Cancel"));
  EXPECT_FALSE(app_->password_prompt);
  ASSERT_EQ(app_->tabs.size(), 1u);
  EXPECT_EQ(app_->tabs[0].title, "other.pdf");
  EXPECT_FALSE(drawn("password/field"));

  // A prompt whose tab the user closed goes with it.
  app_->open_document(dir_.file("locked.pdf"));
  ASSERT_TRUE(frames_until([&] { return app_->password_prompt.has_value(); }));
  // The locked document was opened last, behind other.pdf, so it sits at index 1.
  app_->close_tab(1);
  // This draws the frame that the next check relies on: the prompt has to be gone once a frame has
  // run after the close.
  EXPECT_FALSE(drawn("password/field"));
  EXPECT_FALSE(app_->password_prompt);
}

TEST_F(DialogsTest, PasswordOpenSendsEvenAnEmptyOneAndEnterOpensWithTheTypedOne) {
  app_->open_document(encrypted("locked.pdf"));
  ASSERT_TRUE(frames_until([&] { return app_->password_prompt.has_value(); }));
  // An empty field still sends Open with a password: the engine refuses it
  // as a given one, so the new prompt asks again.
  ASSERT_TRUE(press("password/Open"));
  // No frame runs between the press and this check. The prompt found by the next wait is therefore
  // a new one, brought by the engine's refusal, and not the old one left standing.
  EXPECT_FALSE(app_->password_prompt);
  ASSERT_TRUE(frames_until([&] { return app_->password_prompt.has_value(); }));
  // Only a password that was given sets retry. An empty string counts as given, unlike the first
  // opening, which carried none.
  EXPECT_TRUE(app_->password_prompt->retry);
  EXPECT_EQ(app_->password_prompt->password, "");

  // The field has the keyboard without a click; Enter counts as Open.
  frame();
  frame();
  frame({}, typed("secret"));
  frame();
  // Read before Enter goes in, because Enter takes the prompt away and the typed text with it.
  EXPECT_EQ(app_->password_prompt->password, "secret");
  frame({}, headless::stroke(SDLK_RETURN));
  EXPECT_FALSE(app_->password_prompt);
  ASSERT_TRUE(frames_until([&] { return app_->active() && app_->active()->load_state.is_ready(); }));
  EXPECT_EQ(app_->active()->page_count(), 2u);
  EXPECT_FALSE(app_->password_prompt);
}

TEST_F(DialogsTest, PasswordPromptsOfSeveralDocumentsComeInTurn) {
  app_->open_document(encrypted("a.pdf"));
  app_->open_document(encrypted("b.pdf"));
  app_->open_document(encrypted("c.pdf"));
  // Three locked files make one prompt on show and two in the queue; waiting for both numbers
  // makes sure that all three answers are in.
  ASSERT_TRUE(frames_until([&] { return app_->password_prompt && app_->waiting_prompts.size() == 2; }));
  ASSERT_EQ(app_->tabs.size(), 3u);
  EXPECT_EQ(app_->password_prompt->doc, app_->tabs[0].doc_id) << "the first prompt stays while the others wait";

  // Cancel closes the first tab and brings the next prompt; one whose tab
  // was closed while it waited is passed over.
  const DocId b = app_->tabs[1].doc_id;
  // Closes c.pdf, whose prompt is still in the queue behind that of b.pdf.
  app_->close_tab(2);
  ASSERT_TRUE(press("password/Cancel"));
  ASSERT_TRUE(app_->password_prompt);
  EXPECT_EQ(app_->password_prompt->doc, b);
  frame();
  frame();
  frame({}, typed("secret"));
  frame();
  EXPECT_EQ(app_->password_prompt->password, "secret");
  frame({}, headless::stroke(SDLK_RETURN));
  ASSERT_TRUE(frames_until([&] { return app_->find_tab(b) && app_->find_tab(b)->load_state.is_ready(); }));
  EXPECT_FALSE(app_->password_prompt);
  // Nobody answered the prompt of c.pdf, yet it must not stay behind or come up after b.pdf has
  // opened.
  EXPECT_TRUE(app_->waiting_prompts.empty());
  // Three were opened, c.pdf was closed and a.pdf cancelled, which leaves b.pdf.
  EXPECT_EQ(app_->tabs.size(), 1u);
}

TEST_F(DialogsTest, QuestionTextNamesTheTabOrCountsDocumentsInThePlural) {
  // The clean tab is there to be left out: a count of all tabs would say 2 in the first question.
  open_ready(pdf("clean.pdf"));
  open_ready(pdf("Report.pdf"));
  // Set by hand, as only the wording is tested and no save follows that would need a real mark.
  app_->tabs[1].dirty = true;
  const DocId report = app_->tabs[1].doc_id;

  // Closing the window with one unsaved tab counts it in the plural form.
  WindowFrame close;
  close.close_requested = true;
  frame(close);
  ASSERT_TRUE(app_->pending_close);
  EXPECT_EQ(unsaved_marks_question(*app_),
            "1 documents have highlights or other marks that are not saved yet. Save them into the PDFs?");
  EXPECT_TRUE(drawn("unsaved/Save"));

  app_->pending_close = PendingClose{PendingClose::Kind::CloseTab, report};
  EXPECT_EQ(unsaved_marks_question(*app_),
            "Report.pdf has highlights or other marks that are not saved yet. Save them into the PDF?");
  set_language(Language::Indonesian);
  // With both tabs unsaved the count goes from 1 to 2. CloseAll concerns every tab, so its
  // document id is plain 0.
  app_->tabs[0].dirty = true;
  app_->pending_close = PendingClose{PendingClose::Kind::CloseAll, 0};
  EXPECT_EQ(unsaved_marks_question(*app_),
            "2 dokumen punya stabilo atau tanda lain yang belum disimpan. Simpan ke dalam PDF-nya?");

  // A clean tab concerns nobody: the question ends by itself.
  app_->pending_close = PendingClose{PendingClose::Kind::CloseTab, app_->tabs[0].doc_id};
  app_->tabs[0].dirty = false;
  // Asking for the text is also what ends the question: no frame runs between this call and the
  // check that pending_close is empty.
  EXPECT_EQ(unsaved_marks_question(*app_), std::nullopt);
  EXPECT_FALSE(app_->pending_close);
}

TEST_F(DialogsTest, DontSaveAndCancelAnswers) {
  // One row for each answer: what was to be closed, what the user chose, how many of the three
  // tabs remain and whether the window is to close.
  struct Case {
    PendingClose::Kind kind;
    UnsavedMarksChoice choice;
    std::size_t tabs_left;
    bool exits;
  };
  // Don't save removes one tab for CloseTab (3 - 1 = 2) and all for CloseAll. For Exit the three
  // stay, since the window takes them along. Cancel leaves everything as it was.
  const std::vector<Case> cases = {
      {PendingClose::Kind::CloseTab, UnsavedMarksChoice::DontSave, 2, false},
      {PendingClose::Kind::CloseAll, UnsavedMarksChoice::DontSave, 0, false},
      {PendingClose::Kind::Exit, UnsavedMarksChoice::DontSave, 3, true},
      {PendingClose::Kind::CloseAll, UnsavedMarksChoice::Cancel, 3, false},
  };
  for (const Case& c : cases) {
    while (!app_->tabs.empty()) app_->close_tab(0);
    // The files are never written: open_document makes the tab at once, and no frame runs in the
    // loop that could bring the engine's answer.
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) app_->open_document(dir_.file(name));
    app_->tabs[1].dirty = true;
    // The Exit row sets this, and without the reset the CloseAll row after it would start with
    // true and fail.
    app_->exit_confirmed = false;
    app_->pending_close = PendingClose{c.kind, app_->tabs[1].doc_id};
    // New for each row, so the count of requests below starts from zero.
    HeadlessUi ui;
    finish_unsaved_marks(*app_, ui, c.choice);
    EXPECT_FALSE(app_->pending_close);
    EXPECT_EQ(app_->tabs.size(), c.tabs_left) << static_cast<int>(c.kind);
    // Two tabs left does not tell which one went. That none of them is unsaved shows it was the
    // marked one in the middle.
    if (c.kind == PendingClose::Kind::CloseTab) {
      for (const DocumentTab& tab : app_->tabs) EXPECT_FALSE(tab.dirty);
    }
    EXPECT_EQ(app_->exit_confirmed, c.exits);
    EXPECT_EQ(ui.requests.size(), c.exits ? 1u : 0u);
    // Neither answer may start a save.
    EXPECT_TRUE(std::none_of(app_->tabs.begin(), app_->tabs.end(), [](const DocumentTab& t) { return t.saving; }));
  }
}

TEST_F(DialogsTest, SaveForCloseAllClosesCleanTabsAtOnceAndEachUnsavedOneWhenSaved) {
  const std::string a = pdf("a.pdf"), c = pdf("c.pdf");
  // Kept to prove later that the saves reached the disk and the tabs did not just close.
  const std::string a_before = read_file(a), c_before = read_file(c);
  open_marked(a);
  open_ready(pdf("b.pdf"));
  open_marked(c);
  app_->pending_close = PendingClose{PendingClose::Kind::CloseAll, 0};
  ASSERT_TRUE(press("unsaved/Save"));
  // The answer's frame drained no Saved reply yet: only the clean tab went.
  ASSERT_EQ(app_->tabs.size(), 2u);
  // The clean b.pdf stood between them, so c.pdf has moved from index 2 to 1.
  EXPECT_EQ(app_->tabs[0].path, a);
  EXPECT_EQ(app_->tabs[1].path, c);
  EXPECT_TRUE(app_->tabs[0].saving && app_->tabs[1].saving);
  // The question is over although the saves still run; from here each tab waits for its own Saved
  // reply.
  EXPECT_FALSE(app_->pending_close);
  ASSERT_TRUE(frames_until([&] { return app_->tabs.empty(); }));
  EXPECT_NE(read_file(a), a_before);
  EXPECT_NE(read_file(c), c_before);
  // Closing all tabs must leave the window open, so the flag that belongs to Exit stays off.
  EXPECT_FALSE(app_->exit_after_saves);
}

TEST_F(DialogsTest, SavingTheTabWhileItsQuestionIsOpenEndsTheQuestionAndKeepsTheTab) {
  open_ready(pdf("keep.pdf"));
  open_marked(pdf("marked.pdf"));
  ASSERT_TRUE(click("close 1"));  // the tab bar's close button
  ASSERT_TRUE(app_->pending_close);
  EXPECT_EQ(app_->pending_close->kind, PendingClose::Kind::CloseTab);
  EXPECT_TRUE(drawn("unsaved/Save"));

  // An ordinary Save by key while the question stands, not the question's own Save button.
  type(headless::stroke(SDLK_s, KMOD_CTRL));
  ASSERT_TRUE(frames_until([&] { return !app_->tabs[1].dirty; }));
  EXPECT_FALSE(app_->pending_close);
  EXPECT_FALSE(drawn("unsaved/Save"));
  // The tab would have closed had the save been taken for the answer to the question.
  EXPECT_EQ(app_->tabs.size(), 2u);
}

TEST_F(DialogsTest, SaveOnExitSavesEveryUnsavedTabThenCloses) {
  const std::string a = pdf("a.pdf"), b = pdf("b.pdf");
  const std::string a_before = read_file(a), b_before = read_file(b);
  open_marked(a);
  open_marked(b);
  WindowFrame close;
  close.close_requested = true;
  frame(close);
  // The close request has led to the question and not to a closed window.
  ASSERT_TRUE(drawn("unsaved/Save"));
  ASSERT_TRUE(press("unsaved/Save"));
  // Set as soon as the answer is given, while the saves still run; it is what turns the last good
  // save into an exit.
  EXPECT_TRUE(app_->exit_after_saves);
  // Two things must hold here: a Close command in one of the frames up to the confirmation, and,
  // by the checks below, both saves finished.
  EXPECT_TRUE(frames_until_closing([&] { return app_->exit_confirmed; }));
  ASSERT_EQ(app_->tabs.size(), 2u);  // the window closes with them
  EXPECT_FALSE(app_->tabs[0].dirty || app_->tabs[1].dirty);
  EXPECT_NE(read_file(a), a_before);
  EXPECT_NE(read_file(b), b_before);
}

TEST_F(DialogsTest, AFailedSaveOnExitKeepsTheWindowAndTheMarks) {
  const std::string a = pdf("a.pdf");
  open_marked(a);
  open_marked(pdf("b.pdf"));
  // A folder now stands where the first file was: its save cannot replace it.
  std::filesystem::rename(a, dir_.file("moved.pdf"));
  // Creates the folder at the old path on its way to the inner one.
  std::filesystem::create_directories(a + "/inside");
  app_->pending_close = PendingClose{PendingClose::Kind::Exit, 0};
  ASSERT_TRUE(press("unsaved/Save"));
  // The wait ends when neither tab is saving, whatever the outcome. Waiting for exit_confirmed
  // would only run out, as it must stay false here.
  const bool closing = frames_until_closing([&] {
    return std::none_of(app_->tabs.begin(), app_->tabs.end(), [](const DocumentTab& t) { return t.saving; });
  });
  EXPECT_FALSE(closing);
  EXPECT_FALSE(app_->exit_confirmed);
  // Left on, this flag could let a later, ordinary save close the window.
  EXPECT_FALSE(app_->exit_after_saves);
  ASSERT_EQ(app_->tabs.size(), 2u);
  // Each save stands for itself: a.pdf keeps its mark for another try, while b.pdf beside it is
  // saved and clean.
  EXPECT_TRUE(app_->tabs[0].dirty);
  EXPECT_FALSE(app_->tabs[1].dirty);
}

TEST(DocumentProperties, RowsSizesAndEmptyValues) {
  testing_support::TempDir dir;
  set_language(Language::English);
  // 1572864 / 1048576 = 1.5, so a megabyte is 1024 x 1024 bytes here. The 100 bytes of the small
  // file round down to 0.0.
  write_file(dir.file("big.pdf"), std::string(1572864, 'x'));
  write_file(dir.file("small.pdf"), std::string(100, 'x'));
  struct Case {
    std::string file;
    std::string size;
  };
  // gone.pdf is never written: a file that cannot be measured shows as 0.0 MB and still gets all
  // its rows.
  for (const Case& c : std::vector<Case>{{"big.pdf", "1.5 MB"}, {"small.pdf", "0.0 MB"}, {"gone.pdf", "0.0 MB"}}) {
    DocumentTab tab(dir.file(c.file), c.file, 1);
    // The page count is the length of this list; no engine or real PDF is needed, and the files
    // hold nothing but x.
    tab.page_sizes.resize(3);
    const std::vector<PropertyRow> rows = document_properties(tab);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].value, dir.file(c.file));
    EXPECT_EQ(rows[1].value, c.size) << c.file;
    EXPECT_EQ(rows[2].value, "3");
    // Rows 3 to 7 hold the document's own information, which is unset here, so each shows a dash
    // and not an empty cell.
    for (std::size_t i = 3; i < 8; ++i) EXPECT_EQ(rows[i].value, "—") << rows[i].label.en;
  }
  DocumentTab tab(dir.file("big.pdf"), "big.pdf", 1);
  tab.info.title = "Annual report";
  tab.info.producer = "Press";
  const std::vector<PropertyRow> rows = document_properties(tab);
  EXPECT_EQ(rows[3].value, "Annual report");
  // A field without a value keeps its dash even between two that are filled.
  EXPECT_EQ(rows[4].value, "—");
  EXPECT_EQ(rows[7].value, "Press");
  // A label carries both languages at once, so the Indonesian one can be read while English is
  // set.
  EXPECT_EQ(std::string(rows[7].label.id), "Produser");
}

TEST_F(DialogsTest, PropertiesGoAwayWithTheLastTab) {
  open_ready(pdf("p.pdf"));
  app_->properties_open = true;
  // Shows that a frame with a tab open leaves the window alone, so it is the missing tab that
  // closes it below.
  frame();
  EXPECT_TRUE(app_->properties_open);
  app_->close_tab(0);
  frame();
  EXPECT_FALSE(app_->properties_open);
}

TEST_F(DialogsTest, AboutMakesTheLogoOnceAndTriesAgainWithoutATextureMaker) {
  app_->about_open = true;
  WindowFrame no_textures;
  no_textures.textures = nullptr;
  // frame() hands in the counting maker; this frame goes without one.
  ImGui::NewFrame();
  // Calls update_frame directly, between ImGui's own NewFrame and Render, because the texture
  // maker has to stay null for this one frame.
  update_frame(*app_, no_textures);
  ImGui::Render();
  EXPECT_FALSE(app_->about_logo);
  // The window is drawn without its logo; the rest of it does not wait for a texture.
  EXPECT_TRUE(item_rect("about/website").has_value());
  frame();
  ASSERT_TRUE(app_->about_logo);
  EXPECT_EQ(app_->about_logo->width(), 256u);
  EXPECT_TRUE(item_rect("about/logo").has_value());
  const ItemRect logo = *item_rect("about/logo");
  // The texture is 256 pixels wide but drawn at 72, with half a pixel allowed for rounding.
  EXPECT_NEAR(logo.max.x - logo.min.x, 72, 0.5);
  EXPECT_NEAR(logo.max.y - logo.min.y, 72, 0.5);
  frame();
  // Two frames had a maker, yet only one texture was made: the first is kept and used again.
  EXPECT_EQ(textures_.made, 1);
}

TEST(About, VersionAndWebAddressTexts) {
  set_language(Language::English);
  EXPECT_EQ(about_version_text(true), std::string(APP_VERSION) + " (installed)");
  set_language(Language::Indonesian);
  EXPECT_EQ(about_version_text(false), std::string(APP_VERSION) + " (portabel)");
  set_language(Language::English);
  // Each row is an address, its host name and its home page. The host loses scheme, port and path.
  // The home page keeps the port, drops path, query and fragment, and starts with https even where
  // the address said http or had no scheme.
  const std::vector<std::array<std::string, 3>> cases = {
      {"https://www.quillora.example", "www.quillora.example", "https://www.quillora.example/"},
      {"http://maker.example:8443/apps/x?y#z", "maker.example", "https://maker.example:8443/"},
      {"maker.example/about", "maker.example", "https://maker.example/"},
  };
  for (const auto& [address, host, home] : cases) {
    EXPECT_EQ(host_name_of(address), host) << address;
    EXPECT_EQ(home_page_of(address), home) << address;
  }
}
