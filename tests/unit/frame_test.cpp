#include <gtest/gtest.h>

#include "app/navigation.h"
#include "app_fixture.h"
#include "ui/central_panel.h"

using testing_support::write_file;

namespace {
bool has_command(const WindowFrame& frame, const ViewportCommand& command) {
  return std::find(frame.commands.begin(), frame.commands.end(), command) != frame.commands.end();
}
}  // namespace

TEST(FrameRules, PdfExtensionIgnoresCaseAndNeedsARealExtension) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/d/Report.PDF", true}, {"/d/a.pdf", true},   {"/d/.pdf", false},       {"/d/notes.pdf.txt", false},
      {"/d/scan", false},      {"/d/x.Pdf", true},   {"/d.pdf/scan", false},   {"..", false},
      {"rel/b.pDf", true},     {"/d/a.", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(has_pdf_extension(path), expected) << path;
}

TEST(StartPage, RecentEntriesShowTheFileNameOrNothing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/d/Report.pdf", "Report.pdf"}, {"docs/a.pdf/", "a.pdf"}, {"/d/a.pdf/.", "a.pdf"}, {"b.pdf", "b.pdf"},
      {"/", ""},                       {"/d/..", ""},            {".", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(file_name_of(path), name) << path;
}

class FrameTest : public AppFixture {};

TEST_F(FrameTest, DroppedFilesOpenPdfsAndReportTheLastRefusedOne) {
  const std::string report = pdf("Report.PDF");
  WindowFrame input;
  input.dropped_files = {dir_.file("notes.pdf.txt"), report, dir_.file(".pdf"), dir_.file("scan")};
  frame(std::move(input));
  ASSERT_EQ(app_->tabs.size(), 1u);
  EXPECT_EQ(app_->tabs[0].path, report);
  EXPECT_EQ(app_->status_text, dir_.file("scan") + " is not a PDF file.");
  // The Open really reached the worker: the tab becomes ready.
  EXPECT_TRUE(frames_until([&] { return app_->tabs[0].load_state.is_ready(); }));
}

TEST_F(FrameTest, TitleFollowsTheActiveTabAndIsSentOnlyWhenItChanges) {
  WindowFrame first = frame();
  EXPECT_TRUE(has_command(first, viewport::Title{"Quillora"}));
  EXPECT_TRUE(frame().commands.empty());

  DocumentTab& tab = open_ready(pdf("guide.pdf"));
  EXPECT_EQ(app_->window_title, "guide.pdf — Quillora");
  tab.dirty = true;
  WindowFrame marked = frame();
  EXPECT_TRUE(has_command(marked, viewport::Title{"• guide.pdf — Quillora"}));
  EXPECT_TRUE(frame().commands.empty());
}

TEST_F(FrameTest, CloseGuardCancelsWhileTabsAreUnsaved) {
  open_ready(pdf("a.pdf"));
  open_ready(pdf("b.pdf"));
  app_->tabs[0].dirty = app_->tabs[1].dirty = true;

  WindowFrame close;
  close.close_requested = true;
  WindowFrame guarded = frame(close);
  EXPECT_TRUE(has_command(guarded, viewport::CancelClose{}));
  ASSERT_TRUE(app_->pending_close);
  EXPECT_EQ(app_->pending_close->kind, PendingClose::Kind::Exit);

  // Once the user chose not to save, the next request goes through.
  app_->pending_close.reset();
  app_->exit_confirmed = true;
  EXPECT_FALSE(has_command(frame(close), viewport::CancelClose{}));
  EXPECT_FALSE(app_->pending_close);
}

TEST_F(FrameTest, PinchAndCtrlWheelZoomThresholds) {
  DocumentTab& tab = open_ready(pdf("z.pdf"));
  tab.fit = FitMode::Width;
  tab.zoom = 1.0f;

  WindowFrame tiny;
  tiny.pinch = 1.0009f;
  frame(tiny);
  EXPECT_EQ(tab.fit, FitMode::Width);  // within 0.001 of 1: nothing at all
  // The document view's fit width has set the zoom for the window by now.
  const float fitted = tab.zoom;
  const std::uint64_t generation = tab.render_generation;

  WindowFrame small;
  small.zoom_delta = 1.004f;
  frame(small);
  EXPECT_EQ(tab.fit, FitMode::Zoom);  // too small to change the zoom, but free zoom now
  EXPECT_EQ(tab.zoom, fitted);
  EXPECT_EQ(tab.render_generation, generation);

  WindowFrame huge;
  huge.pinch = 50.0f;
  frame(huge);
  EXPECT_EQ(tab.zoom, 8.0f);
  EXPECT_EQ(tab.render_generation, generation + 1);
  EXPECT_EQ(tab.scroll_request.pending, 0);  // taken by the document view in the same frame
}

TEST_F(FrameTest, CopyAndSelectAllOnlyOutsideTextFieldsWithAReadyDocument) {
  WindowFrame keys;
  keys.key_presses = {{SDLK_a, KMOD_LCTRL}};
  frame(keys);
  EXPECT_EQ(app_->tool, Tool::Hand);  // the start page: nothing

  DocumentTab& tab = open_ready(pdf("s.pdf"));
  frame(keys);
  EXPECT_EQ(app_->tool, Tool::SelectText);
  ASSERT_TRUE(tab.selection);
  EXPECT_EQ(tab.selection->cursor, TextSelection::kToEndOfPage);
  EXPECT_TRUE(tab.chars_requested.contains(0));

  // Shift held beyond the chord's own still selects all.
  tab.selection.reset();
  keys.key_presses = {{SDLK_a, KMOD_LCTRL | KMOD_LSHIFT}};
  frame(keys);
  EXPECT_TRUE(tab.selection);
}

TEST_F(FrameTest, CentralPanelStartPageLinksOpenRecentFiles) {
  // A click on the first recent file's link, in the middle of the window.
  app_->recent_files = {dir_.file("gone.pdf")};
  frame();
  ImGuiIO& io = ImGui::GetIO();
  // The link is centred; find it by sweeping the rows below the heading.
  bool opened = false;
  for (float y = 200; y < 500 && !opened; y += 4) {
    io.MousePos = ImVec2(590, y);
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    opened = app_->status_text == dir_.file("gone.pdf") + " no longer exists.";
  }
  EXPECT_TRUE(opened);
  EXPECT_TRUE(app_->recent_files.empty());
}
