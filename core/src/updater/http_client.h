#pragma once
// The HTTPS client of the update check and the bank-pack shelf. It speaks https only, redirects
// included, because its addresses come from settings the page can write: nothing may steer it to
// a plain-text server or a local file.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

namespace vellumark {

// One answer of the server after redirects.
struct HttpResponse {
  long status = 0;   // the HTTP status code of the last response
  std::string body;  // the whole response body, held in memory
};

// THREAD SAFETY: a client belongs to the task that made it; its requests run one after another.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Fetches `url` with GET, following redirects. Fails with the client library's text when the
  // address is not https, the connection or TLS check fails, there are too many redirects or the
  // time limit passes. Any HTTP status is a response; judging it is the caller's.
  virtual Result<HttpResponse> get(const std::string& url) = 0;
};

// How a client is built. The defaults are the program's; tests shorten the limit and trust their
// own certificate authority.
struct HttpClientOptions {
  std::chrono::milliseconds timeout{15'000};       // for each whole request, connect to last byte
  long max_redirects = 10;                         // redirects followed before giving up
  std::optional<std::filesystem::path> ca_bundle;  // trusted roots (PEM); the system's if unset
};

// A new client with `options`, or the client library's error text.
Result<std::unique_ptr<HttpClient>> make_http_client(const HttpClientOptions& options = {});

}  // namespace vellumark
