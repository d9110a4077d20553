/*
 * Runs the engine thread: it prepares and loads the library, then takes commands from a channel in
 * batches and answers through send_reply. serve_engine_commands runs other commands in arrival
 * order and sets thumbnails aside, drawing one at a time between looks at the channel.
 * dispatch_engine_command first drops the kept page or image that a command would make stale, then
 * turns an exception into that command's failure reply, and run_handler picks the handler. The
 * documents, the kept first page and the kept page image live in one EngineWorker, used on this
 * thread alone. Pages must go before documents, and documents before the engine is released.
 */
#include "pdf/engine_worker.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <new>

#include "pdf/engine_image.h"
#include "pdf/engine_library.h"
#include "pdf/handlers.h"
#include "platform/memory.h"
#include "text.h"
#include "startup_profile.h"

namespace {

// Print carries its document inside the job. Any other command needs a `doc` member of its own, so
// a new kind without one does not compile until it gets a branch here.
DocId command_doc(const EngineCommand& command) {
  return std::visit(
      [](const auto& c) -> DocId {
        if constexpr (std::is_same_v<std::decay_t<decltype(c)>, cmd::Print>)
          return c.job.doc;
        else
          return c.doc;
      },
      command);
}

// The using-declaration puts the call operators of all the bases into one overload set. Without it
// a call would be ambiguous between the bases.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// The text of the exception being handled.
std::string current_exception_text() {
  // Rethrowing lets the catch clauses sort the exception by type. Call this only while an
  // exception is being handled: a bare throw with none active ends the process. bad_alloc comes
  // first because it is itself a std::exception, and the next clause would take it.
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return Text{"not enough memory", "memori tidak cukup"}.str();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return Text{"unknown error", "galat tidak dikenal"}.str();
  }
}

// Takes the command by value because the handler consumes it. `serials` holds the newest serial of
// each render request in the batch, and an empty map means that no render counts as superseded.
void run_handler(EngineWorker& worker, EngineCommand command, const RenderSerials& serials) {
  if (const auto* render = std::get_if<cmd::RenderPage>(&command)) {
    // With serials 4 and 7 in one batch for the same document, page and kind, the map holds 7: the
    // render with 4 returns here without a reply and the one with 7 is drawn.
    auto latest = serials.find(RenderRequestKey{render->doc, render->page, render->kind});
    if (latest != serials.end() && latest->second != render->serial) return;  // superseded
  }
  // Open is exempt because its document is not held until its handler has run. Past this check the
  // document was found, for every command but Open.
  if (!std::holds_alternative<cmd::Open>(command) && worker.find(command_doc(command)) == nullptr) {
    // Only three kinds answer for a document the worker does not hold.
    if (auto* set = std::get_if<cmd::SetFormField>(&command)) {
      worker.send_reply(reply::FormFieldSet{kDocumentClosed, set->doc, set->page});
    } else if (auto* save = std::get_if<cmd::Save>(&command)) {
      worker.send_reply(reply::Saved{std::move(save->path), kDocumentClosed, save->doc, save->in_place});
    } else if (auto* print = std::get_if<cmd::Print>(&command)) {
      // handle_print will not run for this job, so its printer_dc is released here.
      print->job.printer_dc.delete_dc();
      worker.send_reply(reply::PrintFinished{reply::PrintFailed{kDocumentClosed, false}});
    }
    return;
  }
  // There is no catch-all lambda, so a command kind added to the variant fails to compile until it
  // has a handler here.
  std::visit(Overloaded{
                 [&](cmd::Open c) { handle_open(worker, std::move(c)); },
                 [&](cmd::Close c) { handle_close(worker, std::move(c)); },
                 [&](cmd::RenderPage c) { handle_render_page(worker, std::move(c)); },
                 [&](cmd::Search c) { handle_search(worker, std::move(c)); },
                 [&](cmd::PageText c) { handle_page_text(worker, std::move(c)); },
                 [&](cmd::PageChars c) { handle_page_chars(worker, std::move(c)); },
                 [&](cmd::Snapshot c) { handle_snapshot(worker, std::move(c)); },
                 [&](cmd::Print c) { handle_print(worker, std::move(c)); },
                 [&](cmd::AddMark c) { handle_add_mark(worker, std::move(c)); },
                 [&](cmd::DeleteMark c) { handle_delete_mark(worker, std::move(c)); },
                 [&](cmd::ListPageMarks c) { handle_list_page_marks(worker, std::move(c)); },
                 [&](cmd::AddNote c) { handle_add_note(worker, std::move(c)); },
                 [&](cmd::EditNote c) { handle_edit_note(worker, std::move(c)); },
                 [&](cmd::ListAllMarks c) { handle_list_all_marks(worker, std::move(c)); },
                 [&](cmd::ListFormFields c) { handle_list_form_fields(worker, std::move(c)); },
                 [&](cmd::SetFormField c) { handle_set_form_field(worker, std::move(c)); },
                 [&](cmd::Save c) { handle_save(worker, std::move(c)); },
             },
             std::move(command));
}
}  // namespace

