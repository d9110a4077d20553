// How long a plain copy of a large document takes: the save-a-copy of an
// unchanged document makes one. A frame has about 16 ms.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/durable_file.h"

namespace {

// Writes a file of the requested size to the temporary folder, then times two ways of copying it
// over the same target, three rounds in a row. Both copies pass through this helper, which runs
// the callable once and returns the elapsed milliseconds.
double milliseconds_of(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // The size comes from the first argument, 200 if there is none; text that is not a number makes
  // stoul throw.
  const std::size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 200;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillora-copy-bench";
  std::filesystem::create_directories(folder);
  const std::string from = folder / "large.pdf", to = folder / "copy.pdf";
  {
    // The inner scope closes the stream, so all data is handed to the system before the first
    // copy.
    std::ofstream out(from, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7919);
    for (std::size_t i = 0; i < megabytes; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  for (int round = 0; round < 3; ++round) {
    std::error_code error;
    const double plain = milliseconds_of([&] {
      std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    });
    const double durable = milliseconds_of([&] { (void)copy_file_replacing(from, to); });
    std::printf("%zu MB: std::filesystem::copy_file %.1f ms, copy_file_replacing (flushed, renamed) %.1f ms\n",
                megabytes, plain, durable);
  }
  std::filesystem::remove_all(folder);
}
