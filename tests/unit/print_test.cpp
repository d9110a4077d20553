// Printing through the engine worker: the page geometry against a recording
// device, and whole jobs through a private CUPS scheduler's cups-pdf queue.
#include <unistd.h>

#include <cups/cups.h>

#include <atomic>

#include <gtest/gtest.h>

#include "platform/cups_printer.h"
#include "support/cups_server.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "support/recording_printer.h"

using namespace testing_support;

namespace {

using Draw = PrinterCalls::Draw;

// One page, black in its top-left tenth (by each side).
testpdf::Page corner_page(float w, float h) {
  // PDF heights start at the bottom, so the top tenth begins at 0.9 h: on a 200 x 300 page the
  // black runs from 0 to 20 across and from 270 to 300 up. One marked corner is enough to show
  // whether a page was turned.
  return {w, h, testpdf::black_rect(0, h * 0.9f, w * 0.1f, h * 0.1f)};
}

// What one job sent back: the progress replies in order of arrival, then the final outcome.
struct Printed {
  std::vector<reply::PrintProgress> progress;
  reply::PrintFinished finished;
};

// Sends the job and collects the replies up to PrintFinished.
Printed print(Worker& worker, PrintJob job) {
  worker.send(cmd::Print{std::move(job)});
  Printed out;
  while (true) {
    // The limit holds for each reply, not for the whole job. When it runs out, the failure is
    // recorded and the caller gets the progress so far with a default outcome. Replies of other
    // kinds are passed over.
    std::optional<EngineReply> reply = worker.next(std::chrono::seconds(120));
    if (!reply) {
      ADD_FAILURE() << "no PrintFinished";
      return out;
    }
    if (auto* p = std::get_if<reply::PrintProgress>(&*reply)) {
      out.progress.push_back(*p);
    } else if (auto* f = std::get_if<reply::PrintFinished>(&*reply)) {
      out.finished = std::move(*f);
      return out;
    }
  }
}

// Writes to cancelled only when the job failed, so callers set it to false first. The "(success)"
// text lets a table compare both outcomes as strings.
std::string failure_text(const reply::PrintFinished& finished, bool* cancelled = nullptr) {
  auto* failed = std::get_if<reply::PrintFailed>(&finished.outcome);
  if (failed == nullptr) return "(success)";
  if (cancelled) *cancelled = failed->cancelled;
  return failed->error;
}

// Whether the pixel at a fraction of a B, G, R, A image is dark.
bool dark(const std::vector<std::uint8_t>& bgra, int width, int height, double fx, double fy) {
  // The fractions must stay below 1 to remain inside the image. At 0.02 of a 300 x 450 image the
  // pixel is (6, 9).
  const int x = static_cast<int>(fx * width);
  const int y = static_cast<int>(fy * height);
  // Looks at the green byte alone, which is enough for pages of pure black and white.
  return bgra[(std::size_t(y) * width + x) * 4 + 1] < 128;
}

}  // namespace