// The reply is queued before the repaint is asked for, so a frame drawn in answer finds it
// waiting. A worker without a repaint callback just queues.
void EngineWorker::send_reply(EngineReply reply) {
  replies.send(std::move(reply));
  if (repaint) repaint();
}

// The pointer is borrowed from `documents` and is good only while that entry stays in the map.
// nullptr means the document is not held.
OpenDocument* EngineWorker::find(DocId doc) {
  auto found = documents.find(doc);
  return found == documents.end() ? nullptr : found->second.get();
}

// The result is borrowed in both cases. For page 0 it belongs to kept_first_page and `loaded` is
// left alone; for any other page it belongs to `loaded`, which the caller must keep alive while
// using the page. The result is null when the page could not be loaded.
FPDF_PAGE EngineWorker::page_to_read(DocId doc, FPDF_DOCUMENT document, std::uint16_t page, PageHandle& loaded) {
  if (page != 0) {
    loaded = load_page(document, page);
    return loaded.get();
  }
  // An empty kept page counts as missing, so a load that failed is tried again on the next call.
  if (kept_first_page.doc != doc || !kept_first_page.page) kept_first_page = {doc, load_page(document, 0)};
  return kept_first_page.page.get();
}

std::size_t RenderRequestKeyHash::operator()(const RenderRequestKey& key) const {
  // The shift leaves the low eight bits to the kind, so page 3 with a kind of value 1 contributes
  // 0x301 and neither covers the other.
  return std::hash<std::uint64_t>()(key.doc * 0x9E3779B97F4A7C15ull ^ (std::uint64_t(key.page) << 8) ^
                                    std::uint64_t(key.kind));
}

// Blocks for the first command only, then drains what is already there. An empty batch therefore
// means that the channel has ended, never that it is merely quiet.
std::vector<EngineCommand> collect_command_batch(Receiver<EngineCommand>& commands) {
  std::vector<EngineCommand> batch;
  std::optional<EngineCommand> first = commands.recv();
  if (!first) return batch;
  batch.push_back(std::move(*first));
  while (true) {
    TryRecv<EngineCommand> next = commands.try_recv();
    if (!next.value) break;  // empty, or closed: noticed on the next wait
    batch.push_back(std::move(*next.value));
  }
  return batch;
}

// The kind is part of the key, so a thumbnail request never supersedes a page image of the same
// page.
RenderSerials latest_render_serials(const std::vector<EngineCommand>& batch) {
  RenderSerials serials;
  for (const EngineCommand& command : batch) {
    if (const auto* render = std::get_if<cmd::RenderPage>(&command)) {
      auto [slot, added] = serials.try_emplace(RenderRequestKey{render->doc, render->page, render->kind}, render->serial);
      // The highest serial wins, not the last to arrive: 7 followed by 5 leaves 7, and the render
      // with 5 is then skipped.
      if (!added && render->serial > slot->second) slot->second = render->serial;
    }
  }
  return serials;
}

