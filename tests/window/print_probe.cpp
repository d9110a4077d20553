// Prints a PDF the way the Print command does: the printer dialog, then the
// job through a real engine worker. Prints "pages <list>" once the dialog is
// done, then "sent <n>" or "failed <text>", or "cancelled".
// Usage: print_probe <file.pdf> <job name>
#include <cstdio>
#include <string>

#include "app/printing.h"
#include "pdf/engine_client.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Result<EngineClient> engine = start_engine_worker(nullptr);
  if (!engine) return 3;
  engine->send_engine_command(cmd::Open{1, std::nullopt, argv[1]});
  std::optional<std::uint16_t> pages;
  while (!pages) {
    std::optional<EngineReply> reply = engine->replies.recv_timeout(std::chrono::seconds(60)).value;
    if (!reply) return 4;
    if (auto* opened = std::get_if<reply::Opened>(&*reply)) pages = static_cast<std::uint16_t>(opened->page_sizes.size());
  }
  PrintDialogOutcome outcome = show_print_dialog(std::nullopt, *pages);
  if (auto* failed = std::get_if<PrintDialogFailed>(&outcome)) {
    std::printf("failed %s\n", failed->error.to_string().c_str());
    return 0;
  }
  auto* chosen = std::get_if<PrintDialogChosen>(&outcome);
  if (chosen == nullptr) {
    std::printf("cancelled\n");
    return 0;
  }
  std::vector<std::uint16_t> list = print_page_list(*pages, chosen->ranges);
  std::printf("pages");
  for (std::uint16_t p : list) std::printf(" %u", p);
  std::printf("\n");
  std::fflush(stdout);
  engine->send_engine_command(cmd::Print{PrintJob{1, std::move(chosen->printer_dc), list, argv[2]}});
  while (true) {
    std::optional<EngineReply> reply = engine->replies.recv_timeout(std::chrono::seconds(120)).value;
    if (!reply) return 5;
    if (auto* finished = std::get_if<reply::PrintFinished>(&*reply)) {
      if (auto* ok = std::get_if<reply::PrintSucceeded>(&finished->outcome))
        std::printf("sent %llu\n", static_cast<unsigned long long>(ok->pages));
      else
        std::printf("failed %s\n", std::get<reply::PrintFailed>(finished->outcome).error.c_str());
      return 0;
    }
  }
}