TEST(PrintGeometry, TurnFitResolutionAndPlacement) {
  Worker worker;
  testpdf::Document doc;
  doc.pages = {corner_page(200, 300), corner_page(300, 200), corner_page(200, 200)};
  worker.open(1, testpdf::write(worker.dir.file("shapes.pdf"), doc));
  struct Case {
    const char* what;
    std::uint16_t page;
    int hr, vr, dpi;
    Draw want;
    bool turned;
  };
  // The wanted values are the target's left, top, width and height, then the image's width, height
  // and bytes per row (four per pixel). In the first case a 200 x 300 page on 400 x 450 is scaled
  // by min(2, 1.5) = 1.5 to 300 x 450, which leaves (400 - 300) / 2 = 50 on the left. With 401 the
  // margin is 50.5 and becomes 51. A square page counts as not wide, so only the wider area turns
  // it.
  const Case cases[] = {
      {"portrait on portrait, 300 dpi", 0, 400, 450, 300, {50, 0, 300, 450, 300, 450, 1200}, false},
      {"600 dpi renders at half and stretches", 0, 400, 450, 600, {50, 0, 300, 450, 150, 225, 600}, false},
      {"150 dpi renders at device resolution", 0, 400, 450, 150, {50, 0, 300, 450, 300, 450, 1200}, false},
      {"0 dpi counts as 72", 0, 400, 450, 0, {50, 0, 300, 450, 300, 450, 1200}, false},
      {"half a pixel of margin rounds away from zero", 0, 401, 450, 300, {51, 0, 300, 450, 300, 450, 1200}, false},
      {"landscape on portrait is turned", 1, 400, 450, 300, {50, 0, 300, 450, 300, 450, 1200}, true},
      {"portrait on landscape is turned", 0, 450, 400, 300, {0, 50, 450, 300, 450, 300, 1800}, true},
      {"square on a wider area is turned", 2, 450, 400, 300, {25, 0, 400, 400, 400, 400, 1600}, true},
      {"square on a taller area is not", 2, 400, 450, 300, {0, 25, 400, 400, 400, 400, 1600}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record is shared because the device itself moves into the job and is deleted there; the
    // calls and images stay readable afterwards.
    auto calls = std::make_shared<PrinterCalls>();
    auto device = std::make_unique<RecordingPrinter>(calls, c.hr, c.vr, c.dpi);
    // Has to be set before the job starts, as the pixel checks below read the stored image.
    device->keep_images = true;
    Printed out = print(worker, PrintJob{1, PrinterDc(std::move(device)), {c.page}, "shapes.pdf"});
    ASSERT_TRUE(std::holds_alternative<reply::PrintSucceeded>(out.finished.outcome)) << failure_text(out.finished);
    ASSERT_EQ(calls->draws.size(), 1u);
    EXPECT_EQ(calls->draws[0], c.want);
    // The page's black corner is its top-left one; a quarter turn clockwise
    // takes it to the image's top-right.
    const auto& image = calls->images[0];
    const int w = calls->draws[0].image_w, h = calls->draws[0].image_h;
    // The probes lie well inside the black tenth, and exactly one of the two corners must be dark,
    // so a turn the other way would fail as well.
    EXPECT_EQ(dark(image, w, h, 0.02, 0.02), !c.turned);
    EXPECT_EQ(dark(image, w, h, 0.98, 0.02), c.turned);
    EXPECT_FALSE(dark(image, w, h, 0.5, 0.5)) << "a white background";
  }
}

TEST(PrintJobs, CallsProgressAndOutcomes) {
  Worker worker;
  testpdf::Document doc;
  for (int i = 0; i < 5; ++i) doc.pages.push_back(corner_page(200, 300));
  worker.open(1, testpdf::write(worker.dir.file("five.pdf"), doc));
  // The calls expected for each printed page, in this order; the stretch mode is set again on
  // every page before its image is drawn.
  const std::vector<std::string> page_calls{"StartPage", "SetStretchBltMode 4", "StretchDIBits", "EndPage"};

  {
    SCOPED_TRACE("two pages, one of them twice");
    auto calls = std::make_shared<PrinterCalls>();
    Printed out = print(worker, PrintJob{1, PrinterDc(std::make_unique<RecordingPrinter>(calls, 400, 450, 300)),
                                         {4, 0, 4}, "five.pdf"});
    // Repeated pages are not merged: {4, 0, 4} counts as three pages in the progress, in the
    // result and in the calls.
    ASSERT_EQ(out.progress.size(), 3u);
    EXPECT_EQ(out.progress[2].done, 3u);
    EXPECT_EQ(out.progress[2].total, 3u);
    auto* ok = std::get_if<reply::PrintSucceeded>(&out.finished.outcome);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->pages, 3u);
    std::vector<std::string> want{"StartDoc"};
    for (int i = 0; i < 3; ++i) want.insert(want.end(), page_calls.begin(), page_calls.end());
    want.push_back("EndDoc");
    EXPECT_EQ(calls->calls, want);
    EXPECT_EQ(calls->job_name, "five.pdf");
    // Read as soon as PrintFinished has arrived, so the worker must delete the device context
    // before it sends that reply.
    EXPECT_TRUE(calls->deleted);
  }

  // One job that is empty, refused or cancelled at a chosen point. The three results are what the
  // device answers, with 0 meaning refusal. last_calls is compared with the end of the call list
  // only, so an empty list there checks nothing about the calls.
  struct Case {
    const char* what;
    std::vector<std::uint16_t> pages;
    int hr;
    int start_doc, stretch, end_doc;
    int cancel_on_draw;  // sets the cancel flag during that drawing (1-based); 0: never; -1: at StartDoc
    std::size_t progress;
    std::string error;  // empty: success
    bool cancelled;
    std::vector<std::string> last_calls;
  };
  // A page counts as progress only once it is complete: a refused image gives none, although its
  // page is still ended before the abort. A cancel during the third drawing lets that page finish,
  // giving three replies, and then aborts before the fourth. A refused EndDoc fails the job even
  // after all pages went through. Errors name pages from one, so index 7 is "page 8".
  const Case cases[] = {
      {"empty page list", {}, 400, 1, -1, 1, 0, 0, "", false, {"StartDoc", "EndDoc"}},
      {"empty printable area", {0}, 0, 1, -1, 1, 0, 0, "the printer reports an empty printable area", false, {}},
      {"StartDoc refused", {0}, 400, 0, -1, 1, 0, 0, "StartDoc failed", false, {"StartDoc"}},
      {"image refused", {0, 1}, 400, 1, 0, 1, 0, 0,
       "page 1: StretchDIBits failed (the printer driver refused the image)", false, {"EndPage", "AbortDoc"}},
      {"EndDoc refused", {0}, 400, 1, -1, 0, 0, 1, "EndDoc failed", false, {"EndPage", "EndDoc"}},
      {"page beyond the document", {0, 7}, 400, 1, -1, 1, 0, 1, "page 8: PDFium could not load the page", false,
       {"EndPage", "AbortDoc"}},
      {"cancel during page 3 of 5", {0, 1, 2, 3, 4}, 400, 1, -1, 1, 3, 3, "dibatalkan", true, {"EndPage", "AbortDoc"}},
      {"cancel before the first page", {0, 1}, 400, 1, -1, 1, -1, 0, "dibatalkan", true, {"StartDoc", "AbortDoc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto calls = std::make_shared<PrinterCalls>();
    auto device = std::make_unique<RecordingPrinter>(calls, c.hr, 450, 300);
    // The answers are set while the test still owns the device; after the move into the job it
    // can't be reached.
    device->start_doc_result = c.start_doc;
    device->stretch_result = c.stretch;
    device->end_doc_result = c.end_doc;
    int draws = 0;
    std::shared_ptr<std::atomic<bool>> cancel = worker.client.cancel_print;
    device->on_call = [&, cancel](const std::string& call) {
      // The counter goes up only for StretchDIBits, because && stops before it for other calls. It
      // is 1 at the first drawing, so neither 0 nor -1 ever matches it.
      if ((c.cancel_on_draw == -1 && call == "StartDoc") || (call == "StretchDIBits" && ++draws == c.cancel_on_draw))
        cancel->store(true);
    };
    Printed out = print(worker, PrintJob{1, PrinterDc(std::move(device)), c.pages, "five.pdf"});
    EXPECT_EQ(out.progress.size(), c.progress);
    bool cancelled = false;
    EXPECT_EQ(failure_text(out.finished, &cancelled), c.error.empty() ? "(success)" : c.error);
    EXPECT_EQ(cancelled, c.cancelled);
    // Guards the subtraction below, which would otherwise reach before the start of the list.
    ASSERT_GE(calls->calls.size(), c.last_calls.size());
    EXPECT_EQ(std::vector<std::string>(calls->calls.end() - c.last_calls.size(), calls->calls.end()), c.last_calls);
    EXPECT_TRUE(calls->deleted) << "the worker always deletes the device context";
  }
}

// Whole jobs through cups-pdf: the PDF it writes has the job's pages, A4
// sheets, and the images placed where the fit puts them.
class CupsPrinting : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping here keeps the test body from running, so a machine without a usable scheduler
    // reports a skip and not a failure.
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
  }
  // Runs after a failed assertion too, so output files don't pile up.
  void TearDown() override {
    for (const std::string& title : titles) server.remove_output(title);
  }
  std::string title(const std::string& what) {
    // The name is noted before the job exists, which lets TearDown remove its output however the
    // test ends. The process id keeps runs at the same time apart.
    titles.push_back("quillora-" + what + "-" + std::to_string(::getpid()));
    return titles.back();
  }
  // On failure it records the error and returns an empty context, so a test that needs the device
  // checks valid() first.
  PrinterDc open_queue() {
    Result<PrinterDc> dc = open_cups_printer({CupsServer::kQueue, 0, 1, false});
    if (!dc) ADD_FAILURE() << dc.error().to_string();
    return dc ? std::move(*dc) : PrinterDc();
  }

  CupsServer server;
  std::vector<std::string> titles;
};

