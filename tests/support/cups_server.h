#pragma once
// A private CUPS scheduler for the printing tests: its own configuration,
// spool and state in a temporary folder, listening only on a socket there,
// with one cups-pdf queue named "PDF". CUPS_SERVER points at it for the
// test's lifetime; the scheduler is stopped by its process id.
//
// The cups-pdf backend runs only as root and reads its settings from the
// system's own folder, so the scheduler needs root and the finished PDFs
// land in the job owner's ~/PDF (root's in CI); each test names its job
// uniquely and removes what it finds.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/harness.h"

namespace testing_support {

class CupsServer {
 public:
  CupsServer();
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // Empty when the scheduler answers with the queue ready; otherwise why not.
  const std::string& failure() const { return failure_; }
  const std::string& socket_path() const { return socket_; }

  static constexpr const char* kQueue = "PDF";

  // The state of the newest job titled `title` once it has stopped
  // (IPP_JSTATE_COMPLETED, _CANCELED, _ABORTED), or none after the timeout.
  std::optional<int> wait_for_job_end(const std::string& title,
                                      std::chrono::seconds timeout = std::chrono::seconds(120));
  // Whether a job titled `title` exists at all.
  bool has_job(const std::string& title);
  // The PDF cups-pdf wrote for the job titled `title`, once complete (it
  // ends with %%EOF), or none after the timeout.
  std::optional<std::string> wait_for_output(const std::string& title,
                                             std::chrono::seconds timeout = std::chrono::seconds(120));
  // Removes cups-pdf's files for that title.
  void remove_output(const std::string& title);

 private:
  bool start();
  bool run_lpadmin();
  std::string output_folder() const;

  TempDir dir_;
  std::string socket_;
  std::string failure_;
  pid_t pid_ = -1;
  std::optional<ScopedEnv> server_env_;
};

}  // namespace testing_support
