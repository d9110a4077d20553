#include "pdf/engine_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pdf/engine_image.h"
#include "platform/folders.h"
#include "utf8.h"

// g++ names both sanitizers with a macro; clang names ThreadSanitizer only
// through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLORA_SANITIZER_RUNTIME 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILLORA_SANITIZER_RUNTIME 1
#endif
#endif
#ifndef QUILLORA_SANITIZER_RUNTIME
#define QUILLORA_SANITIZER_RUNTIME 0
#endif

namespace {

// The bound function table of the library the current worker holds.
const PdfiumApi* g_api = nullptr;
std::atomic<bool> g_engine_claimed{false};
#ifndef NDEBUG
std::thread::id g_engine_thread;
#endif

// Reads the whole file and compares it with the image; false when the file
// cannot be read or differs in length or any byte.
bool file_matches(const std::string& path, std::span<const unsigned char> image) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == image.size();
  std::vector<unsigned char> buffer(1 << 20);
  std::size_t offset = 0;
  while (same && offset < image.size()) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || offset + static_cast<std::size_t>(got) > image.size()) {
      same = false;
      break;
    }
    same = std::memcmp(buffer.data(), image.data() + offset, static_cast<std::size_t>(got)) == 0;
    offset += static_cast<std::size_t>(got);
  }
  if (same) {
    // The file must end where the image ends.
    unsigned char extra;
    same = ::read(fd, &extra, 1) == 0;
  }
  ::close(fd);
  return same;
}

// Writes all bytes to a new or truncated file; 0 or an errno value.
int write_file(const std::string& path, std::span<const unsigned char> bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + offset, bytes.size() - offset);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      int err = errno;
      ::close(fd);
      return err;
    }
    offset += static_cast<std::size_t>(put);
  }
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  if (::close(fd) != 0) return errno;
  return 0;
}

struct LoadedLibrary {
  void* handle = nullptr;
  PdfiumApi api;
};

}  // namespace

const PdfiumApi& pdfium() {
#ifndef NDEBUG
  if (g_api == nullptr || std::this_thread::get_id() != g_engine_thread) std::terminate();
#endif
  return *g_api;
}

std::string engine_library_folder() {
  if (auto folder = local_folder()) return *folder;
  return join_path(temp_folder(), "Quillora");
}

Result<std::string> prepare_engine_library(std::span<const unsigned char> image) {
  const std::string folder = engine_library_folder();
  if (int err = create_folders(folder); err != 0) return fail(system_error(err).context("membuat folder Quillora"));

  const std::string name = std::string("libpdfium-") + kEngineBuild;
  const std::string library_path = join_path(folder, name + ".so");
  const std::string temporary_path = join_path(folder, name + ".tmp");

  if (file_matches(library_path, image)) return library_path;

  if (int err = write_file(temporary_path, image); err != 0)
    return fail(system_error(err).context("menulis pdfium.dll"));
  if (::rename(temporary_path.c_str(), library_path.c_str()) == 0) return library_path;

  // The rename failed: another copy of the program may have put an identical
  // file there, which is as good as ours.
  ::unlink(temporary_path.c_str());
  if (file_matches(library_path, image)) return library_path;
  return fail("pdfium.dll di " + to_valid_utf8(library_path) + " sedang dipakai dan berbeda versi");
}

Result<const PdfiumApi*> load_engine_library(const std::string& library_path) {
  // Libraries stay loaded for the rest of the process; each distinct file is
  // loaded and initialised once.
  static std::mutex loaded_mutex;
  static std::map<std::string, std::unique_ptr<LoadedLibrary>> loaded;

  auto load_error = [](std::string text) { return fail(Error(std::move(text)).context("memuat PDFium")); };

  if (library_path.find('\0') != std::string::npos) return load_error("the path contains a NUL character");
  if (g_engine_claimed.exchange(true)) return load_error("the engine is already held by another worker");

  std::lock_guard lock(loaded_mutex);
  auto found = loaded.find(library_path);
  if (found == loaded.end()) {
    // PDFium carries its own FreeType; DEEPBIND keeps its calls inside the
    // library even though the window's libraries bring the system copy.
    // The sanitizer run-times (address and thread) refuse DEEPBIND.
    int flags = RTLD_NOW | RTLD_LOCAL;
#if !QUILLORA_SANITIZER_RUNTIME
    flags |= RTLD_DEEPBIND;
#endif
    void* handle = ::dlopen(library_path.c_str(), flags);
    if (handle == nullptr) {
      g_engine_claimed = false;
      const char* why = ::dlerror();
      return load_error(why ? why : "dlopen failed");
    }
    auto library = std::make_unique<LoadedLibrary>();
    library->handle = handle;
#define QUILLORA_PDFIUM_BIND(name, ret, params)                                          \
  library->api.name = reinterpret_cast<ret(*) params>(::dlsym(handle, #name));           \
  if (library->api.name == nullptr) {                                                    \
    g_engine_claimed = false;                                                            \
    return load_error("the library has no export " #name);                               \
  }
    QUILLORA_PDFIUM_FUNCTIONS(QUILLORA_PDFIUM_BIND)
#undef QUILLORA_PDFIUM_BIND
    library->api.FPDF_InitLibrary();
    found = loaded.emplace(library_path, std::move(library)).first;
  }
  g_api = &found->second->api;
#ifndef NDEBUG
  g_engine_thread = std::this_thread::get_id();
#endif
  return g_api;
}

void release_engine_library() {
  g_api = nullptr;
  g_engine_claimed = false;
}