TEST_F(CupsPrinting, FivePagesArriveAsAFittedCentredPdf) {
  Worker worker;
  testpdf::Document doc;
  for (int i = 0; i < 5; ++i) doc.pages.push_back(corner_page(612, 792));  // Letter pages on A4 sheets
  worker.open(1, testpdf::write(worker.dir.file("letter.pdf"), doc));

  PrinterDc dc = open_queue();
  ASSERT_TRUE(dc.valid());
  // The cups-pdf queue: A4 (595 x 842 points) without margins at 300 dpi.
  EXPECT_EQ(dc.get_device_caps(HORZRES), 2479);
  // Points become dots at 300 / 72: 842 gives 3508.3 and so 3508, and 595 gives 2479.2 and so
  // 2479.
  EXPECT_EQ(dc.get_device_caps(VERTRES), 3508);
  EXPECT_EQ(dc.get_device_caps(LOGPIXELSX), 300);

  // The job name is also the key by which the scheduler's job and the written PDF are found again.
  const std::string name = title("five");
  Printed out = print(worker, PrintJob{1, std::move(dc), {0, 1, 2, 3, 4}, name});
  ASSERT_TRUE(std::holds_alternative<reply::PrintSucceeded>(out.finished.outcome)) << failure_text(out.finished);
  EXPECT_EQ(out.progress.size(), 5u);
  // PrintFinished only says that the worker is done. The queue turns the job into a PDF
  // afterwards, so the test waits for the job and then for the file.
  EXPECT_EQ(server.wait_for_job_end(name), IPP_JSTATE_COMPLETED);
  std::optional<std::string> pdf = server.wait_for_output(name);
  ASSERT_TRUE(pdf) << "cups-pdf wrote nothing for " << name;

  // The result is opened as document 2 beside the source, and the same engine that printed it now
  // reads it back.
  reply::Opened opened = worker.open(2, *pdf);
  ASSERT_EQ(opened.page_sizes.size(), 5u);
  EXPECT_NEAR(opened.page_sizes[0].width, 595.3, 1.0);
  EXPECT_NEAR(opened.page_sizes[0].height, 841.9, 1.0);

  // Letter fitted to A4 keeps the full width (factor 595.3 / 612) and sits
  // 36 points down; its black top-left tenth lands at 0 ... 59.5 across and
  // 36 ... 113 down.
  worker.send(cmd::RenderPage{RenderKind::Page, 0, 0, 595, 2, 1});
  auto rendered = worker.expect<reply::Rendered>();
  // At 595 pixels across, one pixel is about one point, so the probes below can be given in points
  // from the sheet's top left.
  ASSERT_EQ(rendered.width, 595u);
  auto black_at = [&](int x, int y) {
    return rendered.rgba[(std::size_t(y) * rendered.width + x) * 4] < 100;
  };
  // Each probe is about four or five points from an edge of the black area: two just inside, then
  // one above, one to the right and one below. A wrong scale or offset of that size therefore
  // shows up.
  EXPECT_TRUE(black_at(5, 40));
  EXPECT_TRUE(black_at(55, 108));
  EXPECT_FALSE(black_at(5, 31)) << "the image is centred down the sheet";
  EXPECT_FALSE(black_at(64, 74));
  EXPECT_FALSE(black_at(30, 118));
}

