// Engine benchmark: opening, page sizes, rendering at 150 dpi through the
// worker and by direct PDFium calls (and by pdftoppm and mutool when they are
// installed), full-document search, memory, and printing a 100-page document
// at 300 dpi to a cups-pdf queue of a private scheduler (as root). Every figure
// but printing's (one run) is a median over the runs.
//
//   engine_bench [--runs N]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/memory.h"
#include "pdf/document.h"
#include "pdf/engine_client.h"
#include "pdf/engine_image.h"
#include "pdf/engine_library.h"
#include "pdf/form_tree_check.h"
#include "pdf/pdfium_api.h"
#include "pdf/search_text.h"
#include "pdf/engine_text.h"
#include <cups/cups.h>

#include "platform/cups_printer.h"
#include "support/cups_server.h"
#include "support/pdf_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Generated PDFs are written to a temporary folder and timed along two paths: commands sent to an
// engine worker, with waits for its replies, and PDFium calls on the main thread. The engine
// serves one side at a time, so each block in main builds its holder (WorkerRun or DirectEngine),
// and that holder's destructor gives the engine back before the other block starts. Each block
// appends one figure per run to vectors in main, and the medians are printed after the last run.
// Command-line tools and printing are measured afterwards, and the folder is deleted last.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Takes its own copy, because sorting would disturb the caller's order. An even count averages the
// two middle values, so 1, 2, 3, 4 gives 2.5; an empty list gives 0.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Words of the generated text. "harbour" heads every page once; the absent
// word appears nowhere.
const char* const kWords[] = {"the",   "reader", "opens", "a",     "page",   "and",     "draws", "its",
                              "text",  "with",   "care",  "while", "every",  "line",    "holds", "words",
                              "about", "quiet",  "river", "stone", "garden", "morning", "paper", "light"};
constexpr const char* kCommonWord = "harbour";
constexpr const char* kAbsentWord = "zebrafish";
constexpr const char* kRareWord = "chapter 1000";  // the heading of the last page

// The seed is fixed, so each call yields the same words in the same order and a shorter document
// equals the first pages of a longer one. That keeps figures comparable between runs of the
// program.
testpdf::Document text_document(int pages) {
  testpdf::Document doc;
  unsigned seed = 12345;
  auto next_word = [&] {
    seed = seed * 1103515245u + 12345u;
    // The word comes from the upper bits of the seed, because the low bits of such a generator
    // repeat after very short cycles. Unsigned overflow in the step above wraps, which is well
    // defined.
    return kWords[(seed >> 16) % (sizeof kWords / sizeof *kWords)];
  };
  for (int p = 0; p < pages; ++p) {
    std::string content = testpdf::text_at(72, 740, 16, std::string(kCommonWord) + " chapter " + std::to_string(p + 1));
    // 48 lines, 14 points apart, run from y = 710 down to 710 - 14 * 47 = 52, which stays on the
    // 792-point page.
    for (int line = 0; line < 48; ++line) {
      std::string text;
      while (text.size() < 95) text += std::string(next_word()) + " ";
      // Words are added until the line holds at least 95 characters; the longest word plus its
      // space is 8, so a line never passes 102.
      content += testpdf::text_at(50, 710 - 14 * line, 10, text);
    }
    doc.pages.push_back({612, 792, content});
  }
  return doc;
}

// The text document with one filled-in text field per page.
testpdf::Document form_document(int pages) {
  testpdf::Document doc = text_document(pages);
  std::string fields;
  for (int p = 0; p < pages; ++p) {
    doc.pages[p].annots.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (field" + std::to_string(p) +
                                  ") /V (value) /Rect [400 20 580 40] /P @P /F 4 /DA (/Helv 10 Tf 0 g) >>");
    // Collects one marker per page for the /Fields array, numbered from 0 in page order: two pages
    // give "@W0 @W1 ".
    fields += "@W" + std::to_string(p) + " ";
  }
  doc.acroform = "<< /Fields [" + fields + "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv @F >> >> >>";
  return doc;
}

