// Shows one of the file dialogs and prints what it returned, one path a line,
// then "done". The process is set up as the program's. Usage: dialog_probe open <folder> | save <folder> <name>.
#include <cstdio>
#include <string>

#include "app/file_filter.h"
#include "platform/window_shell.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  prepare_platform();  // as the program sets the process up
  const std::string mode = argv[1];
  if (mode == "open") {
    for (const std::string& path : choose_files_to_open(add_pdf_filter({"Open PDF", "", {}}), std::string(argv[2]))) std::printf("%s\n", path.c_str());
  } else if (mode == "save" && argc >= 4) {
    if (auto path = choose_save_path(add_pdf_filter({"Save a copy as", argv[3], {}}), std::string(argv[2]))) std::printf("%s\n", path->c_str());
  }
  std::printf("done\n");
  return 0;
}
