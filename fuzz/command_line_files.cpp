// The command-line file filter: arguments made of any bytes keep, in order,
// only those that name a regular file.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The arguments after the program's name, separated by NUL bytes.
  std::vector<std::string> arguments{"quillora"};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (;;) {
    const std::size_t nul = rest.find('\0');
    arguments.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const std::vector<std::string> files = command_line_files(static_cast<int>(arguments.size()), argv.data());
  // A subsequence of the arguments, each an existing regular file.
  std::size_t next = 1;
  for (const std::string& file : files) {
    while (next < arguments.size() && arguments[next] != file) ++next;
    if (next == arguments.size()) std::abort();
    ++next;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
  }
  return 0;
}
