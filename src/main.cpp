// Quillora's entry point. The window comes with a later layer; until then the
// program starts the engine worker, opens the files it is given, reports what
// the engine answers, and says plainly that there is no window yet.
#include <cstdio>
#include <sys/stat.h>

#include "pdf/engine_client.h"

int main(int argc, char** argv) {
  auto client = start_engine_worker({});
  if (!client) {
    std::fprintf(stderr, "Quillora: %s\n", client.error().context("thread pdfium").to_string().c_str());
    return 0;
  }
  DocId next = 1;
  int expected = 0;
  for (int i = 1; i < argc; ++i) {
    struct stat st {};
    if (::stat(argv[i], &st) != 0 || !S_ISREG(st.st_mode)) continue;
    client->send_engine_command(cmd::Open{next++, std::nullopt, argv[i]});
    ++expected;
  }
  std::printf("Quillora %s: the engine worker is running; the window is not built yet.\n", QUILLORA_VERSION);
  while (expected > 0) {
    auto reply = client->replies.recv();
    if (!reply) break;
    if (auto* opened = std::get_if<reply::Opened>(&*reply)) {
      std::printf("document %llu opened: %zu pages\n", static_cast<unsigned long long>(opened->doc),
                  opened->page_sizes.size());
    } else if (auto* failed = std::get_if<reply::OpenFailed>(&*reply)) {
      std::printf("document %llu failed: %s\n", static_cast<unsigned long long>(failed->doc), failed->message.c_str());
    } else if (std::holds_alternative<reply::NeedPassword>(*reply)) {
      std::printf("a document needs a password\n");
    } else if (auto* engine = std::get_if<reply::EngineFailed>(&*reply)) {
      std::printf("the engine failed: %s\n", engine->message.c_str());
      break;
    } else {
      continue;
    }
    --expected;
  }
  return 0;
}
