#include "updater/http_agent.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "version.h"

struct HttpAgent::Handle {
  CURL* curl = nullptr;
  char error_text[CURL_ERROR_SIZE] = {};
  std::string user_agent;
  std::string ca_file;
};

void HttpAgent::Free::operator()(Handle* handle) const {
  if (handle->curl != nullptr) curl_easy_cleanup(handle->curl);
  delete handle;
}

namespace {

// The state of one transfer, seen by libcurl's callbacks.
struct Transfer {
  CURL* curl = nullptr;
  BodySink* sink = nullptr;
  bool body_started = false;  // the final answer's headers are in: later failures are reading failures
  std::optional<Error> sink_error;

  bool start_body() {
    if (body_started) return true;
    body_started = true;
    if (Result<void> began = sink->begin(); !began) {
      sink_error = began.error();
      return false;
    }
    return true;
  }
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // The empty line ends a header block; a 2xx one is the answer itself
  // (redirects and interim answers are followed by another block).
  const bool end_of_headers = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
  if (end_of_headers) {
    long status = 0;
    curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status < 300 && !transfer->start_body()) return 0;
  }
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (!transfer->start_body()) return 0;
  Result<void> written =
      transfer->sink->write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data), length));
  if (!written) {
    transfer->sink_error = written.error();
    return 0;  // stops the transfer
  }
  return length;
}

// A text body, whole, refused past the limit while it arrives: a length
// limit in libcurl does not stop a chunked body.
class TextSink : public BodySink {
 public:
  Result<void> begin() override { return {}; }
  Result<void> write(std::span<const std::uint8_t> bytes) override {
    if (bytes.size() > kTextBodyLimit - text.size()) {
      return fail(fmt::format("response body larger than {} bytes", kTextBodyLimit));
    }
    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {};
  }
  std::string text;
};

}  // namespace

Result<HttpAgent> HttpAgent::create(const UpdaterConfig& config) {
  // libcurl's global set-up is once per process, before any other thread
  // could call it: every agent after the first shares its outcome.
  static std::once_flag global;
  static CURLcode global_result = CURLE_OK;
  std::call_once(global, [] {
    // A check may still be running when the program exits: OpenSSL must not
    // free its state under it from an exit handler.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    global_result = curl_global_init(CURL_GLOBAL_DEFAULT);
  });
  if (global_result != CURLE_OK) return fail(curl_easy_strerror(global_result));

  HttpAgent agent;
  agent.handle_.reset(new Handle);
  Handle& h = *agent.handle_;
  h.curl = curl_easy_init();
  if (h.curl == nullptr) return fail("libcurl could not make a handle");
  h.user_agent = fmt::format("Quillora/{} (pembaruan)", APP_VERSION);
  h.ca_file = config.ca_file;

  CURL* c = h.curl;
  bool ok = true;
  auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, h.error_text));
  set(curl_easy_setopt(c, CURLOPT_USERAGENT, h.user_agent.c_str()));
  set(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L));
  set(curl_easy_setopt(c, CURLOPT_TIMEOUT, 600L));  // whole request, body included
  set(curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L));
  // An empty proxy means none; without it the proxy variables would count.
  set(curl_easy_setopt(c, CURLOPT_PROXY, ""));
  set(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L));  // a status of 400 or more fails
  set(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));     // this is not the main thread
  set(curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 65536L));
  set(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L));
  if (!h.ca_file.empty()) {
    // Only the given roots: the built-in folder of roots is not consulted.
    set(curl_easy_setopt(c, CURLOPT_CAINFO, h.ca_file.c_str()));
    set(curl_easy_setopt(c, CURLOPT_CAPATH, nullptr));
  }
  set(curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header));
  set(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body));
  if (!ok) return fail("libcurl refused a setting of the update agent");
  return agent;
}

HttpResult<void> HttpAgent::get_stream(const std::string& address, BodySink& sink) {
  Handle& h = *handle_;
  Transfer transfer{h.curl, &sink};
  h.error_text[0] = '\0';
  curl_easy_setopt(h.curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h.curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h.curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h.curl, CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl_easy_perform(h.curl);
  curl_easy_setopt(h.curl, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(h.curl, CURLOPT_WRITEDATA, nullptr);
  if (transfer.sink_error) return std::unexpected(HttpError{std::move(*transfer.sink_error), false});
  if (code != CURLE_OK) {
    Error error(h.error_text[0] != '\0' ? std::string(h.error_text) : std::string(curl_easy_strerror(code)));
    return std::unexpected(HttpError{std::move(error), !transfer.body_started});
  }
  // An empty body still opens the sink.
  if (!transfer.start_body()) return std::unexpected(HttpError{std::move(*transfer.sink_error), false});
  return {};
}

HttpResult<std::string> HttpAgent::get_text(const std::string& address) {
  TextSink sink;
  if (HttpResult<void> got = get_stream(address, sink); !got) return std::unexpected(std::move(got.error()));
  return std::move(sink.text);
}