TEST_F(CupsPrinting, CancelAfterThirdPageCancelsTheJob) {
  Worker worker;
  testpdf::Document doc;
  for (int i = 0; i < 5; ++i) doc.pages.push_back(corner_page(612, 792));
  worker.open(1, testpdf::write(worker.dir.file("letter.pdf"), doc));

  auto calls = std::make_shared<PrinterCalls>();
  // Here the recorder wraps the real queue, so the calls can be watched while the job still
  // reaches the scheduler.
  auto device = std::make_unique<RecordingPrinter>(calls, open_queue());
  int draws = 0;
  std::shared_ptr<std::atomic<bool>> cancel = worker.client.cancel_print;
  device->on_call = [&, cancel](const std::string& call) {
    if (call == "StretchDIBits" && ++draws == 3) cancel->store(true);
  };
  const std::string name = title("cancel");
  Printed out = print(worker, PrintJob{1, PrinterDc(std::move(device)), {0, 1, 2, 3, 4}, name});
  // The flag is set while page 3 is drawn; that page is completed and reported, and the fourth is
  // not begun.
  EXPECT_EQ(out.progress.size(), 3u);
  bool cancelled = false;
  EXPECT_EQ(failure_text(out.finished, &cancelled), "dibatalkan");
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(calls->deleted);
  // The job was made at StartDoc; AbortDoc cancelled it before any output.
  std::optional<int> state = server.wait_for_job_end(name);
  // An empty state means that no end of the job was seen, so it must be ruled out before the value
  // is read.
  ASSERT_TRUE(state);
  EXPECT_TRUE(*state == IPP_JSTATE_CANCELED || *state == IPP_JSTATE_ABORTED) << "job state " << *state;
}

