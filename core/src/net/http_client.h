#pragma once
// The HTTPS client of the update check and the bank-pack shelf. It speaks https only, redirects
// included, because its addresses come from settings the page can write: nothing may steer it to
// a plain-text server or a local file. What a server sends is capped: a text answer is kept in
// memory up to a limit, a file is streamed to disk up to the caller's limit.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellumark {

// The most a text answer (a manifest, an index, a pack) may hold.
inline constexpr std::uint64_t kMaxTextBytes = 16 * 1024 * 1024;

// One answer of the server after redirects.
struct HttpResponse {
  long status = 0;   // the HTTP status code of the last response
  std::string body;  // the whole response body, held in memory
};

// A response body streamed into a temporary file. The file is removed when this object goes,
// unless it was moved into place first. Move-only.
class DownloadedFile {
 public:
  DownloadedFile(long status, std::filesystem::path path, std::string sha256, std::uint64_t size)
      : status_(status), path_(std::move(path)), sha256_(std::move(sha256)), size_(size) {}
  ~DownloadedFile();
  DownloadedFile(DownloadedFile&& other) noexcept;
  DownloadedFile& operator=(DownloadedFile&&) = delete;
  DownloadedFile(const DownloadedFile&) = delete;
  DownloadedFile& operator=(const DownloadedFile&) = delete;

  // The HTTP status code of the last response; the file holds that response's body.
  long status() const { return status_; }
  // The temporary file (mode 0600) in the folder the download was asked for; empty once moved.
  const std::filesystem::path& path() const { return path_; }
  // The SHA-256 of the body as 64 lower-case hexadecimal characters.
  const std::string& sha256() const { return sha256_; }
  // The body's length in bytes.
  std::uint64_t size() const { return size_; }

  // Renames the file over `target` (on the same file system); from then on nothing is removed.
  // Failure: the operating system's error text, and the temporary file stays owned.
  Result<void> move_to(const std::filesystem::path& target);

 private:
  long status_;
  std::filesystem::path path_;
  std::string sha256_;
  std::uint64_t size_;
};

// THREAD SAFETY: a client belongs to the task that made it; its requests run one after another.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Fetches `url` with GET, following redirects, and keeps the body in memory. C0 control
  // characters and spaces around `url` are dropped, as the web's URL standard does. Fails with the
  // client library's text when the address is not https, the connection or TLS check fails,
  // there are too many redirects or a time limit passes, and with
  // "ответ сервера больше {} байт" when the body would exceed the client's text limit. Any HTTP
  // status is a response; judging it is the caller's.
  virtual Result<HttpResponse> get(const std::string& url) = 0;
  // Fetches `url` like get() but streams the body into a new temporary file in the existing
  // `folder`, hashing it on the way. Fails as get() does, with "ответ сервера больше {} байт"
  // when the body would exceed `max_bytes`, and with the operating system's text when the file
  // cannot be made or written; a failure leaves no file behind.
  virtual Result<DownloadedFile> download(const std::string& url,
                                          const std::filesystem::path& folder,
                                          std::uint64_t max_bytes) = 0;
};

// How a client is built. The defaults are the program's; tests shorten the limits and trust their
// own certificate authority.
struct HttpClientOptions {
  // The limit on each whole request, from connecting to the last byte.
  std::chrono::milliseconds timeout{15'000};
  // The limit on reaching the server, the TLS handshake included.
  std::chrono::milliseconds connect_timeout{10'000};
  // Redirects followed before giving up.
  long max_redirects = 10;
  // The most get() keeps of a body.
  std::uint64_t max_text_bytes = kMaxTextBytes;
  // Trusted roots (PEM); the system's when unset.
  std::optional<std::filesystem::path> ca_bundle;
};

// True for the temporary name of a body that download() streams into a file: ".download-"
// followed by six letters or digits.
bool is_download_temporary(std::string_view name);

// True when `url`, read as the client reads it (C0 control characters and spaces around it
// dropped), is an https address with something after "https://" (the scheme in any ASCII
// case): the only kind the client fetches. For refusing an address before anything is fetched.
bool is_https_address(std::string_view url);

// A new client with `options`, or the client library's error text.
Result<std::unique_ptr<HttpClient>> make_http_client(const HttpClientOptions& options = {});

// GETs `url` with `client` and gives the body of an answer whose status is in 200..299. Fails
// with the client's text (HttpClient::get), or as "{label}: {code} {reason}" for any other
// status (check_success_status).
Result<std::string> checked_get(HttpClient& client, const std::string& url, std::string_view label);

}  // namespace vellumark