// Must be called before the command is moved into its handler. The closures hold copies of the
// ids, path and query, so they stay valid after the command is gone. A closure that returns
// nullopt means the failure is not reported.
FailureReply failure_reply_for(const EngineCommand& command) {
  using Reply = std::optional<EngineReply>;
  return std::visit(
      Overloaded{
          [](const cmd::Open& c) -> FailureReply {
            return [doc = c.doc](std::string error) -> Reply { return reply::OpenFailed{std::move(error), doc}; };
          },
          [](const cmd::Close&) -> FailureReply { return [](std::string) -> Reply { return std::nullopt; }; },
          // The view keeps what it shows, as for any failed render.
          [](const cmd::RenderPage&) -> FailureReply { return [](std::string) -> Reply { return std::nullopt; }; },
          [](const cmd::Search& c) -> FailureReply {
            // The error text is dropped here: a failed search answers like one that found nothing,
            // and the text, character and listing commands below do the same.
            return [doc = c.doc, query = c.query](std::string) -> Reply {
              return reply::SearchResults{query, {}, doc};
            };
          },
          [](const cmd::PageText& c) -> FailureReply {
            return [doc = c.doc, page = c.page](std::string) -> Reply { return reply::PageText{{}, doc, page}; };
          },
          [](const cmd::PageChars& c) -> FailureReply {
            return [doc = c.doc, page = c.page](std::string) -> Reply { return reply::PageChars{{}, doc, page}; };
          },
          [](const cmd::Snapshot& c) -> FailureReply {
            return [doc = c.doc](std::string error) -> Reply {
              return reply::Snapshot{std::unexpected(std::move(error)), doc};
            };
          },
          [](const cmd::Print&) -> FailureReply {
            return [](std::string error) -> Reply {
              return reply::PrintFinished{reply::PrintFailed{std::move(error), false}};
            };
          },
          [](const auto& c) -> FailureReply
            requires(std::is_same_v<std::decay_t<decltype(c)>, cmd::AddMark> ||
                     std::is_same_v<std::decay_t<decltype(c)>, cmd::DeleteMark> ||
                     std::is_same_v<std::decay_t<decltype(c)>, cmd::AddNote> ||
                     std::is_same_v<std::decay_t<decltype(c)>, cmd::EditNote>)
          {
            return [doc = c.doc, page = c.page](std::string error) -> Reply {
              return reply::MarksChanged{{}, std::unexpected(std::move(error)), doc, page};
            };
          },
          [](const cmd::ListPageMarks& c) -> FailureReply {
            return [doc = c.doc, page = c.page](std::string) -> Reply { return reply::PageMarks{{}, doc, page}; };
          },
          [](const cmd::ListAllMarks& c) -> FailureReply {
            return [doc = c.doc](std::string) -> Reply { return reply::AllMarks{{}, doc}; };
          },
          [](const cmd::ListFormFields& c) -> FailureReply {
            return [doc = c.doc, page = c.page](std::string) -> Reply { return reply::FormFields{{}, doc, page}; };
          },
          [](const cmd::SetFormField& c) -> FailureReply {
            return [doc = c.doc, page = c.page](std::string error) -> Reply {
              return reply::FormFieldSet{std::move(error), doc, page};
            };
          },
          [](const cmd::Save& c) -> FailureReply {
            return [doc = c.doc, path = c.path, in_place = c.in_place](std::string error) -> Reply {
              return reply::Saved{path, std::move(error), doc, in_place};
            };
          },
      },
      command);
}

namespace {

// The commands the kept first page serves: they read one page and change nothing.
bool reads_first_page_only(const EngineCommand& command) {
  // Any kind of render counts, a thumbnail of page 0 included.
  if (const auto* render = std::get_if<cmd::RenderPage>(&command)) return render->page == 0;
  if (const auto* chars = std::get_if<cmd::PageChars>(&command)) return chars->page == 0;
  return false;
}

}  // namespace

