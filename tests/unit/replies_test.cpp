#include <gtest/gtest.h>

#include "app/positions.h"
#include "app_fixture.h"

namespace {
// A white, opaque image of 2 x 2 pixels; the 16 bytes have to agree with the width and height
// given after the serial.
reply::Rendered rendered(DocId doc, std::uint16_t page, std::uint64_t serial, RenderKind kind = RenderKind::Page) {
  return reply::Rendered{std::vector<std::uint8_t>(4 * 2 * 2, 255), doc, serial, 2, 2, page, kind};
}
}  // namespace

class RepliesTest : public AppFixture {
 protected:
  // The handler runs inside this call, so its effects can be checked on the next line.
  void apply(EngineReply reply) { apply_engine_reply(*app_, ui_, std::move(reply)); }
};

TEST_F(RepliesTest, RenderedImagesKeepTheNewestSerialAndClosedTabsMakeNoTexture) {
  DocumentTab& tab = open_ready(pdf("r.pdf"));
  // Counted from here so that textures made while opening the tab do not matter.
  const int before = textures_.made;
  apply(rendered(tab.doc_id, 0, 5));
  apply(rendered(tab.doc_id, 0, 4));  // older: dropped
  EXPECT_EQ(tab.page_textures.at(0).serial, 5u);
  // A heavy page sends a narrow preview and then the whole image under one serial. If equal
  // serials were dropped, the preview would stay on screen.
  apply(rendered(tab.doc_id, 0, 5));  // equal: replaces
  EXPECT_EQ(textures_.released, 1);
  apply(rendered(tab.doc_id, 1, 0, RenderKind::Thumbnail));
  EXPECT_TRUE(tab.thumbnails.contains(1));
  apply(rendered(999, 0, 9));
  // Three textures: the first image, its replacement with the same serial, and the thumbnail. The
  // older image and the one for document 999, which has no tab, must add none.
  EXPECT_EQ(textures_.made - before, 3);
}

TEST_F(RepliesTest, OpenedRestoresTheRememberedView) {
  struct Case {
    Position stored;
    float zoom;
    FitMode fit;
    PageLayout layout;
    std::uint16_t page;
    bool message;
  };
  // Pages count from 0, so of three pages 2 is the last, and the status line calls it page 3. A
  // stored zoom is used only with the fit "zoom": 3.0 stored with "page" leaves 1.0, while 12.0
  // with "zoom" is cut to 8.0. An unknown layout name falls back to Continuous. Landing on the
  // first page is not announced.
  const std::vector<Case> cases = {
      {{0, 2.0f, "zoom", "facing", 0}, 2.0f, FitMode::Zoom, PageLayout::Facing, 0, false},
      {{2, 3.0f, "page", "single", 0}, 1.0f, FitMode::Page, PageLayout::Single, 2, true},
      {{3, 12.0f, "zoom", "sideways", 0}, 8.0f, FitMode::Zoom, PageLayout::Continuous, 0, false},
      // The page count itself is beyond the last page; "width" leaves the zoom alone.
      {{3, 1.5f, "width", "single", 0}, 1.0f, FitMode::Width, PageLayout::Single, 0, false},
  };
  const std::string path = pdf("p.pdf", 3);
  for (const Case& c : cases) {
    app_->positions.entries[position_key(path)] = c.stored;
    app_->tabs.clear();
    app_->status_text.clear();
    // The reply names only the id 77; the tab found by it supplies the path under which the
    // position was stored.
    app_->tabs.emplace_back(path, "p.pdf", 77);
    apply(reply::Opened{{{612, 792}, {612, 792}, {612, 792}}, {}, {}, 77, FormKind::None});
    const DocumentTab& tab = app_->tabs[0];
    EXPECT_EQ(tab.zoom, c.zoom) << c.stored.fit;
    EXPECT_EQ(tab.fit, c.fit);
    EXPECT_EQ(tab.layout, c.layout);
    EXPECT_EQ(tab.current_page, c.page);
    EXPECT_EQ(app_->status_text.starts_with("Opened at page 3, where you left off"), c.message) << app_->status_text;
  }
  // A closed tab's Opened still shows the form notice.
  app_->tabs.clear();
  apply(reply::Opened{{}, {}, {}, 78, FormKind::Xfa});
  EXPECT_TRUE(app_->status_text.starts_with("This is an XFA form")) << app_->status_text;
  // A document opened without its form says why in the status line, also
  // when it reopens at a remembered page.
  app_->positions.entries[position_key(path)] = Position{2, 1.0f, "page", "single", 0};
  app_->tabs.emplace_back(path, "p.pdf", 79);
  apply(reply::Opened{{{612, 792}, {612, 792}, {612, 792}}, {}, {}, 79, FormKind::None, "its form was left out"});
  EXPECT_EQ(app_->tabs[0].current_page, 2u);
  // The whole line is compared: the notice takes the place of "Opened at page 3", although that
  // page was restored.
  EXPECT_EQ(app_->status_text, "its form was left out");
}

