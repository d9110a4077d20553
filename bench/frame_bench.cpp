// Frame cost of the document view: headless frames of update_frame with a
// 5,000-page document in each layout, scrolled to the middle. The engine's
// side of the channel answers every RenderPage at once with a small image,
// so the figures are the user-interface thread's own.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_state.h"
#include "platform/fonts.h"
#include "ui/frame.h"
#include "ui/page_images.h"
#include "ui/page_layout.h"

// ---------------------------------------------------------------------------
// Every allocation of the process is counted.

namespace {
// Starts at 0 and only rises, so a caller gets the count of a stretch of code by reading it before
// and after and subtracting, as run_frames does.
std::atomic<std::uint64_t> g_allocations{0};

// Both branches take memory that std::free can give back, which is why the delete operators below
// need neither the size nor the alignment. The default align of 0 picks the malloc branch.
void* counted(std::size_t size, std::size_t align = 0) {
  // Relaxed order is enough: the number orders no other memory.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which the test below would take for a failure, so an empty request
  // takes one byte.
  if (size == 0) size = 1;
  // aligned_alloc is given a whole multiple of the alignment: 100 bytes at alignment 64 become
  // (100 + 63) / 64 * 64 = 128. Alignments that malloc already meets go to malloc.
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                              : std::malloc(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, std::align_val_t align) { return counted(size, static_cast<std::size_t>(align)); }
void* operator new[](std::size_t size, std::align_val_t align) { return counted(size, static_cast<std::size_t>(align)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // counted reports failure by throwing, while this form must return null and is noexcept, so an
  // exception that got out would end the program.
  try {
    return counted(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr std::size_t kPages = 5000;
constexpr int kSettledFrames = 1000;
constexpr int kScrollFrames = 300;

class CountingTextures : public TextureMaker {
 public:
  Texture create_texture(std::uint32_t width, std::uint32_t height, const std::uint8_t*) override {
    ++live;
    // The pre-increment makes the first id 1, so no texture gets id 0, which ImGui commonly takes
    // as no texture. The id is just a number: the pixels are ignored and nothing is uploaded.
    return Texture(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(++made)), width, height,
                   [this](ImTextureID) { --live; });
  }
  std::uintptr_t made = 0;
  // Textures made and not yet released: create_texture raises it and the callback given to the
  // Texture lowers it. run_frames compares it with the bound.
  long live = 0;
};

struct Engine {
  EngineWorkerStart far;
  // Answers the waiting commands; the number of RenderPage among them.
  int answer() {
    int renders = 0;
    // try_recv does not wait, so the loop ends as soon as the queue is empty. Commands other than
    // RenderPage are taken out and get no reply.
    while (std::optional<EngineCommand> command = far.commands.try_recv().value) {
      if (auto* r = std::get_if<cmd::RenderPage>(&*command)) {
        ++renders;
        // The reply repeats the request's document, serial, page, kind and rotation, so it names
        // the request it answers. The image is 16 x 16 pixels of 4 bytes, 1,024 bytes of 255,
        // whatever size was asked for.
        far.replies.send(reply::Rendered{std::vector<std::uint8_t>(16 * 16 * 4, 255), r->doc, r->serial, 16, 16,
                                         r->page, r->kind, r->rotation});
      }
    }
    return renders;
  }
};

struct FrameFigures {
  std::vector<double> micros;
  std::uint64_t allocations = 0;
  long renders = 0;
  // The start value lies far below real differences, so the first frame measured replaces it; a
  // result of 0 or less means the bound held.
  long worst_texture_excess = -1000000;  // live textures minus (drawn pages + margins)
};

// Picks the nearest rank from a sorted copy, so the caller's order stays. With 1,000 values, p =
// 0.99 gives 0.99 * 999 + 0.5 = 989.51, index 989; p = 0.5 gives index 500. Needs at least one
// value.
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5));
  return values[index];
}

// The pages the view draws now, from the same layout the view uses.
std::pair<int, int> drawn_pages(const DocumentTab& tab) {
  // ImGui builds a child window's name from its parent's name, its own and a hash, so the view is
  // found by the middle part of its name.
  ImGuiWindow* view = nullptr;
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
    if (std::string(window->Name).find("/document_view_") != std::string::npos) view = window;
  // An empty range, last page before first, tells run_frames that there is nothing to compare.
  if (view == nullptr) return {0, -1};
  ViewLayout layout;
  lay_out_rows(tab, view->InnerRect.GetWidth(), layout);
  // The top and bottom edges of the visible part, in the same coordinates as layout.tops.
  const float a = view->Scroll.y, b = a + view->InnerRect.GetHeight();
  auto first = std::upper_bound(layout.tops.begin(), layout.tops.end(), a);
  // upper_bound finds the first row that starts below the top edge, so the row before it is the
  // one the edge cuts. With tops 0, 800 and 1600 and an edge at 900 it finds index 2, and the walk
  // starts at 1. An edge above the first row starts at 0.
  std::size_t i = first == layout.tops.begin() ? 0 : static_cast<std::size_t>(first - layout.tops.begin()) - 1;
  int lo = -1, hi = -1;
  for (; i < layout.tops.size() && layout.tops[i] <= b; ++i) {
    // tops runs parallel to shown, and shown gives the index into rows, so a position must pass
    // through shown first.
    const PageRow& row = layout.rows[layout.shown[i]];
    if (lo < 0) lo = row.pages[0];
    hi = row.pages[row.count - 1];
  }
  return {lo, hi};
}

// Times NewFrame to Render only. The engine answers after the clock and the allocation count have
// been read, so its work is in neither figure and its images reach the program in a later frame.
FrameFigures run_frames(AppState& app, Engine& engine, CountingTextures& textures, int frames, bool scrolling) {
  FrameFigures figures;
  DocumentTab& tab = app.tabs[0];
  for (int i = 0; i < frames; ++i) {
    WindowFrame input;
    input.textures = &textures;
    if (scrolling) ImGui::GetIO().MouseWheel = -1;
    const std::uint64_t before = g_allocations.load();
    const auto start = std::chrono::steady_clock::now();
    ImGui::NewFrame();
    update_frame(app, input);
    ImGui::Render();
    const auto end = std::chrono::steady_clock::now();
    figures.allocations += g_allocations.load() - before;
    figures.micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    ImGui::GetIO().MouseWheel = 0;
    figures.renders += engine.answer();
    auto [lo, hi] = drawn_pages(tab);
    if (hi >= lo) {
      // Drawn pages plus the margin on each side, cut short at the document's ends. If the margin
      // were 2 and pages 0 to 1 were drawn, the bound would be 2 + min(0, 2) + min(4998, 2) = 4.
      const long bound = (hi - lo + 1) + std::min(lo, kKeptPageMargin) +
                         std::min<long>(static_cast<long>(kPages) - 1 - hi, kKeptPageMargin);
      figures.worst_texture_excess = std::max(figures.worst_texture_excess, textures.live - bound);
    }
  }
  return figures;
}

const char* layout_name(PageLayout layout) {
  switch (layout) {
    case PageLayout::Single: return "single";
    case PageLayout::Continuous: return "continuous";
    case PageLayout::Facing: return "facing";
    case PageLayout::ContinuousFacing: return "continuous-facing";
  }
  return "?";
}

// Counts only time this thread spent on a processor, so waiting and other programs' work do not
// add to a frame. 2 s and 500,000 ns give 2,000,500 microseconds.
double thread_cpu_micros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// One frame built and rendered: its CPU time on this thread in microseconds;
// the engine then answers what the frame asked for (how many renders).
std::pair<double, long> timed_frame(AppState& app, Engine& engine, CountingTextures& textures) {
  WindowFrame input;
  input.textures = &textures;
  const double start = thread_cpu_micros();
  ImGui::NewFrame();
  update_frame(app, input);
  ImGui::Render();
  const double used = thread_cpu_micros() - start;
  return {used, engine.answer()};
}

// The side panel's list window whose name starts with `prefix`; none before it is drawn.
ImGuiWindow* side_panel_list(const std::string& prefix) {
  // Only the start of the name is compared, because ImGui appends a hash to a child window's name.
  // The window object lives as long as the context, so callers may keep the pointer across frames.
  ImGuiWindow* list = nullptr;
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
    if (std::string(window->Name).starts_with(prefix)) list = window;
  return list;
}

struct FrameCosts {
  double worst = 0, mean = 0;
};
// The maximum is read through an iterator and the sum is divided by the count, so the list must
// not be empty.
FrameCosts costs_of(const std::vector<double>& micros) {
  double sum = 0;
  for (double m : micros) sum += m;
  return {*std::max_element(micros.begin(), micros.end()), sum / static_cast<double>(micros.size())};
}

// The side panel's thumbnails of a 1,000-page document scrolled from the
// first row to the last, three rows a frame: the CPU time of each frame on
// this thread, and the most thumbnails held at once.
bool side_panel_row(AppState& app, Engine& engine, CountingTextures& textures) {
  constexpr std::size_t kPanelPages = 1000;
  constexpr int kRowsPerFrame = 3;
  app.tabs.emplace_back("/bench/1000.pdf", "1000.pdf", 2);
  app.active_tab = app.tabs.size() - 1;
  DocumentTab& tab = app.tabs.back();
  tab.load_state = LoadState::ready();
  tab.page_sizes.assign(kPanelPages, PageSize{612, 792});
  app.side_panel = static_cast<std::uint8_t>(SidePanelTab::Pages);
  ImGui::GetIO().MouseWheel = 0;
  // Lets the list appear and its first images arrive. The figures are dropped: run_frames compares
  // textures with the layout of tabs[0], which is not the active tab here.
  for (int i = 0; i < 50; ++i) run_frames(app, engine, textures, 1, false);
  ImGuiWindow* list = side_panel_list("SidePanel/thumbnails");
  if (list == nullptr) {
    std::printf("side panel: no thumbnail list drawn\n");
    return false;
  }
  // One page takes one row, so the content height divided by the page count is the height of a
  // row.
  const float row = list->ContentSize.y / static_cast<float>(kPanelPages);
  std::vector<double> micros;
  std::size_t most_thumbnails = 0;
  long renders = 0;
  // Writing Scroll.y moves the list without mouse input. If the list shows 5 rows, ScrollMax is
  // about 995 rows and the loop draws about 333 frames.
  for (float y = 0; y <= list->ScrollMax.y + row; y += kRowsPerFrame * row) {
    list->Scroll.y = y;
    const auto [used, rendered] = timed_frame(app, engine, textures);
    micros.push_back(used);
    renders += rendered;
    most_thumbnails = std::max(most_thumbnails, tab.thumbnails.size());
  }
  const FrameCosts cost = costs_of(micros);
  std::printf("side panel, %zu pages, %zu frames scrolling %d rows a frame: CPU per frame max %.1f us, mean %.1f us; "
              "%.2f RenderPage/frame; at most %zu thumbnails held\n",
              kPanelPages, micros.size(), kRowsPerFrame, cost.worst, cost.mean,
              static_cast<double>(renders) / static_cast<double>(micros.size()), most_thumbnails);
  // The target is on the worst frame, in microseconds, so a single slow frame misses it.
  const bool met = cost.worst < 16000;
  std::printf("target (no side-panel frame over 16 ms of CPU): %s\n", met ? "met" : "NOT met");
  return met;
}

// The side panel's comments of a document with 10,000 marks, notes and
// highlights with contents of many lengths, scrolled from the first card to
// the last in 300 frames: the CPU time of each frame on this thread, the first
// (which lays the whole list out) included.
bool comments_row(AppState& app, Engine& engine, CountingTextures& textures) {
  constexpr std::size_t kMarks = 10000;
  constexpr int kFrames = 300;
  app.tabs.emplace_back("/bench/marks.pdf", "marks.pdf", 3);
  app.active_tab = app.tabs.size() - 1;
  DocumentTab& tab = app.tabs.back();
  tab.load_state = LoadState::ready();
  tab.page_sizes.assign(100, PageSize{612, 792});
  // The remainders mix the cards while keeping each run the same. Mark 250 is a note on page index
  // 2 with annotation index 50, has an author, and repeats the phrase 250 % 9 * 3 = 21 times.
  // Marks 1, 5, 9 and so on have no contents.
  for (std::size_t i = 0; i < kMarks; ++i) {
    MarkRecord mark;
    mark.kind = i % 3 == 0 ? MarkKind::Highlight : MarkKind::Note;
    mark.rects = {Rect{72, 700, 200, 720}};
    mark.annot_index = i % 100;
    if (i % 4 != 1) {
      std::string contents = "Comment " + std::to_string(i);
      for (std::size_t word = 0; word < i % 9 * 3; ++word) contents += " about the page";
      mark.contents = contents;
    }
    if (i % 2 == 0) mark.author = "Reviewer";
    tab.all_marks.push_back(DocumentMark{static_cast<std::uint16_t>(i / 100), std::move(mark)});
  }
  app.side_panel = static_cast<std::uint8_t>(SidePanelTab::Comments);
  ImGui::GetIO().MouseWheel = 0;
  const auto frame = [&] { return timed_frame(app, engine, textures).first; };
  // The list's window does not exist until a frame has drawn it, so this frame comes before the
  // search and its cost is kept as the first entry.
  std::vector<double> micros{frame()};
  ImGuiWindow* list = side_panel_list("SidePanel/comments");
  if (list == nullptr) {
    std::printf("side panel: no comment list drawn\n");
    return false;
  }
  micros.push_back(frame());  // the list's size is known from here on
  // Both ends are included: i = 0 is the top, i = 300 the bottom. That makes 301 frames, 303 with
  // the two above.
  for (int i = 0; i <= kFrames; ++i) {
    list->Scroll.y = list->ScrollMax.y * static_cast<float>(i) / kFrames;
    micros.push_back(frame());
  }
  const FrameCosts cost = costs_of(micros);
  std::printf("side panel, %zu comments, %zu frames scrolling to the last: CPU per frame max %.1f us, mean %.1f us "
              "(first frame %.1f us)\n",
              kMarks, micros.size(), cost.worst, cost.mean, micros.front());
  const bool met = cost.worst < 16000;
  std::printf("target (no comments frame over 16 ms of CPU): %s\n", met ? "met" : "NOT met");
  return met;
}

}  // namespace

int main() {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Without this ImGui would read and write its settings file, and window state from an earlier
  // run could change the figures.
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1180, 760);
  // The middle of the window, so that the wheel steps of run_frames go to the window under this
  // point.
  io.MousePos = ImVec2(590, 380);
  build_fonts(1.0f);

