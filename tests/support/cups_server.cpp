/*
 * Runs a private cupsd for printing tests, with its configuration, spool, logs and socket in a
 * temporary folder. Construction writes the configuration, starts the scheduler, waits for its
 * socket, adds a cups-pdf queue and then points this process at that server; a step that fails
 * leaves its reason in failure_ and ends the set-up. The job and output methods find their work by
 * print title, and the waiting ones poll until a timeout. Destruction undoes the redirection
 * before it stops the scheduler.
 */
#include "support/cups_server.h"

#include <cups/cups.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr auto kPollStep = std::chrono::milliseconds(50);

// posix_spawn does not search PATH, so argv[0] must be a full path. The pointers borrow argv's
// strings, which outlive the call. The caller must reap the returned process with waitpid.
pid_t spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  return pid;
}

// A completed connect shows that the scheduler is listening, which the mere presence of the socket
// file would not.
bool socket_answers(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // copy() adds no terminator; the zeroed struct and the byte held back supply it.
  path.copy(addr.sun_path, sizeof(addr.sun_path) - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  ::close(fd);
  return ok;
}

// Tells a finished PDF from one still being written. The distance counts the five-byte marker
// itself, so at most 10 bytes may follow it: a 1000-byte file with its last marker at 994 gives 6
// and passes. A file that cannot be opened reads as empty and gives false.
bool ends_with_eof(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = bytes.rfind("%%EOF");
  return at != std::string::npos && bytes.size() - at < 16;
}

}  // namespace

CupsServer::CupsServer() {
  if (::geteuid() != 0) {
    failure_ = "the cups-pdf backend runs only as root; run the printing tests as root";
    return;
  }
  if (!start()) return;
  server_env_.emplace("CUPS_SERVER", socket_);
  cupsSetServer(socket_.c_str());  // the library keeps the server it first looked up
}

CupsServer::~CupsServer() {
  cupsSetServer(nullptr);
  server_env_.reset();
  // A pid of -1 must not reach kill, where it means every process the caller may signal. A
  // scheduler that started but never answered still has its pid here, so it is stopped too.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

bool CupsServer::start() {
  const std::string root = dir_.path();
  // The filters run as lp and must reach the spool inside this folder.
  ::chmod(root.c_str(), 0755);
  socket_ = root + "/cups.sock";
  for (const char* sub : {"etc", "spool", "tmp", "cache", "state", "log"})
    std::filesystem::create_directories(root + "/" + sub);
  write_file(root + "/etc/cupsd.conf",
             "Listen " + socket_ +
                 "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                 "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                 "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
  write_file(root + "/etc/cups-files.conf", "ServerRoot " + root + "/etc\nRequestRoot " + root +
                                                "/spool\nTempDir " + root + "/tmp\nCacheDir " + root +
                                                "/cache\nStateDir " + root + "/state\nErrorLog " + root +
                                                "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " +
                                                root + "/log/page_log\nSystemGroup root\nSandboxing Relaxed\n");
  // With -f cupsd stays in the foreground, so this pid is the scheduler itself and can be polled,
  // signalled and reaped.
  pid_ = spawn({"/usr/sbin/cupsd", "-f", "-c", root + "/etc/cupsd.conf", "-s", root + "/etc/cups-files.conf"});
  if (pid_ < 0) {
    failure_ = "cupsd could not be started";
    return false;
  }
  bool ended = false;
  const bool answers = poll_until(
      [&] {
        int status = 0;
        // WNOHANG gives 0 while cupsd runs and its pid once it has ended, so an early exit stops
        // the wait at once instead of using up the timeout.
        ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
        return ended || socket_answers(socket_);
      },
      kStartTimeout, kPollStep);
  if (ended) {
    // The poll has already reaped the process; the destructor must not signal a pid that may since
    // belong to another.
    pid_ = -1;
    failure_ = "cupsd ended at start: " + read_file(root + "/log/error_log");
    return false;
  }
  if (!answers) {
    failure_ = "cupsd did not answer on its socket";
    return false;
  }
  return run_lpadmin();
}

bool CupsServer::run_lpadmin() {
  // After -p, -E enables the queue and makes it accept jobs; before it, the same flag would ask
  // for encryption.
  const pid_t pid = spawn({"/usr/sbin/lpadmin", "-h", socket_, "-p", kQueue, "-E", "-v", "cups-pdf:/", "-P",
                           "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", "-o", "media-default=A4"});
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    failure_ = "lpadmin could not add the cups-pdf queue";
    return false;
  }
  // The queue is the scheduler's default, so that the printer dialog opens on it.
  const pid_t chosen = spawn({"/usr/sbin/lpadmin", "-h", socket_, "-d", kQueue});
  if (chosen < 0 || ::waitpid(chosen, &status, 0) != chosen || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    failure_ = "lpadmin could not make the queue the default";
    return false;
  }
  return true;
}

bool CupsServer::has_job(const std::string& title) {
  cups_job_t* jobs = nullptr;
  // Covers all users' jobs, finished ones included. A failed query returns -1, so the loop is
  // skipped and the answer is false.
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ALL);
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || title == jobs[i].title;
  cupsFreeJobs(count, jobs);
  return found;
}

std::optional<int> CupsServer::wait_for_job_end(const std::string& title, std::chrono::seconds timeout) {
  std::optional<int> state;
  poll_until(
      [&] {
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ALL);
        state.reset();
        int newest = 0;
        for (int i = 0; i < count; ++i) {
          // The highest id with this title decides, whatever the list order: with job 3 completed
          // and job 5 still processing, the state stays empty and polling goes on.
          if (title != jobs[i].title || jobs[i].id < newest) continue;
          newest = jobs[i].id;
          state = jobs[i].state >= IPP_JSTATE_CANCELED ? std::optional<int>(jobs[i].state) : std::nullopt;
        }
        cupsFreeJobs(count, jobs);
        return state.has_value();
      },
      timeout, kPollStep);
  return state;
}

std::string CupsServer::output_folder() const {
  const passwd* user = ::getpwnam(cupsUser());
  return std::string(user != nullptr ? user->pw_dir : "/root") + "/PDF";
}

std::optional<std::string> CupsServer::wait_for_output(const std::string& title, std::chrono::seconds timeout) {
  std::optional<std::string> found;
  poll_until(
      [&] {
        // With an error code, a folder that does not exist yet gives an empty loop and another
        // poll rather than an exception.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(output_folder(), ec)) {
          const std::string name = entry.path().filename().string();
          // The separator keeps longer titles apart: "report" accepts report-1.pdf but not
          // report2.pdf. The file is read only once its name fits.
          if (name.rfind(title, 0) == 0 && name.size() > title.size() &&
              std::string("-_.").find(name[title.size()]) != std::string::npos &&
              ends_with_eof(entry.path().string())) {
            found = entry.path().string();
            return true;
          }
        }
        return false;
      },
      timeout, kPollStep);
  return found;
}

void CupsServer::remove_output(const std::string& title) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(output_folder(), ec)) {
    const std::string name = entry.path().filename().string();
    // Matches by prefix alone, without the separator test of wait_for_output, so "report" also
    // removes report2.pdf.
    if (name.rfind(title, 0) == 0) std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace testing_support