TEST_F(RepliesTest, AnOpenThatTakesLongIsReportedOnce) {
  const auto start = std::chrono::steady_clock::now();
  app_->tabs.emplace_back("/tmp/slow.pdf", "slow.pdf", 41);
  app_->tabs.emplace_back("/tmp/locked.pdf", "locked.pdf", 42);
  app_->tabs[0].waiting_since = app_->tabs[1].waiting_since = start;
  app_->password_prompt = PasswordPrompt{"/tmp/locked.pdf", "", 42, false};
  // The time is an argument, so nothing sleeps. One millisecond short of the limit stays silent
  // and the exact limit reports.
  report_slow_opens(*app_, start + kSlowOpen - std::chrono::milliseconds(1));
  EXPECT_EQ(app_->status_text, "");
  report_slow_opens(*app_, start + kSlowOpen);
  EXPECT_TRUE(app_->status_text.starts_with("Still opening slow.pdf: the PDF engine has been busy for more than 5 "
                                            "seconds."))
      << app_->status_text;
  app_->status_text.clear();
  report_slow_opens(*app_, start + 2 * kSlowOpen);
  EXPECT_EQ(app_->status_text, "") << "once per tab; the tab behind the password dialog is not waiting on the engine";
  app_->password_prompt.reset();
  // The wait behind the dialog does not count. The call at twice the limit still saw the prompt
  // and started the wait afresh, so the report is due at three times the limit, not at once.
  report_slow_opens(*app_, start + 3 * kSlowOpen - std::chrono::milliseconds(1));
  EXPECT_EQ(app_->status_text, "");
  report_slow_opens(*app_, start + 3 * kSlowOpen);
  EXPECT_TRUE(app_->status_text.starts_with("Still opening locked.pdf")) << app_->status_text;

  // Nor is a tab whose prompt waits behind another document's.
  app_->tabs.emplace_back("/tmp/queued.pdf", "queued.pdf", 43);
  app_->tabs.back().waiting_since = start;
  app_->password_prompt = PasswordPrompt{"/tmp/other.pdf", "", 44, false};
  app_->waiting_prompts = {PasswordPrompt{"/tmp/queued.pdf", "", 43, false}};
  app_->status_text.clear();
  // This tab has waited four times the limit, so only its queued prompt keeps it silent; the other
  // two tabs have had their one report.
  report_slow_opens(*app_, start + 4 * kSlowOpen);
  EXPECT_EQ(app_->status_text, "");
}

TEST_F(RepliesTest, MarkRemovalShiftsTheUndoList) {
  DocumentTab& tab = open_ready(pdf("m.pdf", 8));
  // Entries are (page, index of the mark on that page). Removing index 2 on page 5 drops {5, 2}
  // and moves {5, 4} down to {5, 3}; {5, 1} lies below it and {6, 3} is on another page, so both
  // stay.
  tab.undo_marks = {{5, 1}, {5, 2}, {5, 4}, {6, 3}};
  const std::uint64_t generation = tab.render_generation;
  tab.requested_renders.insert(RenderKey{0, 5, RenderKind::Thumbnail});
  apply(reply::MarksChanged{{}, reply::MarkOutcome{MarkChange::Removed, 2}, tab.doc_id, 5});
  EXPECT_EQ(tab.undo_marks, (std::vector<std::pair<std::uint16_t, std::uint64_t>>{{5, 1}, {5, 3}, {6, 3}}));
  EXPECT_TRUE(tab.dirty);
  EXPECT_EQ(tab.render_generation, generation + 1);
  // The request must be forgotten, or the thumbnail would count as already asked for and keep
  // showing the removed mark.
  EXPECT_FALSE(tab.requested_renders.contains(RenderKey{0, 5, RenderKind::Thumbnail}));
  EXPECT_EQ(app_->status_text, "Mark removed. Ctrl+S saves the change.");

  apply(reply::MarksChanged{{}, std::unexpected(std::string("bad")), tab.doc_id, 5});
  EXPECT_EQ(app_->status_text, "The mark could not be changed: bad");
  // Still one more than at the start: a failed change does not make the page be drawn again.
  EXPECT_EQ(tab.render_generation, generation + 1);
}