// Peak resident memory since the last reset, and the current one, in MiB.
double status_mib(const char* field) {
  // The field name must include its colon, since the number is parsed from right behind it. strtod
  // skips the blanks and stops at the unit: "VmRSS:  20480 kB" gives 20480 / 1024 = 20 MiB. A
  // field that is not found gives 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024.0;
  return 0;
}
// Writing 5 to clear_refs makes the kernel set VmHWM back to the current resident size, so a later
// reading covers only what happened after this call.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

bool installed(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Seconds one shell command takes, or a negative value when it fails.
double time_command(const std::string& command) {
  Clock::time_point start = Clock::now();
  // The time includes starting the shell. For a pipeline the status is that of its last command.
  int status = std::system(command.c_str());
  return status == 0 ? seconds_since(start) : -1;
}

// A running worker, driven only through EngineClient.
struct WorkerRun {
  EngineClient client;
  WorkerRun() {
    auto started = start_engine_worker(nullptr);
    // Without a worker there is nothing to measure, so the program stops here.
    if (!started) std::abort();
    client = std::move(*started);
  }
  ~WorkerRun() {
    // Closing the command channel is the signal to stop. The loop then discards replies until a
    // wait brings none, either because the channel has ended or after 60 seconds of silence; only
    // then may DirectEngine load the engine.
    client.commands.close();  // the worker closes its documents and gives the engine back
    while (client.replies.recv_timeout(std::chrono::seconds(60)).value) {
    }
  }
  template <class R>
  R expect() {
    // Replies of other types are dropped while waiting, so a caller must ask for its replies in
    // the order they will come. The 120 seconds apply to each wait, not to the whole loop.
    while (true) {
      std::optional<EngineReply> reply = client.replies.recv_timeout(std::chrono::seconds(120)).value;
      if (!reply) {
        std::fprintf(stderr, "engine_bench: no reply from the worker\n");
        std::exit(1);
      }
      if (auto* wanted = std::get_if<R>(&*reply)) return std::move(*wanted);
    }
  }
  reply::Opened open(DocId doc, const std::string& path) {
    // The id in the reply is not compared with doc, so only one Open may be outstanding at a time.
    client.send_engine_command(cmd::Open{doc, std::nullopt, path});
    return expect<reply::Opened>();
  }
};

// The engine on this thread, for direct calls, while no worker holds it.
struct DirectEngine {
  DirectEngine() {
    // Preparing yields the library that loading then takes; if either step fails, the program
    // ends, because no direct figure could be taken.
    Result<PreparedLibrary> prepared = prepare_engine_library(engine_image());
    if (!prepared || !load_engine_library(*prepared)) {
      std::fprintf(stderr, "engine_bench: cannot load the engine on the bench thread\n");
      std::exit(1);
    }
  }
  // Documents opened through this engine must be gone by now, so they are declared after the
  // DirectEngine object and destroyed before it.
  ~DirectEngine() { release_engine_library(); }
  static std::unique_ptr<OpenDocument> open(const std::string& path) {
    auto file = DocumentFile::open(path);
    if (!file) std::exit(1);
    auto document = load_document(std::move(*file), std::nullopt);
    if (!document) std::exit(1);
    return std::move(*document);
  }
};

// 612 / 72 * 150 = 1275 exactly; the 792-point height gives 1650 in the same way.
constexpr std::uint32_t kWidth150 = 1275;  // 612 points at 150 dpi

// The size CUPS holds for the newest job of that title, in bytes (it
// counts whole kilobytes).
double job_bytes(const std::string& title) {
  cups_job_t* jobs = nullptr;
  // The 0 asks for the jobs of all users, and CUPS_WHICHJOBS_ALL includes finished ones, so a job
  // that has already left the queue is still found.
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, testing_support::CupsServer::kQueue, 0, CUPS_WHICHJOBS_ALL);
  double bytes = 0;
  // There is no early exit, so the last match in the list decides. When the request fails the
  // count is -1, the loop does not run and the result is 0.
  for (int i = 0; i < count; ++i)
    if (title == jobs[i].title) bytes = jobs[i].size * 1024.0;
  cupsFreeJobs(count, jobs);
  return bytes;
}

