#pragma once
// A small HTTPS server on 127.0.0.1 for the client tests, with a certificate authority and a
// server certificate made fresh for each run (nothing secret is kept on disk beyond the test).

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vellumark::test_support {

// Makes a test CA and a server certificate for 127.0.0.1 in `dir`: ca.pem, server.pem, server.key.
// ca.pem, the file the program's test trust is pointed at (VELLUMARK_TEST_CA_FILE), holds the
// authority and then the server's certificate: the core's HTTP client trusts the authority, the
// web view the server's certificate itself.
void make_test_certificates(const std::filesystem::path& dir);

// Answers each request with the raw HTTP response the handler gives for its request line
// ("GET /path HTTP/1.1"); a handler answering nullopt keeps the connection open without a word
// until the server stops.
class TlsTestServer {
 public:
  using Handler = std::function<std::optional<std::string>(const std::string& request_line)>;

  TlsTestServer(const std::filesystem::path& cert_dir, Handler handler);
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  int port() const { return port_; }
  // "https://127.0.0.1:{port}"
  std::string origin() const;
  // How many requests have arrived.
  int requests() const { return requests_; }

 private:
  void accept_loop();
  void serve(int socket);

  Handler handler_;
  void* ssl_ctx_ = nullptr;  // SSL_CTX*
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread acceptor_;
  std::mutex workers_mutex_;
  std::vector<std::thread> workers_;
};

// A plain response with status line, headers and body.
std::string http_response(int status, const std::string& reason, const std::string& body,
                          const std::string& extra_headers = "");

}  // namespace vellumark::test_support
