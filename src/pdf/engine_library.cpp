#include "pdf/engine_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pdf/engine_image.h"
#include "platform/folders.h"
#include "utf8.h"
#include "version.h"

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

// These stay process-wide: the engine library is loaded and initialised once
// and stays for the rest of the process (load_engine_library), and every
// handler reaches it through pdfium() without a context to carry it. The claim lets
// one worker at a time hold it; a worker that ends gives it back
// (release_engine_library), so tests in one process take turns.
//
// The bound function table of the library the current worker holds.
std::atomic<const PdfiumApi*> g_api{nullptr};
std::atomic<bool> g_engine_claimed{false};
// The thread that loaded the engine: the only one that may call it.
std::atomic<std::thread::id> g_engine_thread;

// True when the open file holds exactly the image: same length, every byte.
bool file_matches(int fd, std::span<const unsigned char> image) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != image.size())
    return false;
  std::vector<unsigned char> buffer(1 << 20);
  std::size_t offset = 0;
  while (offset < image.size()) {
    ssize_t got = ::pread(fd, buffer.data(), std::min(buffer.size(), image.size() - offset), off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (std::memcmp(buffer.data(), image.data() + offset, static_cast<std::size_t>(got)) != 0) return false;
    offset += static_cast<std::size_t>(got);
  }
  // The file must end where the image ends.
  unsigned char extra;
  return ::pread(fd, &extra, 1, off_t(offset)) == 0;
}

// The library in the folder, open, when it is the image; -1 otherwise. A
// FIFO planted there must not block the open.
int open_matching(int folder, const std::string& name, std::span<const unsigned char> image) {
  int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!file_matches(fd, image)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A name no other copy of the program uses at the same moment.
std::string unique_suffix() {
  static std::atomic<unsigned> counter{0};
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits)
    bits = (std::uint64_t(::getpid()) << 32) ^ std::uint64_t(::time(nullptr)) ^ counter++;
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  for (int i = 0; i < 8; ++i, bits /= 36) out += kDigits[bits % 36];
  return out;
}

struct Temporary {
  int fd = -1;
  std::string name;
};

// Writes the image to a new file of this copy's own (never one that exists),
// flushed to disk; the error is an errno value.
std::expected<Temporary, int> write_temporary(int folder, const std::string& stem,
                                              std::span<const unsigned char> bytes) {
  Temporary out;
  for (int attempt = 0; out.fd < 0; ++attempt) {
    out.name = stem + "-" + unique_suffix() + ".tmp";
    out.fd = ::openat(folder, out.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out.fd < 0 && (errno != EEXIST || attempt >= 100)) return std::unexpected(errno);
  }
  int err = 0;
  std::size_t offset = 0;
  while (err == 0 && offset < bytes.size()) {
    ssize_t put = ::write(out.fd, bytes.data() + offset, bytes.size() - offset);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) err = errno;
    else offset += static_cast<std::size_t>(put);
  }
  if (err == 0 && ::fsync(out.fd) != 0) err = errno;
  if (err != 0) {
    ::close(out.fd);
    ::unlinkat(folder, out.name.c_str(), 0);
    return std::unexpected(err);
  }
  return out;
}

// Closes a descriptor when the scope ends.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

struct LoadedLibrary {
  void* handle = nullptr;
  PdfiumApi api;
};

}  // namespace

PreparedLibrary::~PreparedLibrary() {
  if (fd_ >= 0) ::close(fd_);
}