  // The callback does nothing because no one waits on the link: this thread calls answer itself
  // after a frame.
  auto [client, far] = make_engine_link([] {});
  Engine engine{std::move(far)};
  auto [message_sender, message_receiver] = make_channel<UpdateMessage>();
  auto [request_sender, request_receiver] = make_channel<UpdateCheckRequest>();
  AppState app(std::move(client), std::move(message_receiver), std::move(request_sender));
  CountingTextures textures;

  app.tabs.emplace_back("/bench/5000.pdf", "5000.pdf", 1);
  app.next_doc_id = 2;
  DocumentTab& tab = app.tabs[0];
  tab.load_state = LoadState::ready();
  app.side_panel = kSidePanelClosed;  // the layouts' rows time the document view alone
  tab.page_sizes.resize(kPages);
  for (std::size_t i = 0; i < kPages; ++i)
    tab.page_sizes[i] = i % 7 == 3 ? PageSize{842, 595} : PageSize{612, 792};  // a landscape page now and then

  std::printf("frame_bench: %zu pages, window 1180 x 760, %d settled frames per layout\n", kPages, kSettledFrames);
  std::printf("%-18s %10s %10s %12s %14s %16s | %14s %14s\n", "layout", "median us", "p99 us", "allocs/frame",
              "RenderPage/fr", "textures-bound", "scroll p99 us", "scroll RP/fr");
  bool ok = true;
  for (PageLayout layout : {PageLayout::Single, PageLayout::Continuous, PageLayout::Facing,
                            PageLayout::ContinuousFacing}) {
    tab.layout = layout;
    tab.fit = FitMode::Width;
    // Page index 2500 lies far from both ends, so the kept margins are not cut short there.
    tab.scroll_request = ScrollRequest{1, static_cast<std::uint16_t>(kPages / 2)};
    // Settle: until a frame sends nothing and every image has come.
    for (int i = 0; i < 50; ++i) run_frames(app, engine, textures, 1, false);
    FrameFigures settled = run_frames(app, engine, textures, kSettledFrames, false);
    // The wheel turns only in the two continuous layouts. For Single and Facing the scroll columns
    // come from 300 more frames without scrolling.
    FrameFigures scroll = run_frames(app, engine, textures, kScrollFrames, layout == PageLayout::Continuous ||
                                                                             layout == PageLayout::ContinuousFacing);
    const double median = percentile(settled.micros, 0.5), p99 = percentile(settled.micros, 0.99);
    const double per_frame_allocs = static_cast<double>(settled.allocations) / kSettledFrames;
    const double per_frame_renders = static_cast<double>(settled.renders) / kSettledFrames;
    const long excess = std::max(settled.worst_texture_excess, scroll.worst_texture_excess);
    std::printf("%-18s %10.1f %10.1f %12.2f %14.3f %16ld | %14.1f %14.3f\n", layout_name(layout), median, p99,
                per_frame_allocs, per_frame_renders, excess, percentile(scroll.micros, 0.99),
                static_cast<double>(scroll.renders) / kScrollFrames);
    // One layout that misses a target keeps ok false for the rest. The settled p99 is judged, in
    // microseconds; the scrolling p99 is only printed.
    ok = ok && p99 < 2000 && settled.renders == 0 && excess <= 0;
  }
  std::printf("targets (p99 < 2 ms, no RenderPage once settled, textures within drawn pages + margins): %s\n",
              ok ? "met" : "NOT met");
  // The call stands left of && so that it runs and prints its figures even when ok is already
  // false.
  ok = side_panel_row(app, engine, textures) && ok;
  ok = comments_row(app, engine, textures) && ok;
  ImGui::DestroyContext();
  return 0;
}
