#pragma once
// The update thread's HTTPS client: one libcurl handle per check, used for
// every request of that check. Plain GETs over HTTPS only, no proxy, at most
// 5 redirects, 10 s to connect and 600 s for a whole request.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "error.h"
#include "updater/updater_config.h"

// A text body (API answer, release notes, checksum file) holds at most 10 MiB.
inline constexpr std::size_t kTextBodyLimit = 10 * 1024 * 1024;

// request: the request failed before its body (the caller adds its context);
// otherwise reading the body failed, or the sink did, and the error stands alone.
struct HttpError {
  Error error;
  bool request = false;
};
template <class T>
using HttpResult = std::expected<T, HttpError>;

// Where a streamed body goes. begin() runs once the answer is known to be a
// good one, before its first byte; an error from either stops the transfer.
class BodySink {
 public:
  virtual ~BodySink() = default;
  virtual Result<void> begin() = 0;
  virtual Result<void> write(std::span<const std::uint8_t> bytes) = 0;
};

class HttpAgent {
 public:
  static Result<HttpAgent> create(const UpdaterConfig& config);

  // The whole body; a status of 400 or more and a body over 10 MiB fail.
  HttpResult<std::string> get_text(const std::string& address);
  // The body streamed into the sink, with no size limit of its own.
  HttpResult<void> get_stream(const std::string& address, BodySink& sink);

 private:
  HttpAgent() = default;  // only create() makes one, with its handle
  struct Handle;
  struct Free {
    void operator()(Handle* handle) const;
  };
  std::unique_ptr<Handle, Free> handle_;
};
