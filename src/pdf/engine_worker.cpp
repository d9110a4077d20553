#include "pdf/engine_worker.h"

#include "pdf/engine_image.h"
#include "pdf/engine_library.h"
#include "pdf/handlers.h"

namespace {
const char* const kDocumentClosed = "document closed";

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

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
}  // namespace

void EngineWorker::send_reply(EngineReply reply) {
  replies.send(std::move(reply));
  if (repaint) repaint();
}

OpenDocument* EngineWorker::find(DocId doc) {
  auto found = documents.find(doc);
  return found == documents.end() ? nullptr : found->second.get();
}

std::size_t RenderRequestKeyHash::operator()(const RenderRequestKey& key) const {
  return std::hash<std::uint64_t>()(key.doc * 0x9E3779B97F4A7C15ull ^ (std::uint64_t(key.page) << 8) ^
                                    std::uint64_t(key.kind));
}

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

RenderSerials latest_render_serials(const std::vector<EngineCommand>& batch) {
  RenderSerials serials;
  for (const EngineCommand& command : batch) {
    if (const auto* render = std::get_if<cmd::RenderPage>(&command)) {
      auto [slot, added] = serials.try_emplace(RenderRequestKey{render->doc, render->page, render->kind}, render->serial);
      if (!added && render->serial > slot->second) slot->second = render->serial;
    }
  }
  return serials;
}

void dispatch_engine_command(EngineWorker& worker, EngineCommand command, const RenderSerials& serials) {
  if (const auto* render = std::get_if<cmd::RenderPage>(&command)) {
    auto latest = serials.find(RenderRequestKey{render->doc, render->page, render->kind});
    if (latest != serials.end() && latest->second != render->serial) return;  // superseded
  }
  if (!std::holds_alternative<cmd::Open>(command) && worker.find(command_doc(command)) == nullptr) {
    // Only three kinds answer for a document the worker does not hold.
    if (auto* set = std::get_if<cmd::SetFormField>(&command)) {
      worker.send_reply(reply::FormFieldSet{kDocumentClosed, set->doc, set->page});
    } else if (auto* save = std::get_if<cmd::Save>(&command)) {
      worker.send_reply(reply::Saved{std::move(save->path), kDocumentClosed, save->doc, save->in_place});
    } else if (auto* print = std::get_if<cmd::Print>(&command)) {
      print->job.printer_dc.delete_dc();
      worker.send_reply(reply::PrintFinished{reply::PrintFailed{kDocumentClosed, false}});
    }
    return;
  }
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

void run_engine_worker(EngineWorkerStart start) {
  EngineWorker worker{{}, {}, std::move(start.replies), std::move(start.repaint), std::move(start.cancel_print)};

  Result<std::string> path = prepare_engine_library(engine_image());
  Result<const PdfiumApi*> library = path ? load_engine_library(*path) : fail(path.error());
  if (!library) {
    worker.send_reply(reply::EngineFailed{library.error().to_string()});
    return;  // the receiver, sender and shared handles are released here
  }

  while (true) {
    std::vector<EngineCommand> batch = collect_command_batch(start.commands);
    if (batch.empty()) break;
    RenderSerials serials = latest_render_serials(batch);
    for (EngineCommand& command : batch) dispatch_engine_command(worker, std::move(command), serials);
  }

  // Shutdown: every document is closed before the engine is given back.
  worker.documents.clear();
  worker.passwords.clear();
  release_engine_library();
}