// 100 text pages through the worker to the cups-pdf queue at 300 dpi: time
// and job bytes per page, and the peak memory while printing.
void print_row(const std::string& dir) {
  std::printf("\nPrinting, 100 text pages at 300 dpi to a cups-pdf queue (one run)\n");
  // Declared before the worker, so the scheduler is still running while the worker shuts down.
  testing_support::CupsServer server;
  if (!server.failure().empty()) {
    std::printf("  skipped: %s\n", server.failure().c_str());
    return;
  }
  const std::string doc100 = testpdf::write(dir + "/text-100.pdf", text_document(100));
  // The process id keeps the title distinct, since the title is how the job's size is looked up
  // and its end awaited.
  const std::string title = "quillora-bench-" + std::to_string(::getpid());
  Result<PrinterDc> dc = open_cups_printer({testing_support::CupsServer::kQueue, 300, 1, false});
  if (!dc) {
    std::printf("  skipped: %s\n", dc.error().to_string().c_str());
    return;
  }
  // Read now because the printer context is moved into the print job below. Four bytes a pixel: an
  // area of 2550 x 3300 pixels gives 32.1 MiB. The cast makes the product a double, so it cannot
  // overflow an int.
  const double page_mib = dc->get_device_caps(HORZRES) * double(dc->get_device_caps(VERTRES)) * 4 / 1048576.0;
  WorkerRun worker;
  // Waits for the Opened reply, so opening the document counts neither in the time nor in the
  // memory growth.
  worker.open(1, doc100);
  std::vector<std::uint16_t> pages(100);
  // Page indices start at 0, so 0 to 99 is the whole document.
  for (std::uint16_t p = 0; p < 100; ++p) pages[p] = p;
  const double rss_before = status_mib("VmRSS:");
  // The peak is reset after the baseline is read, so peak minus baseline is what printing added.
  reset_peak_rss();
  const Clock::time_point start = Clock::now();
  worker.client.send_engine_command(cmd::Print{PrintJob{1, std::move(*dc), std::move(pages), title}});
  reply::PrintFinished finished = worker.expect<reply::PrintFinished>();
  const double seconds = seconds_since(start);
  // Read straight after the reply, before the queries and output below can raise the peak.
  const double rss_peak = status_mib("VmHWM:");
  if (!std::holds_alternative<reply::PrintSucceeded>(finished.outcome)) {
    std::printf("  failed: %s\n", std::get<reply::PrintFailed>(finished.outcome).error.c_str());
    return;
  }
  std::printf("  time per page (render and stream)   %8.3f s\n", seconds / 100);
  // The size is asked for before the job is cancelled below. A job of 12,800 KiB gives 12,800 /
  // 100 = 128.0 KiB a page.
  std::printf("  job bytes per page                  %8.1f KiB\n", job_bytes(title) / 100 / 1024.0);
  std::printf("  peak while printing                 %8.1f MiB   (+%.1f MiB; one page image is %.1f MiB)\n", rss_peak,
              rss_peak - rss_before, page_mib);
  // The PDF conversion is not measured: the job is cancelled and left to end.
  cupsCancelJob2(CUPS_HTTP_DEFAULT, testing_support::CupsServer::kQueue, CUPS_JOBID_ALL, 0);
  // The job must have ended before its output is removed and the scheduler is shut down, or it
  // could still be writing the file.
  server.wait_for_job_end(title);
  server.remove_output(title);
}

}  // namespace

