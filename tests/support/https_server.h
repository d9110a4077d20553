#pragma once
// A real HTTPS server on loopback for the updater tests: python3's
// http.server behind TLS, with a CA and a certificate for "localhost" made
// with openssl for this server alone. Started by the constructor, which
// waits until it accepts connections; stopped by its process id.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/harness.h"
#include "updater/updater_config.h"

namespace testing_support {

class HttpsServer {
 public:
  HttpsServer();
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // "localhost:<port>"; the certificate names localhost only.
  std::string host() const { return "localhost:" + std::to_string(port_); }
  int port() const { return port_; }
  // Both hosts on this server, trusting its CA alone.
  UpdaterConfig config() const { return {host(), host(), ca_file()}; }
  std::string ca_file() const { return dir_.file("ca.pem"); }
  // A CA that did not sign the server's certificate.
  std::string other_ca_file() const { return dir_.file("other-ca.pem"); }

  // Writes a file that the server then serves at this path.
  void put(const std::string& path, const std::string& bytes) const;
  void remove(const std::string& path) const;
  // The paths asked for so far, in order (with their user agents: see user_agents).
  std::vector<std::string> requests() const;
  std::vector<std::string> user_agents() const;

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