void dispatch_engine_command(EngineWorker& worker, EngineCommand command, const RenderSerials& serials) {
  // Each command is an exception boundary: one that throws (an image that
  // cannot be allocated, say) fails alone, and the worker goes on.
  FailureReply on_failure;
  // Every other command closes the kept page first. A Close would otherwise destroy the document
  // under an open page.
  if (!reads_first_page_only(command)) worker.kept_first_page.page.reset();
  // This test is narrower than the one above: a Search closes the kept page but leaves the image.
  if (may_change_pages(command)) worker.kept_page_image.reset();
  try {
    // Built inside the try because copying a path or query can itself run out of memory.
    // on_failure is then still empty, and the handler below tests for that.
    on_failure = failure_reply_for(command);
    run_handler(worker, std::move(command), serials);
  } catch (...) {
    // Building or sending the answer can throw too, and an exception that left this function would
    // end the serving loop.
    try {
      if (on_failure) {
        if (std::optional<EngineReply> answer = on_failure(current_exception_text()))
          worker.send_reply(std::move(*answer));
      }
    } catch (...) {
      // Not even the failure could be told; the next command still runs.
    }
  }
}

// Goes by the kind alone, so a command that later fails still counts. It decides both when the
// kept page image is dropped and which repeated thumbnails may be discarded; a new command that
// alters pages must be added here, or old images survive it.
bool may_change_pages(const EngineCommand& command) {
  return std::holds_alternative<cmd::Open>(command) || std::holds_alternative<cmd::Close>(command) ||
         std::holds_alternative<cmd::AddMark>(command) || std::holds_alternative<cmd::DeleteMark>(command) ||
         std::holds_alternative<cmd::AddNote>(command) || std::holds_alternative<cmd::EditNote>(command) ||
         std::holds_alternative<cmd::SetFormField>(command);
}

namespace {

bool is_thumbnail(const EngineCommand& command) {
  const auto* render = std::get_if<cmd::RenderPage>(&command);
  return render != nullptr && render->kind == RenderKind::Thumbnail;
}

// The serial counts as well, so the same page asked for with serials 3 and 4 makes two different
// thumbnails. The kind is not compared: callers have checked it already.
bool same_thumbnail(const cmd::RenderPage& x, const cmd::RenderPage& y) {
  return x.doc == y.doc && x.page == y.page && x.rotation == y.rotation && x.width == y.width && x.serial == y.serial;
}

// Both commands must hold a RenderPage, or std::get throws.
bool same_thumbnail(const EngineCommand& a, const EngineCommand& b) {
  return same_thumbnail(std::get<cmd::RenderPage>(a), std::get<cmd::RenderPage>(b));
}

// Every command already waiting, without blocking; `closed` tells that the
// channel is empty and every sender gone.
std::vector<EngineCommand> take_waiting_commands(Receiver<EngineCommand>& commands, bool& closed) {
  std::vector<EngineCommand> batch;
  while (true) {
    TryRecv<EngineCommand> next = commands.try_recv();
    if (!next.value) {
      // Commands taken before the end are still returned, so `closed` can be true with a batch
      // that is not empty. The caller runs those and sees the empty batch on its next pass.
      closed = next.disconnected;
      return batch;
    }
    batch.push_back(std::move(*next.value));
  }
}

}  // namespace

// Removes requests that the thumbnail just drawn already answers, but only those ahead of the
// first command that may change pages. After drawing T, a batch of T, AddMark, T becomes AddMark,
// T: the second T must show the new mark.
void drop_thumbnails_drawn_meanwhile(std::vector<EngineCommand>& batch, const cmd::RenderPage& drawn) {
  bool changed = false;
  std::erase_if(batch, [&](const EngineCommand& command) {
    changed = changed || may_change_pages(command);
    return !changed && is_thumbnail(command) && same_thumbnail(std::get<cmd::RenderPage>(command), drawn);
  });
}

