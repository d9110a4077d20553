// Shows one of the file dialogs and prints what it returned, one path a line,
// then "done". Usage: dialog_probe open <folder> | save <folder> <name>.
#include <cstdio>
#include <string>

#include "platform/file_dialogs.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  if (mode == "open") {
    for (const std::string& path : choose_files_to_open("Open PDF", std::string(argv[2]))) std::printf("%s\n", path.c_str());
  } else if (mode == "save" && argc >= 4) {
    if (auto path = choose_save_path("Save a copy as", std::string(argv[2]), argv[3])) std::printf("%s\n", path->c_str());
  }
  std::printf("done\n");
  return 0;
}