PreparedLibrary& PreparedLibrary::operator=(PreparedLibrary&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

const PdfiumApi& pdfium() {
  // One comparison guards the rule that only the worker calls the engine.
  const PdfiumApi* api = g_api.load(std::memory_order_relaxed);
  if (api == nullptr || std::this_thread::get_id() != g_engine_thread.load(std::memory_order_relaxed))
    std::terminate();
  return *api;
}

std::string engine_library_folder() {
  if (auto folder = local_folder()) return *folder;
  return join_path(temp_folder(), "Quillora");
}

Result<PreparedLibrary> prepare_engine_library(std::span<const unsigned char> image) {
  const std::string folder = engine_library_folder();
  if (int err = create_folders(folder); err != 0) return fail(system_error(err).context("membuat folder Quillora"));

  // Everything below goes through this descriptor, so the folder that was
  // checked is the folder that is used. Another user who can create or swap
  // files in it could swap the library between the compare and the load.
  FdCloser dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) return fail(system_error(errno).context("membuat folder Quillora"));
  struct stat st {};
  if (::fstat(dir.fd, &st) != 0) return fail(system_error(errno).context("membuat folder Quillora"));
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return fail("folder Quillora di " + to_valid_utf8(folder) + " bukan milik pengguna ini atau dapat ditulis pengguna lain");

  const std::string stem = std::string("libpdfium-") + kEngineBuild;
  const std::string name = stem + ".so";
  const std::string library_path = join_path(folder, name);

  if (int fd = open_matching(dir.fd, name, image); fd >= 0) return PreparedLibrary(library_path, fd);

  // Each copy writes a file of its own and renames it into place, so a file
  // that another copy is loading is never rewritten under it.
  auto temporary = write_temporary(dir.fd, stem, image);
  if (!temporary) return fail(system_error(temporary.error()).context("menulis pdfium.dll"));
  if (::renameat(dir.fd, temporary->name.c_str(), dir.fd, name.c_str()) == 0) {
    ::fsync(dir.fd);  // the new name lasts through a crash
    return PreparedLibrary(library_path, temporary->fd);
  }

  // The rename failed: another copy of the program may have put an identical
  // file there, which is as good as ours.
  ::close(temporary->fd);
  ::unlinkat(dir.fd, temporary->name.c_str(), 0);
  if (int fd = open_matching(dir.fd, name, image); fd >= 0) return PreparedLibrary(library_path, fd);
  return fail("pdfium.dll di " + to_valid_utf8(library_path) + " sedang dipakai dan berbeda versi");
}

Result<const PdfiumApi*> load_engine_library(const PreparedLibrary& library) {
  // Libraries stay loaded for the rest of the process; each distinct file is
  // loaded and initialised once.
  static std::mutex loaded_mutex;
  static std::map<std::pair<dev_t, ino_t>, std::unique_ptr<LoadedLibrary>> loaded;

  auto load_error = [](std::string text) { return fail(Error(std::move(text)).context("memuat PDFium")); };

  struct stat st {};
  if (::fstat(library.fd(), &st) != 0) return load_error(system_error_text(errno));
  if (g_engine_claimed.exchange(true)) return load_error("the engine is already held by another worker");

  std::lock_guard lock(loaded_mutex);
  auto found = loaded.find({st.st_dev, st.st_ino});
  if (found == loaded.end()) {
    // PDFium carries its own FreeType; DEEPBIND keeps its calls inside the
    // library even though the window's libraries bring the system copy.
    // The sanitizer run-times (address and thread) refuse DEEPBIND.
    int flags = RTLD_NOW | RTLD_LOCAL;
#if !QUILLORA_SANITIZER_RUNTIME
    flags |= RTLD_DEEPBIND;
#endif
    // The loader opens the descriptor's own file, not whatever the path
    // names by now.
    const std::string fd_path = "/proc/self/fd/" + std::to_string(library.fd());
    void* handle = ::dlopen(fd_path.c_str(), flags);
    if (handle == nullptr) {
      g_engine_claimed = false;
      const char* why = ::dlerror();
      std::string text = why ? why : "dlopen failed";
      // Name the file the user knows rather than the descriptor.
      if (text.starts_with(fd_path)) text.replace(0, fd_path.size(), to_valid_utf8(library.path()));
      return load_error(std::move(text));
    }
    // The loader knows objects by name too: a descriptor number used before
    // gives back the library loaded through it then, already bound.
    for (auto& [key, earlier] : loaded) {
      if (earlier->handle == handle) {
        ::dlclose(handle);
        g_engine_thread = std::this_thread::get_id();
        g_api = &earlier->api;
        return &earlier->api;
      }
    }
    auto bound = std::make_unique<LoadedLibrary>();
    bound->handle = handle;
#define QUILLORA_PDFIUM_BIND(name, ret, params)                                          \
  bound->api.name = reinterpret_cast<ret(*) params>(::dlsym(handle, #name));             \
  if (bound->api.name == nullptr) {                                                      \
    g_engine_claimed = false;                                                            \
    return load_error("the library has no export " #name);                               \
  }
    QUILLORA_PDFIUM_FUNCTIONS(QUILLORA_PDFIUM_BIND)
#undef QUILLORA_PDFIUM_BIND
    bound->api.FPDF_InitLibrary();
    found = loaded.emplace(std::make_pair(st.st_dev, st.st_ino), std::move(bound)).first;
  }
  g_engine_thread = std::this_thread::get_id();
  g_api = &found->second->api;
  return &found->second->api;
}

void release_engine_library() {
  g_api = nullptr;
  g_engine_claimed = false;
}