// A batch of T1, T2, a page render and AddMark runs the render, AddMark and T1, then looks at the
// channel again before T2. A page view thus waits for at most one thumbnail. With `until_idle` it
// never blocks and returns once the channel and the queue are both empty.
void serve_engine_commands(EngineWorker& worker, Receiver<EngineCommand>& commands, bool until_idle) {
  std::deque<EngineCommand> thumbnails;
  std::optional<cmd::RenderPage> drawn;  // the thumbnail the last command drew
  while (true) {
    bool closed = false;
    // Blocking is right only with nothing left to draw; with thumbnails queued, the wait would
    // hold them back until the next command.
    std::vector<EngineCommand> batch = thumbnails.empty() && !until_idle
                                           ? collect_command_batch(commands)
                                           : take_waiting_commands(commands, closed);
    // Once the channel is closed and drained, thumbnails still in the queue are given up.
    if (batch.empty() && (closed || (thumbnails.empty() && !until_idle))) return;  // the client is gone
    if (drawn) drop_thumbnails_drawn_meanwhile(batch, *drawn);
    // The drawn thumbnail answers only requests that came while it was being drawn. One in a later
    // batch is drawn afresh.
    drawn.reset();
    const RenderSerials serials = latest_render_serials(batch);
    for (EngineCommand& command : batch) {
      if (is_thumbnail(command)) {
        // The side panel asks again in every frame until its first thumbnail
        // comes; one waiting already is the same image.
        if (std::none_of(thumbnails.begin(), thumbnails.end(),
                         [&](const EngineCommand& queued) { return same_thumbnail(queued, command); }))
          thumbnails.push_back(std::move(command));
      } else {
        dispatch_engine_command(worker, std::move(command), serials);
      }
    }
    if (thumbnails.empty()) {
      if (until_idle) return;
      continue;
    }
    // One thumbnail, then whatever arrived meanwhile.
    EngineCommand next = std::move(thumbnails.front());
    thumbnails.pop_front();
    // Copied before the command is moved away on dispatch, for comparison with the next batch.
    drawn = std::get<cmd::RenderPage>(next);
    // The empty map keeps a queued thumbnail from being skipped as superseded.
    dispatch_engine_command(worker, std::move(next), RenderSerials{});
  }
}

// Must run from load to release on one thread, since pdfium() serves only the thread that loaded
// the library.
void run_engine_worker(EngineWorkerStart start) {
  startup_step(StartupStep::EngineThreadStarted);
  EngineWorker worker{{}, {}, std::move(start.replies), std::move(start.repaint), std::move(start.cancel_print)};

  // The prepared file stays open only until it is loaded.
  Result<const PdfiumApi*> library = []() -> Result<const PdfiumApi*> {
    Result<PreparedLibrary> prepared = prepare_engine_library(engine_image());
    // The image was read to compare (or write) it; the loaded copy is what runs.
    release_file_backed_pages(engine_image().data(), engine_image().size());
    if (!prepared) return fail(prepared.error());
    startup_step(StartupStep::LibraryPrepared);
    // `prepared` closes its descriptor when this lambda returns, which is after the loader has
    // opened the file through it.
    return load_engine_library(*prepared);
  }();
  if (!library) {
    worker.send_reply(reply::EngineFailed{library.error().to_string()});
    return;  // the receiver, sender and shared handles are released here
  }
  startup_step(StartupStep::LibraryLoaded);

  // Returns only when the command channel has ended, which makes that the signal to shut down.
  serve_engine_commands(worker, start.commands, false);

  // Shutdown: every page and document is closed before the engine is given back.
  worker.kept_first_page.page.reset();
  worker.kept_page_image.reset();
  worker.documents.clear();
  worker.passwords.clear();
  // From here on pdfium() ends the process, so whatever needs the engine for its release must be
  // gone by now, ahead of the worker's own destructor.
  release_engine_library();
}
