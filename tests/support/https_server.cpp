/*
 * Makes throwaway certificates, then forks a python3 server that uses them and learns its port
 * through a pipe. The child serves the "root" folder, which put() and remove() change while it
 * runs, and writes a request log that requests() and user_agents() read back. Setup failures abort
 * the test program after reporting the cause, so a constructed object has a port that took a
 * connection.
 */
#include "support/https_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

namespace testing_support {

namespace {

void run_or_abort(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    ADD_FAILURE() << "failed: " << command;
    std::abort();
  }
}

// A CA, and a certificate for localhost that it signed; a second CA that signed nothing.
void make_certificates(const std::string& dir) {
  // The quotes let the folder's path contain spaces; each command gets this prefix because each
  // runs in a shell of its own.
  const std::string cd = "cd '" + dir + "' && ";
  // With -nodes the keys are stored without a passphrase, so the server can load them unattended.
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  for (const char* ca : {"ca", "other-ca"}) {
    run_or_abort(cd + "openssl req -x509" + ec + " -keyout " + ca + ".key -out " + ca + ".pem -days 2" +
                 " -subj '/CN=Quillora test " + ca + "'" +
                 " -addext 'basicConstraints=critical,CA:TRUE' -addext 'keyUsage=critical,keyCertSign,cRLSign'");
  }
  run_or_abort(cd + "openssl req" + ec + " -keyout server.key -out server.csr -subj '/CN=localhost'");
  // The signing step reads the extensions from this file, including the host name that clients
  // compare.
  write_file(dir + "/server.ext",
             "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
             "extendedKeyUsage=serverAuth\n");
  run_or_abort(cd + "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial" +
               " -out server.pem -days 2 -extfile server.ext");
}

// Reads the port line the server prints once it listens.
int read_port(int fd) {
  std::string line;
  // The line may come in pieces, so reading goes on to the newline; "43817\n" then gives 43817.
  // Timeout, error and end of file all return 0, which the constructor takes as failure. The 30
  // seconds apply to each wait.
  while (line.find('\n') == std::string::npos) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 30000) <= 0) return 0;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return 0;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  return std::atoi(line.c_str());
}

// Checks the TCP connection alone; no TLS handshake is made.
bool accepts_connections(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

std::vector<std::string> log_column(const std::string& log, int column) {
  std::vector<std::string> out;
  std::istringstream lines(read_file(log));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    // Splits at the first tab. A line without one is wholly column 0 and has an empty column 1, so
    // both columns keep the same length and their indexes match.
    out.push_back(column == 0 ? line.substr(0, tab) : (tab == std::string::npos ? "" : line.substr(tab + 1)));
  }
  return out;
}

}  // namespace

HttpsServer::HttpsServer() {
  make_certificates(dir_.path());
  std::filesystem::create_directories(dir_.file("root"));
  int pipe_fds[2];
  // Both pipe ends close on exec, but the dup2 copy on descriptor 1 does not carry the flag, so
  // the server keeps it as its standard output.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) std::abort();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(pipe_fds[1], 1);
    // Standard error goes to a file so that a failed start can be quoted in the test's message.
    const int err = ::open(dir_.file("server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) ::dup2(err, 2);
    const std::string root = dir_.file("root"), cert = dir_.file("server.pem"), key = dir_.file("server.key"),
                      log = dir_.file("requests.log");
    ::execlp("python3", "python3", QUILLORA_HTTPS_SERVER, root.c_str(), cert.c_str(), key.c_str(), log.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  // The parent's write end is closed by now; otherwise a child that died early would not show as
  // end of file and the read would last until its timeout.
  port_ = pid_ > 0 ? read_port(pipe_fds[0]) : 0;
  ::close(pipe_fds[0]);
  if (port_ == 0 || !accepts_connections(port_)) {
    ADD_FAILURE() << "the HTTPS server did not start: " << read_file(dir_.file("server.log"));
    std::abort();
  }
}

HttpsServer::~HttpsServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Repeats when a signal interrupts the wait, so the child is gone before dir_ is deleted.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void HttpsServer::put(const std::string& path, const std::string& bytes) const {
  const std::filesystem::path file = dir_.file("root") + "/" + path;
  // Allows nested paths: "a/b.txt" first creates "a" under the root.
  std::filesystem::create_directories(file.parent_path());
  write_file(file.string(), bytes);
}

void HttpsServer::remove(const std::string& path) const {
  std::error_code ignored;
  // Removing a file that is not there is no error.
  std::filesystem::remove(dir_.file("root") + "/" + path, ignored);
}

// Empty until the server has logged something, as a missing log reads as empty text.
std::vector<std::string> HttpsServer::requests() const { return log_column(dir_.file("requests.log"), 0); }
std::vector<std::string> HttpsServer::user_agents() const { return log_column(dir_.file("requests.log"), 1); }

}  // namespace testing_support
