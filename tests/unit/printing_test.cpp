// The print command from the user-interface side: the page list, the job the
// dialog's choice starts, the status texts, and the progress row.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "app/dispatch.h"
#include "app/printing.h"
#include "app_fixture.h"
#include "support/recording_printer.h"
#include "ui/print_progress.h"

using testing_support::PrinterCalls;
using testing_support::RecordingPrinter;

// Ranges go in 1-based and inclusive, and the list comes out as 0-based indices in ascending
// order, each page once. For example {5, 3} on 4 pages is turned round to 3 to 5, cut to 3 to 4,
// and gives indices 2 and 3. Page 0 counts as page 1.
TEST(PrintPageList, RangesAreClampedToTheDocument) {
  using Ranges = std::optional<std::vector<PrintPageRange>>;
  struct Case {
    std::uint16_t n;
    // No value means the whole document.
    Ranges ranges;
    std::vector<std::uint16_t> want;
  };
  const Case cases[] = {
      {3, std::nullopt, {0, 1, 2}},
      {4, Ranges{{{5, 3}}}, {2, 3}},  // reversed, and beyond the end
      {4, Ranges{{{0, 0}}}, {0}},
      {5, Ranges{{{7, 9}}}, {4}},  // wholly beyond: the last page
      {5, Ranges{{{2, 2}}}, {1}},
      {5, Ranges{{{4, 5}, {1, 2}, {2, 3}}}, {0, 1, 2, 3, 4}},  // several, overlapping
      {1, Ranges{{{1, 1}}}, {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(print_page_list(c.n, c.ranges), c.want);
}

class PrintingTest : public AppFixture {
 protected:
  // Goes through dispatch_action, so that the refusal of a second Print is tested along with the
  // command itself.
  void run(UiAction action) { dispatch_action(*app_, ui_, action); }
};

TEST_F(PrintingTest, ChosenPrinterStartsTheJobAndTheReplyEndsIt) {
  DocumentTab& tab = open_ready(pdf("three.pdf", 3));
  // The record is shared with the device, because the device itself moves into the job and is gone
  // by the time the test reads what it did.
  auto calls = std::make_shared<PrinterCalls>();
  PrinterDc dc(std::make_unique<RecordingPrinter>(calls, 400, 500, 300));
  // Pages 2 to 9 of a three-page document are cut to 2 and 3, hence the total of 2 below.
  start_print(*app_, tab, PrintDialogChosen{std::move(dc), std::vector<PrintPageRange>{{2, 9}}});
  // The pair is pages done, then total, and it is set before any frame has run.
  EXPECT_EQ(app_->print_progress, std::make_pair(std::uint64_t{0}, std::uint64_t{2}));
  EXPECT_EQ(app_->status_text, "Printing 2 pages…");

  // A second Print while the job runs is refused without a dialog.
  run(UiAction::Print);
  EXPECT_EQ(app_->status_text, "Still printing — wait, or cancel it first.");

  // Frames have to run for the worker's reply to clear the progress. The record is read only after
  // that, when the job has finished with the device.
  ASSERT_TRUE(frames_until([&] { return !app_->print_progress; }));
  EXPECT_EQ(app_->status_text, "2 pages sent to the printer.");
  EXPECT_EQ(calls->job_name, "three.pdf");
  EXPECT_EQ(calls->draws.size(), 2u);
  EXPECT_TRUE(calls->deleted);
}

TEST_F(PrintingTest, DialogFailuresAndCancelGiveTheirStatus) {
  DocumentTab& tab = open_ready(pdf("three.pdf", 3));
  // A marker text: cancelling the dialog must leave whatever the status bar showed.
  app_->status_text = "before";
  start_print(*app_, tab, PrintDialogCancelled{});
  EXPECT_EQ(app_->status_text, "before");
  EXPECT_FALSE(app_->print_progress);

  // The context comes before the error it wraps, so the status reads from the general to the
  // particular.
  start_print(*app_, tab,
              PrintDialogFailed{Error("printer gone").context("the printer gave no device context")});
  EXPECT_EQ(app_->status_text, "Cannot print: the printer gave no device context: printer gone");
  EXPECT_FALSE(app_->print_progress);

  // Only the lead-in is translated; the error's own text passes through unchanged. The next test
  // still starts in English, because the listener in process_state.cpp resets the language.
  set_language(Language::Indonesian);
  start_print(*app_, tab, PrintDialogFailed{Error("x")});
  EXPECT_EQ(app_->status_text, "Tidak bisa mencetak: x");
}

// The text names the page being worked on, done + 1, but never more than the total: 2 of 5 done
// gives page 3 and 2/5 = 0.4, while 5 or 9 done both give page 5 and a full bar. A total of 0 must
// give 0, not a division by zero.
TEST(PrintProgressRow, FractionAndBarText) {
  struct Case {
    // Total first, the reverse of the order in print_progress.
    std::uint64_t total, done;
    float fraction;
    const char* text;
  };
  const Case cases[] = {
      {5, 0, 0.0f, "Printing page 1 of 5"},
      {5, 2, 0.4f, "Printing page 3 of 5"},
      {5, 5, 1.0f, "Printing page 5 of 5"},
      {0, 0, 0.0f, "Printing page 0 of 0"},
      {5, 9, 1.0f, "Printing page 5 of 5"},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(print_fraction(c.total, c.done), c.fraction);
    EXPECT_EQ(print_bar_text(c.total, c.done), c.text);
  }
}

TEST_F(PrintingTest, RowShowsWhilePrintingAndEachCancelClickSetsTheFlag) {
  frame();
  EXPECT_EQ(ImGui::FindWindowByName("##print_progress"), nullptr);

  // Set by hand with no job behind it, so no reply arrives to clear it and the row stays for the
  // whole test.
  app_->print_progress = std::make_pair(std::uint64_t{1}, std::uint64_t{4});
  frame();
  ImGuiWindow* row = ImGui::FindWindowByName("##print_progress");
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->Active);
  ImGuiWindow* status_bar = ImGui::FindWindowByName("##status_bar");
  ASSERT_NE(status_bar, nullptr);
  EXPECT_NEAR(row->Pos.y + row->Size.y, ImGui::GetIO().DisplaySize.y, 0.5f) << "along the bottom edge";
  EXPECT_NEAR(status_bar->Pos.y + status_bar->Size.y, row->Pos.y, 0.5f) << "the status bar just above it";

  // Cancel follows the spinner and the 220-point bar.
  frame();  // the strips above take the heights their contents settled at
  row = ImGui::FindWindowByName("##print_progress");
  const ImGuiStyle& style = ImGui::GetStyle();
  const float fh = ImGui::GetFrameHeight();
  const std::optional<ItemRect> cancel = item_rect("print/Cancel");
  ASSERT_TRUE(cancel);
  // The spinner is one frame height wide, so fh stands for its width here.
  EXPECT_NEAR(cancel->min.x, row->Pos.x + row->WindowPadding.x + fh + style.ItemSpacing.x + 220 + style.ItemSpacing.x,
              0.5f);
  for (int click_count = 0; click_count < 2; ++click_count) {
    // Cleared before each click, so the second pass shows that a repeated click sets the flag
    // again and does not just find it set.
    app_->engine.cancel_print->store(false);
    ASSERT_TRUE(click("print/Cancel"));
    EXPECT_TRUE(app_->engine.cancel_print->load()) << "click " << click_count;
    EXPECT_EQ(app_->status_text, "Cancelling printing…");
    EXPECT_TRUE(app_->print_progress) << "the row stays until the worker reports the end";
  }

  app_->full_screen = true;
  frame();
  // ImGui still finds a window by name once it has been drawn, so the test is Active, not a null
  // pointer as at the start.
  EXPECT_FALSE(ImGui::FindWindowByName("##print_progress")->Active) << "full screen hides it";
}