int main(int argc, char** argv) {
  keep_large_buffers_mapped();  // as the program does
  int runs = 5;
  // The bound i + 1 < argc keeps argv[i + 1] valid, so a trailing --runs without a number is
  // ignored. Text that is not a number reads as 0 and becomes one run.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));

  // A writable array, because mkdtemp replaces the six X characters in place and returns the same
  // pointer.
  char pattern[] = "/tmp/quillora-bench-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  ::setenv("LOCALAPPDATA", (dir + "/local").c_str(), 1);
  const std::string doc200 = testpdf::write(dir + "/text-200.pdf", text_document(200));
  const std::string doc1000 = testpdf::write(dir + "/text-1000.pdf", text_document(1000));
  const std::string doc2000 = testpdf::write(dir + "/text-2000.pdf", text_document(2000));
  const std::string form1000 = testpdf::write(dir + "/form-1000.pdf", form_document(1000));
  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("engine_bench: %d runs, %u cores, medians\n\n", runs, cores);

  std::vector<double> open1000_s, open_form1000_s, check1000_s, check_form1000_s;
  std::vector<double> open_s, sizes_loaded_s, sizes_indexed_s, worker_pps, direct_pps, common_s, absent_s;
  std::vector<double> search_load_s, search_text_s, search_extract_s, search_find_s;
  double render_rss_before = 0, render_rss_peak = 0;
  // grep -c exits 1 when it counts nothing, so the common word is timed.
  const bool has_pdftotext = installed("pdftotext");
  std::vector<double> pdftotext_s;
  // Hit counts are overwritten in every run and the last run's are printed; the documents do not
  // change, so neither should the counts.
  std::size_t common_hits = 0, absent_hits = 0, rare_hits = 0;
  std::vector<double> repeat_rare_s, repeat_absent_s, repeat_case_s, repeat_common_s;
  std::size_t remembered_bytes = 0;
  auto worker_block = [&](int run) {
    // A fresh worker for each run, so no run profits from what an earlier worker remembered. It is
    // destroyed at the end of this block, which frees the engine.
    WorkerRun worker;
    // Rendering comes first, so the memory it needs is not hidden by what
    // opening the big document left behind.
    worker.open(2, doc200);
    // Only run 0 measures rendering memory: it starts with the worker, before any direct call or
    // larger document has raised the resident size.
    if (run == 0) {
      render_rss_before = status_mib("VmRSS:");
      reset_peak_rss();
    }
    Clock::time_point start = Clock::now();
    // All 200 commands are queued before the first reply is read, so the worker need not wait for
    // this thread between pages. The clock covers the sending as well.
    for (std::uint16_t page = 0; page < 200; ++page)
      worker.client.send_engine_command(cmd::RenderPage{RenderKind::Page, page, 0, kWidth150, 2, 1});
    for (int page = 0; page < 200; ++page) {
      reply::Rendered rendered = worker.expect<reply::Rendered>();
      // A page of another width would make the comparison with the direct calls meaningless, so
      // the program stops.
      if (rendered.width != kWidth150) std::exit(1);
    }
    // Pages per second: 200 pages in 4 seconds give 50.
    worker_pps.push_back(200 / seconds_since(start));
    if (run == 0) render_rss_peak = status_mib("VmHWM:");
    worker.client.send_engine_command(cmd::Close{2});

    start = Clock::now();
    reply::Opened opened = worker.open(1, doc2000);
    open_s.push_back(seconds_since(start));
    if (opened.page_sizes.size() != 2000) std::fprintf(stderr, "engine_bench: opened %zu pages\n", opened.page_sizes.size());
    worker.client.send_engine_command(cmd::Close{1});

    start = Clock::now();
    reply::Opened form_opened = worker.open(4, form1000);
    open_form1000_s.push_back(seconds_since(start));
    // If the form were not accepted, the open time would not be that of a form document, so the
    // mismatch is reported; the run goes on.
    if (form_opened.form_kind != FormKind::AcroForm) std::fprintf(stderr, "engine_bench: the form was refused\n");
    worker.client.send_engine_command(cmd::Close{4});

    start = Clock::now();
    // This document stays open for the searches that follow.
    worker.open(3, doc1000);
    open1000_s.push_back(seconds_since(start));
    // Sends one search, waits for its results, appends the elapsed time to the given vector and
    // returns the number of hits.
    auto timed_search = [&](DocId doc, const char* word, bool match_case, std::vector<double>& times) {
      Clock::time_point begin = Clock::now();
      worker.client.send_engine_command(cmd::Search{match_case, doc, word});
      reply::SearchResults results = worker.expect<reply::SearchResults>();
      times.push_back(seconds_since(begin));
      return results.hits.size();
    };
    // First searches of a freshly opened document, then searches of it again:
    // a word on one page, the absent word, the common word in another case
    // and the common word itself.
    common_hits = timed_search(3, kCommonWord, false, common_s);
    // pdftotext runs right beside the first search, so both meet the same machine.
    if (has_pdftotext)
      pdftotext_s.push_back(time_command("pdftotext '" + doc1000 + "' - | grep -c " + kCommonWord + " > /dev/null"));
    // Closed and opened again so that the absent word also meets a document that has not been
    // searched yet.
    worker.client.send_engine_command(cmd::Close{3});
    worker.open(3, doc1000);
    // This must stay the first search after reopening, because it is reported as a first search;
    // the four after it count as repeated ones.
    absent_hits = timed_search(3, kAbsentWord, false, absent_s);
    rare_hits = timed_search(3, kRareWord, false, repeat_rare_s);
    timed_search(3, kAbsentWord, false, repeat_absent_s);
    // The generated text has the word only in lower case, so matching case finds nothing.
    timed_search(3, "Harbour", true, repeat_case_s);
    timed_search(3, kCommonWord, false, repeat_common_s);
    worker.client.send_engine_command(cmd::Close{3});
  };
  auto direct_block = [&] {
    // Declared first, so it is destroyed last, after all documents opened in this block.
    DirectEngine engine;
    const PdfiumApi& api = pdfium();
    {
      // Each method of reading sizes gets its own newly opened document, so the second cannot gain
      // from pages the first has loaded. Opening is outside the clock.
      std::unique_ptr<OpenDocument> document = DirectEngine::open(doc2000);
      Clock::time_point start = Clock::now();
      for (int i = 0; i < api.FPDF_GetPageCount(document->handle()); ++i) {
        FPDF_PAGE page = api.FPDF_LoadPage(document->handle(), i);
        // Storing to a volatile keeps the compiler from discarding the result.
        volatile float w = api.FPDF_GetPageWidthF(page) + api.FPDF_GetPageHeightF(page);
        (void)w;
        api.FPDF_ClosePage(page);
      }
      sizes_loaded_s.push_back(seconds_since(start));
    }
    {
      std::unique_ptr<OpenDocument> document = DirectEngine::open(doc2000);
      Clock::time_point start = Clock::now();
      for (int i = 0; i < api.FPDF_GetPageCount(document->handle()); ++i) {
        FS_SIZEF size{};
        // Gives the size without a page handle, so this loop has nothing to load or close.
        api.FPDF_GetPageSizeByIndexF(document->handle(), i, &size);
      }
      sizes_indexed_s.push_back(seconds_since(start));
    }
    // The field-tree check alone, as a load runs it, for a document without
    // and with a form.
    for (auto [path, times] : {std::pair{&doc1000, &check1000_s}, std::pair{&form1000, &check_form1000_s}}) {
      auto file = DocumentFile::open(*path);
      if (!file) std::exit(1);
      // The clock starts after the file is open, so only the check is timed. Any verdict but Sound
      // ends the program, since a check that stopped early would give a misleading time.
      Clock::time_point start = Clock::now();
      if (check_field_tree(*(*file)->access(), std::nullopt) != FieldTreeVerdict::Sound) std::exit(1);
      times->push_back(seconds_since(start));
    }
    {
      // Where a search's time goes: each step of the plain search of every
      // page, summed over the 1,000 pages.
      std::unique_ptr<OpenDocument> document = DirectEngine::open(doc1000);
      // PDFium's search takes UTF-16 text that ends in a zero.
      const std::vector<std::uint16_t> query = utf8_to_utf16z(kCommonWord);
      double load = 0, text = 0, extract = 0, find = 0;
      SearchTextCache remembered;  // what the worker keeps of this document's text
      for (int i = 0; i < api.FPDF_GetPageCount(document->handle()); ++i) {
        // The clock is restarted for every step, so each sum holds only its own work.
        Clock::time_point step = Clock::now();
        FPDF_PAGE page = api.FPDF_LoadPage(document->handle(), i);
        load += seconds_since(step);
        step = Clock::now();
        FPDF_TEXTPAGE text_page = api.FPDFText_LoadPage(page);
        text += seconds_since(step);
        step = Clock::now();
        const int chars = api.FPDFText_CountChars(text_page);
        // One extra unit for the terminator that FPDFText_GetText writes behind the characters.
        std::vector<unsigned short> buffer(static_cast<std::size_t>(chars) + 1);
        api.FPDFText_GetText(text_page, 0, chars, buffer.data());
        extract += seconds_since(step);
        // Falls between two clock readings, so filling the cache is in none of the four sums; only
        // its size is reported.
        remembered.remember(static_cast<std::uint16_t>(i), text_page);
        step = Clock::now();
        // Flags of 0 mean neither matching case nor whole words, and the search starts at
        // character 0.
        FPDF_SCHHANDLE search = api.FPDFText_FindStart(text_page, query.data(), 0, 0);
        while (api.FPDFText_FindNext(search)) {
          const int index = api.FPDFText_GetSchResultIndex(search);
          // Must come before FPDFText_GetRect, which returns rectangles from the range counted
          // last.
          const int rects = api.FPDFText_CountRects(text_page, index, api.FPDFText_GetSchCount(search));
          for (int r = 0; r < rects; ++r) {
            double l, t, rr, b;
            api.FPDFText_GetRect(text_page, r, &l, &t, &rr, &b);
          }
        }
        api.FPDFText_FindClose(search);
        find += seconds_since(step);
        step = Clock::now();
        // The text page is built on the page, so it is closed first. Closing both is added to the
        // page-loading sum.
        api.FPDFText_ClosePage(text_page);
        api.FPDF_ClosePage(page);
        load += seconds_since(step);
      }
      remembered_bytes = remembered.bytes();
      // One total per run is stored, so the printed medians are over runs, not over pages.
      search_load_s.push_back(load);
      search_text_s.push_back(text);
      search_extract_s.push_back(extract);
      search_find_s.push_back(find);
    }
    std::unique_ptr<OpenDocument> document = DirectEngine::open(doc200);
    Clock::time_point start = Clock::now();
    for (int i = 0; i < 200; ++i) {
      FPDF_PAGE page = api.FPDF_LoadPage(document->handle(), i);
      // Scales the height by the same factor as the width: 792 * 1275 / 612 = 1650.
      const int height = static_cast<int>(std::round(api.FPDF_GetPageHeightF(page) * kWidth150 / api.FPDF_GetPageWidthF(page)));
      // With a null buffer and a stride of 0, PDFium allocates the pixels itself, and
      // FPDFBitmap_Destroy frees them.
      FPDF_BITMAP bitmap = api.FPDFBitmap_CreateEx(kWidth150, height, FPDFBitmap_BGRA, nullptr, 0);
      // Rendering draws over what the bitmap holds, so it needs a white ground first.
      api.FPDFBitmap_FillRect(bitmap, 0, 0, kWidth150, height, 0xFFFFFFFF);
      // FPDF_ANNOT draws annotations too; the reversed byte order turns BGRA into RGBA.
      api.FPDF_RenderPageBitmap(bitmap, page, 0, 0, kWidth150, height, 0, FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER);
      api.FPDFBitmap_Destroy(bitmap);
      api.FPDF_ClosePage(page);
    }
    direct_pps.push_back(200 / seconds_since(start));
  };
  // The two sides take turns going first, so neither always meets a warm or a cold machine.
  for (int run = 0; run < runs; ++run) {
    // Run 0 must begin with the worker, because the rendering memory is measured in that run.
    if (run % 2 == 0) {
      worker_block(run);
      direct_block();
    } else {
      direct_block();
      worker_block(run);
    }
  }

  // 1275 * 1650 * 4 bytes are about 8.03 MiB.
  const double image_mib = kWidth150 * 1650.0 * 4 / (1024 * 1024);
  std::printf("open, 2000 pages (Opened received)      %8.1f ms\n", median(open_s) * 1e3);
  std::printf("open, 1000 pages, no form              %8.1f ms   (field-tree check alone %.2f ms)\n",
              median(open1000_s) * 1e3, median(check1000_s) * 1e3);
  std::printf("open, 1000 pages, a field on each       %8.1f ms   (field-tree check alone %.2f ms)\n",
              median(open_form1000_s) * 1e3, median(check_form1000_s) * 1e3);
  std::printf("page sizes, 2000 pages, loading each    %8.1f ms\n", median(sizes_loaded_s) * 1e3);
  // The lower limit of 1e-9 in the ratio prevents a division by zero if the indexed loop is too
  // quick to measure.
  std::printf("page sizes, FPDF_GetPageSizeByIndexF    %8.1f ms   (%.0fx faster)\n", median(sizes_indexed_s) * 1e3,
              median(sizes_loaded_s) / std::max(median(sizes_indexed_s), 1e-9));
  std::printf("\nRenderPage at 150 dpi (%u x 1650), 200 text pages\n", kWidth150);
  std::printf("  worker                                %8.1f pages/s\n", median(worker_pps));
  std::printf("  direct PDFium calls                   %8.1f pages/s\n", median(direct_pps));
  std::printf("  worker / direct                       %8.3f   (target >= 0.95)\n", median(worker_pps) / median(direct_pps));

  struct Tool {
    const char* name;
    std::string command;
  };
  // Both tools draw the same 200-page document at 150 dpi and discard the images. Their times
  // include starting the process and opening the file.
  const Tool tools[] = {
      {"pdftoppm", "pdftoppm -r 150 '" + doc200 + "' > /dev/null"},  // no file root: the images go to stdout
      {"mutool", "mutool draw -q -r 150 -F pnm -o /dev/null '" + doc200 + "'"},
  };
  for (const Tool& tool : tools) {
    if (!installed(tool.name)) {
      std::printf("  %-38s not installed\n", tool.name);
      continue;
    }
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) times.push_back(time_command(tool.command));
    // A failed run is stored as -1, so a negative minimum means at least one failed and the tool
    // gets no figure.
    if (*std::min_element(times.begin(), times.end()) < 0) {
      std::printf("  %-38s failed\n", tool.name);
      continue;
    }
    const double pps = 200 / median(times);
    std::printf("  %-38s %8.1f pages/s   (worker is %.2fx)\n", tool.name, pps, median(worker_pps) / pps);
  }

  std::printf("\nSearch, 1000 text pages\n");
  // The base of every ratio below: 0.2x means a repeated search took a fifth of this time.
  const double first = median(common_s);
  std::printf("  first search, common word (%zu hits) %8.1f ms\n", common_hits, first * 1e3);
  std::printf("  first search, absent word (%zu hits)    %8.1f ms\n", absent_hits, median(absent_s) * 1e3);
  std::printf("  repeated searches of the document (target <= 0.2x the first):\n");
  std::printf("    '%s' (%zu hit)                %8.1f ms   (%.3fx)\n", kRareWord, rare_hits, median(repeat_rare_s) * 1e3,
              median(repeat_rare_s) / first);
  std::printf("    absent word                         %8.1f ms   (%.3fx)\n", median(repeat_absent_s) * 1e3,
              median(repeat_absent_s) / first);
  std::printf("    'Harbour', case matched (0 hits)    %8.1f ms   (%.3fx)\n", median(repeat_case_s) * 1e3,
              median(repeat_case_s) / first);
  std::printf("    common word again (a hit per page)  %8.1f ms   (%.3fx: every page must be searched)\n",
              median(repeat_common_s) * 1e3, median(repeat_common_s) / first);
  // The shift by 20 turns bytes into whole MiB.
  std::printf("  remembered page text of the document  %8.2f MiB (bounded at %zu MiB a document)\n",
              remembered_bytes / (1024.0 * 1024.0), SearchTextCache::kBudgetBytes >> 20);
  std::printf("  where a plain search's time goes: pages %.1f ms, text pages %.1f ms, find and rects %.1f ms\n",
              median(search_load_s) * 1e3, median(search_text_s) * 1e3, median(search_find_s) * 1e3);
  std::printf("  (extracting every page's text would add %.1f ms)\n", median(search_extract_s) * 1e3);
  if (has_pdftotext) {
    const std::vector<double>& times = pdftotext_s;
    // A ratio below 1 means the worker's first search took less time than pdftotext with grep.
    std::printf("  pdftotext | grep -c                   %8.1f ms   (worker / pdftotext time: %.2f, target < 1)\n",
                median(times) * 1e3, first / median(times));
  }

  std::printf("\nMemory\n");
  std::printf("  resident before rendering (200-page document open) %7.1f MiB\n", render_rss_before);
  std::printf("  peak while rendering                               %7.1f MiB   (+%.1f MiB; two page images are %.1f MiB)\n",
              render_rss_peak, render_rss_peak - render_rss_before, 2 * image_mib);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB. Printing runs after this line, so its memory is not in the
  // figure.
  std::printf("  peak of the whole run                              %7.1f MiB\n", usage.ru_maxrss / 1024.0);

  // Writes its own document into the folder, so it must run before the folder is removed.
  print_row(dir);
  std::filesystem::remove_all(dir);
  return 0;
}