TEST_F(RepliesTest, PopupsRemovedWithAMarkShiftTheUndoListToo) {
  DocumentTab& tab = open_ready(pdf("m.pdf", 8));
  // The mark at 2 went with its popups at 1 and 4.
  tab.undo_marks = {{5, 0}, {5, 3}, {5, 5}, {5, 7}, {6, 6}};
  apply(reply::MarksChanged{{}, reply::MarkOutcome{MarkChange::Removed, 2, {1, 4}}, tab.doc_id, 5});
  // Indices 1, 2 and 4 are gone, and each entry drops by the number of removed indices below it: 3
  // loses two and becomes 1, 5 loses three and becomes 2, 7 becomes 4.
  EXPECT_EQ(tab.undo_marks, (std::vector<std::pair<std::uint16_t, std::uint64_t>>{{5, 0}, {5, 1}, {5, 2}, {5, 4}, {6, 6}}));
}

TEST_F(RepliesTest, SavedInPlaceClosesTheWindowOnceNothingIsUnsaved) {
  open_ready(pdf("a.pdf"));
  open_ready(pdf("b.pdf"));  // may move the first tab: read the ids from the list
  const DocId da = app_->tabs[0].doc_id, db = app_->tabs[1].doc_id;
  app_->tabs[0].dirty = app_->tabs[0].saving = true;
  app_->tabs[1].dirty = app_->tabs[1].saving = true;
  app_->exit_after_saves = true;

  apply(reply::Saved{app_->tabs[0].path, std::nullopt, da, true});
  EXPECT_FALSE(app_->tabs[0].dirty);
  EXPECT_TRUE(ui_.requests.empty());  // b is still saving
  apply(reply::Saved{app_->tabs[1].path, std::nullopt, db, true});
  EXPECT_TRUE(app_->exit_confirmed);
  EXPECT_EQ(ui_.requests, std::vector<HeadlessUi::Request>{HeadlessUi::Request::Close});
  EXPECT_EQ(app_->status_text, "Saved: " + app_->tabs[1].path);

  // A copy leaves the tab's own flags alone.
  app_->tabs[0].dirty = app_->tabs[0].saving = true;
  // The id is that of the first tab, so only the final false marks this as a copy. Clearing dirty
  // here would lose track of changes not yet in the tab's own file.
  apply(reply::Saved{dir_.file("copy.pdf"), std::nullopt, da, false});
  EXPECT_TRUE(app_->tabs[0].dirty);
  EXPECT_TRUE(app_->tabs[0].saving);
  EXPECT_EQ(app_->status_text, "Copy saved: " + dir_.file("copy.pdf"));

  // A failed save keeps the window open and the tab unsaved.
  app_->exit_confirmed = false;
  app_->exit_after_saves = true;
  app_->tabs[0].dirty = app_->tabs[0].saving = true;
  apply(reply::Saved{app_->tabs[0].path, std::string("disk full"), da, true});
  // The wish to exit is dropped too, so a later successful save does not close the window
  // unexpectedly.
  EXPECT_FALSE(app_->exit_after_saves);
  EXPECT_TRUE(app_->tabs[0].dirty);
  EXPECT_FALSE(app_->tabs[0].saving);
  EXPECT_EQ(app_->status_text, "Could not save: disk full");
}