TEST_F(CupsPrinting, UnknownQueueIsAnError) {
  Result<PrinterDc> dc = open_cups_printer({"no-such-queue", 0, 1, false});
  ASSERT_FALSE(dc);
  // The message has to name the queue, so the user can tell which printer was not found.
  EXPECT_NE(dc.error().to_string().find("no-such-queue"), std::string::npos);
}

TEST_F(CupsPrinting, EmptyListAndPageBeyondTheDocument) {
  Worker worker;
  testpdf::Document doc;
  for (int i = 0; i < 2; ++i) doc.pages.push_back(corner_page(612, 792));
  worker.open(1, testpdf::write(worker.dir.file("two.pdf"), doc));

  const std::string empty = title("empty");
  // With no pages the document is still started and ended, which is why a job appears in the
  // scheduler at all.
  Printed none = print(worker, PrintJob{1, open_queue(), {}, empty});
  auto* ok = std::get_if<reply::PrintSucceeded>(&none.finished.outcome);
  ASSERT_NE(ok, nullptr) << failure_text(none.finished);
  EXPECT_EQ(ok->pages, 0u);
  EXPECT_TRUE(none.progress.empty());
  EXPECT_TRUE(server.wait_for_job_end(empty)) << "the document without pages still ends as a job";

  const std::string beyond = title("beyond");
  Printed failed = print(worker, PrintJob{1, open_queue(), {1, 5}, beyond});
  // Index 1 is the last page of this document and prints; index 5 then fails and is reported as
  // page 6.
  EXPECT_EQ(failed.progress.size(), 1u);
  EXPECT_EQ(failure_text(failed.finished), "page 6: PDFium could not load the page");
  EXPECT_EQ(server.wait_for_job_end(beyond), IPP_JSTATE_CANCELED) << "the page error aborts the job";
}
