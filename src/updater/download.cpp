/*
 * Downloads an installer into a private folder and releases it under its final name only after its
 * hash has matched. download_installer drives the steps: it reads the expected digest, prepares
 * the folder, and streams the body through InstallerSink, which feeds the same bytes to the hash
 * and to the ".part" file. The sink must be finished before the digest is, since its last bytes
 * are still buffered. A failure at any step returns an error and no path.
 */
#include "updater/download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/folders.h"
#include "platform/whole_file.h"
#include "text.h"
#include "updater/checksum.h"
#include "updater/sha256.h"

namespace {

constexpr Text kFetchingChecksum{"fetching the installer checksum", "mengambil checksum pemasang"};
constexpr Text kInvalidChecksum{"invalid installer checksum", "checksum pemasang tidak valid"};
constexpr Text kDownloading{"downloading the installer", "mengunduh pemasang"};
constexpr Text kMismatch{"installer checksum mismatch — download discarded",
                         "checksum pemasang tidak cocok — unduhan dibuang"};

// The temporary folder is shared by every user here: the download folder
// must be this user's own and closed to others, or another user could swap
// the installer between its check and its start.
Result<void> make_private_folder(const std::string& folder) {
  // Only the last folder is made private; its parents are created in the ordinary way.
  if (int err = create_folders(parent_folder(folder)); err != 0) return fail(system_error(err));
  // An existing folder is accepted here, which is why its type, owner and mode are checked next.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(system_error(errno));
  struct stat st {};
  // lstat does not follow a symbolic link, so a link under this name is refused as not being a
  // directory.
  if (::lstat(folder.c_str(), &st) != 0) return fail(system_error(errno));
  if (!S_ISDIR(st.st_mode)) return fail(folder + ": " + system_error_text(ENOTDIR));
  if (st.st_uid != ::geteuid()) return fail(folder + ": belongs to another user");
  // The mask 077 picks the group's and others' bits: mode 0755 leaves 055 and is tightened to
  // 0700, while 0700 leaves 0 and needs no change.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return fail(system_error(errno));
  return {};
}

// Hashes and writes the body one full buffer at a time.
class InstallerSink : public BodySink {
 public:
  // The digest is held by reference and must outlive the sink; the caller finishes it after the
  // sink.
  InstallerSink(std::string part_path, Sha256& digest)
      : part_path_(std::move(part_path)), digest_(digest), buffer_(new_download_buffer()) {}
  // Closes the file when a transfer fails before finish. The partial file itself stays until the
  // next attempt truncates it.
  ~InstallerSink() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Result<void> begin() override {
    // Replaces a partial file left by an earlier attempt.
    fd_ = ::open(part_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return fail(system_error(errno));
    return {};
  }

  // Splits the incoming bytes at the buffer's edge. With 65000 of 65536 bytes used, a run of 1000
  // first adds 536, which triggers a flush, and the other 464 start the next buffer.
  Result<void> write(std::span<const std::uint8_t> bytes) override {
    while (!bytes.empty()) {
      const std::size_t room = buffer_.size() - used_;
      const std::size_t take = std::min(room, bytes.size());
      std::copy_n(bytes.begin(), take, buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
      used_ += take;
      bytes = bytes.subspan(take);
      if (used_ == buffer_.size()) {
        if (Result<void> flushed = flush(); !flushed) return flushed;
      }
    }
    return {};
  }

  // The last, partly filled buffer; then the file is closed.
  Result<void> finish() {
    // Without this flush the bytes after the last full buffer would be missing from both the file
    // and the hash.
    if (Result<void> flushed = flush(); !flushed) return flushed;
    const int fd = fd_;
    // Cleared before the close, so the destructor does not close the descriptor again even when
    // this close reports an error.
    fd_ = -1;
    if (::close(fd) != 0) return fail(system_error(errno));
    return {};
  }

 private:
  Result<void> flush() {
    const std::span<const std::uint8_t> run(buffer_.data(), used_);
    // Resetting the count leaves the bytes in place, so `run` stays valid until the next write
    // fills the buffer.
    used_ = 0;
    if (run.empty()) return {};
    if (Result<void> fed = digest_.feed(run); !fed) return fed;
    std::size_t done = 0;
    while (done < run.size()) {
      const ssize_t n = ::write(fd_, run.data() + done, run.size() - done);
      // An interrupted call wrote nothing and is repeated; a short write is continued from `done`.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(system_error(errno));
      // A write that makes no progress is an error, or the loop would never end.
      if (n == 0) return fail(system_error(EIO));
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

  std::string part_path_;
  Sha256& digest_;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
  int fd_ = -1;
};

}  // namespace

std::vector<std::uint8_t> new_download_buffer() { return std::vector<std::uint8_t>(kDownloadBufferSize, 0); }

std::string download_folder() { return join_path(temp_folder(), "Quillora"); }

// "a/b.exe" gives "b.exe", and an address without a slash is used whole. One that ends in a slash
// leaves no name and gets the fallback.
std::string installer_file_name(const std::string& address) {
  const std::size_t slash = address.rfind('/');
  std::string name = slash == std::string::npos ? address : address.substr(slash + 1);
  return name.empty() ? "quillora-installer.exe" : name;
}

Result<std::string> download_installer(HttpAgent& agent, const std::string& address) {
  // The checksum comes first, so a bad one costs no installer download.
  HttpResult<std::string> checksum_file = agent.get_text(address + ".sha256");
  if (!checksum_file) {
    HttpError& e = checksum_file.error();
    // `request` is true when the transfer failed before a successful answer's body began. Only
    // then is the step's name added; errors from the sink or from reading the body pass through as
    // they are.
    return fail(e.request ? std::move(e.error).context(kFetchingChecksum.str()) : std::move(e.error));
  }
  const std::optional<std::string> expected = checksum_word(*checksum_file);
  if (!expected) return fail(kInvalidChecksum.str());

  const std::string folder = download_folder();
  const std::string final_path = join_path(folder, installer_file_name(address));
  const std::string part_path = final_path + ".part";
  // The folder has to exist before the transfer, because the sink opens its file there once a
  // successful answer arrives.
  if (Result<void> made = make_private_folder(folder); !made) return fail(made.error());

  Result<Sha256> digest = Sha256::start();
  if (!digest) return fail(digest.error());
  InstallerSink sink(part_path, *digest);
  if (HttpResult<void> got = agent.get_stream(address, sink); !got) {
    HttpError& e = got.error();
    return fail(e.request ? std::move(e.error).context(kDownloading.str()) : std::move(e.error));
  }
  // Must come before the digest is finished: it hashes the last buffer and reports a late write or
  // close error.
  if (Result<void> finished = sink.finish(); !finished) return fail(finished.error());
  Result<std::array<std::uint8_t, 32>> sum = digest->finish();
  if (!sum) return fail(sum.error());

  // Both sides are 64 lower-case digits by now, so string equality is enough.
  if (hex_lower(*sum) != *expected) {
    ::unlink(part_path.c_str());  // a failure to delete changes nothing for the caller
    return fail(kMismatch.str());
  }
  // Verified: only now may it be run.
  if (::chmod(part_path.c_str(), 0700) != 0) return fail(system_error(errno));
  // Both names are in one folder, so the rename replaces an earlier download in one step and the
  // final name never shows a half-written file.
  if (::rename(part_path.c_str(), final_path.c_str()) != 0) return fail(system_error(errno));
  return final_path;
}