TEST_F(RepliesTest, PrintFinishedTextsFollowTheLanguageAndTheCancelFlag) {
  app_->print_progress = std::make_pair(1u, 4u);
  // The flag, not the text, marks a cancelled job: the Indonesian reason is not shown.
  apply(reply::PrintFinished{reply::PrintFailed{"dibatalkan", true}});
  EXPECT_EQ(app_->status_text, "Printing cancelled.");
  EXPECT_FALSE(app_->print_progress);
  set_language(Language::Indonesian);
  apply(reply::PrintFinished{reply::PrintSucceeded{4}});
  EXPECT_EQ(app_->status_text, "4 halaman dikirim ke printer.");
  apply(reply::PrintFinished{reply::PrintFailed{"no paper", false}});
  EXPECT_EQ(app_->status_text, "Gagal mencetak: no paper");
}

TEST_F(RepliesTest, SearchResultsMoveToTheFirstHitWithHistory) {
  DocumentTab& tab = open_ready(pdf("s.pdf", 5));
  // Clears what opening the tab left behind, so that pending counts only the searches below.
  tab.scroll_request = {};
  apply(reply::SearchResults{"none", {}, tab.doc_id});
  EXPECT_EQ(tab.scroll_request.pending, 0);
  EXPECT_TRUE(tab.back_stack.empty());
  EXPECT_EQ(tab.search_results_query, "none");

  apply(reply::SearchResults{"here", {SearchHit{{}, 0}}, tab.doc_id});
  EXPECT_EQ(tab.scroll_request.pending, 1);  // same page: still scrolls
  EXPECT_TRUE(tab.back_stack.empty());
  apply(reply::SearchResults{"later", {SearchHit{{}, 3}, SearchHit{{}, 4}}, tab.doc_id});
  EXPECT_EQ(tab.scroll_request.target, 3);
  // The jump goes to the first hit, page 3, and the page left behind, 0, is kept for going back.
  EXPECT_EQ(tab.back_stack, std::vector<std::uint16_t>{0});
}

TEST_F(RepliesTest, PageTextGoesToTheClipboardUnlessItIsBlank) {
  // Blank text comes first, while the clipboard is still unset, to show that it writes nothing at
  // all. Page 2 of the reply is page 3 to the user.
  apply(reply::PageText{" \n\t", 1, 2});
  EXPECT_FALSE(ui_.clipboard_text);
  EXPECT_EQ(app_->status_text, "Text of page 3 is empty — there is no text there (perhaps a scan).");
  apply(reply::PageText{"  Page 1\n", 1, 0});
  EXPECT_EQ(ui_.clipboard_text, "  Page 1\n");  // copied untrimmed
  EXPECT_EQ(app_->status_text, "Text of page 1 copied to the clipboard.");
}

TEST_F(RepliesTest, SnapshotWithoutADisplayReportsTheClipboardFailure) {
  DocumentTab& tab = open_ready(pdf("n.pdf"));
  tab.snapshot.state = SnapshotState::CopyRequested;
  apply(reply::Snapshot{RgbaImage{1, 1, {0, 0, 0, 255}}, tab.doc_id});
  // The state leaves CopyRequested even though the copy failed.
  EXPECT_EQ(tab.snapshot.state, SnapshotState::Present);
  EXPECT_EQ(app_->status_text, "Could not copy the area: there is no X display for the clipboard");
  apply(reply::Snapshot{std::unexpected(std::string("page gone")), 42});
  EXPECT_EQ(app_->status_text, "Could not copy the area: page gone");
}

TEST_F(RepliesTest, OpenFailureAndEngineFailureReachTheCentralPanel) {
  app_->tabs.emplace_back(dir_.file("x.pdf"), "x.pdf", 5);
  apply(reply::OpenFailed{"not a PDF", 5});
  // This failure belongs to one tab and is kept in its load state; the engine's own failure below
  // names no document and goes to the app.
  EXPECT_EQ(app_->tabs[0].load_state, LoadState::failed("not a PDF"));
  apply(reply::NeedPassword{dir_.file("x.pdf"), 5, true});
  ASSERT_TRUE(app_->password_prompt);
  EXPECT_TRUE(app_->password_prompt->retry);
  apply(reply::EngineFailed{"memuat PDFium: gone"});
  EXPECT_EQ(app_->engine_error, "memuat PDFium: gone");
}
