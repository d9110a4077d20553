#pragma once
// The engine worker: the only thread that touches PDFium. It takes every
// waiting command as one batch, drops renders that a newer one in the batch
// supersedes, and runs the rest in order, one handler per command kind.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/document.h"
#include "pdf/engine_client.h"

struct EngineWorker {
  std::unordered_map<DocId, std::unique_ptr<OpenDocument>> documents;
  std::unordered_map<DocId, std::optional<std::string>> passwords;
  Sender<EngineReply> replies;
  RepaintRequest repaint;
  std::shared_ptr<std::atomic<bool>> cancel_print;
  // Each document's file as the worker last opened or saved it: Save in
  // place writes only over that same file.
  std::unordered_map<DocId, FileIdentity> file_identities;
  // The first page as its first read loaded it, for the render and the
  // character list that normally follow each other (on a heavy page the
  // load is most of their cost). Any other command drops it first; released
  // before the documents.
  struct KeptPage {
    DocId doc{};
    PageHandle page;
  } kept_first_page;
  // The last image of a page that is slow to draw (thousands of objects or
  // annotations), narrowed to a few hundred pixels, with the page's displayed
  // size in points: a thumbnail of that page is scaled down from it rather
  // than drawn again. Dropped by every command that may change a page.
  struct KeptImage {
    DocId doc{};
    std::uint16_t page = 0;
    std::uint16_t rotation = 0;
    float page_width = 0, page_height = 0;
    RgbaImage image;
  };
  std::optional<KeptImage> kept_page_image;

  // Pushes a reply (dropped when the user interface is gone), then asks for a repaint.
  void send_reply(EngineReply reply);
  OpenDocument* find(DocId doc);
  // Page `page` of the document to read, none when it cannot be loaded.
  // The first page is loaded into the kept page (or taken from it) and stays
  // the worker's; any other is loaded into `loaded`, which then owns it.
  FPDF_PAGE page_to_read(DocId doc, FPDF_DOCUMENT document, std::uint16_t page, PageHandle& loaded);
};

// The thread body; returns when the command channel closes.
void run_engine_worker(EngineWorkerStart start);

struct RenderRequestKey {
  DocId doc;
  std::uint16_t page;
  RenderKind kind;
  bool operator==(const RenderRequestKey&) const = default;
};

// Blocks for one command, then takes every command already waiting. Empty
// when the channel is closed.
std::vector<EngineCommand> collect_command_batch(Receiver<EngineCommand>& commands);

// The largest serial per render key among the batch's RenderPage commands.
struct RenderRequestKeyHash {
  std::size_t operator()(const RenderRequestKey& key) const;
};
using RenderSerials = std::unordered_map<RenderRequestKey, std::uint64_t, RenderRequestKeyHash>;
RenderSerials latest_render_serials(const std::vector<EngineCommand>& batch);

// The worker's loop: runs commands in the order they come, batch by batch,
// until the channel closes (or, with `until_idle`, until none is waiting).
// Thumbnails, the side panel's small images, wait for everything else: one
// runs only when no other command is waiting, so the page the user looks at
// is never behind more than one of them.
void serve_engine_commands(EngineWorker& worker, Receiver<EngineCommand>& commands, bool until_idle);

// Whether a command may change what a page shows (marks, notes, fields) or
// which documents are held.
bool may_change_pages(const EngineCommand& command);

// Drops from the batch that came in while `drawn` was being drawn the
// requests for that same thumbnail (the side panel asks again in every frame
// until its first thumbnail comes); one after a command that may change the
// page is kept.
void drop_thumbnails_drawn_meanwhile(std::vector<EngineCommand>& batch, const cmd::RenderPage& drawn);

// The reply a command sends when its handler throws, given the error text:
// none for Close and RenderPage, an error for the kinds whose reply carries
// one, an empty answer for the rest. Made before the command is handed over.
using FailureReply = std::function<std::optional<EngineReply>(std::string error)>;
FailureReply failure_reply_for(const EngineCommand& command);

// Runs one command of a batch: the supersede and document checks, then its
// handler. A handler that throws ends only its own command.
void dispatch_engine_command(EngineWorker& worker, EngineCommand command, const RenderSerials& serials);
