#include "net/http_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <span>
#include <utility>

#include "base/os_error.h"
#include "base/sha256.h"
#include "base/text.h"
#include "base/web_address.h"
#include "files/file_rename.h"
#include "net/http_status.h"
#include "net/log_address.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

struct CurlFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// What the broker reads when a request fails in the client: what happened and what to do, by
// the client's code; the client's own words stay in the trail.
std::string http_cause_text(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "адрес сервера не определяется — проверьте подключение к интернету";
    case CURLE_COULDNT_CONNECT:
      return "сервер не отвечает — проверьте подключение к интернету или повторите позже";
    case CURLE_OPERATION_TIMEDOUT:
      return "сервер не ответил вовремя — проверьте подключение к интернету или повторите позже";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return "защищённое соединение с сервером не установлено — проверьте дату и время на "
             "компьютере или повторите позже";
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "адрес не защищённый (не https) — программа такие адреса не открывает";
    case CURLE_URL_MALFORMAT:
      return "адрес сервера записан неверно — проверьте его";
    case CURLE_TOO_MANY_REDIRECTS:
      return "сервер перенаправляет запрос по кругу — повторите позже";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return "связь с сервером прервалась — повторите позже";
    case CURLE_OUT_OF_MEMORY:
      return os_cause_text(ENOMEM);
    default:
      return "сбой сети — повторите позже; если не пройдёт, напишите в «Поддержку»";
  }
}

// The failure of setting the client up, which no request has reached yet.
Failure client_setup_failure(CURLcode code) {
  return Failure(http_cause_text(code), curl_easy_strerror(code)).within("set up the HTTP client");
}

std::string too_large_message(std::uint64_t limit) {
  return fmt::format("ответ сервера больше {} байт", limit);
}

// Where the body of one request goes: counted against a limit, then handed to `write`.
struct BodySink {
  std::uint64_t limit = 0;
  std::uint64_t received = 0;
  bool over_limit = false;
  std::function<bool(std::span<const char>)> write;  // false ends the transfer as failed
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* target) {
  auto* sink = static_cast<BodySink*>(target);
  const std::size_t n = size * count;
  if (n > sink->limit - sink->received) {
    sink->over_limit = true;
    return 0;  // anything but n makes the client stop with a write error
  }
  sink->received += n;
  return sink->write(std::span<const char>(data, n)) ? n : 0;
}

// The start of a temporary download's name; mkostemp adds six letters or digits.
constexpr std::string_view kDownloadPrefix = ".download-";

// A temporary file being written, removed on every way out unless released.
class TemporaryFile {
 public:
  // Makes a new file with mode 0600 and a unique name in `folder`.
  static Result<TemporaryFile> create(const fs::path& folder) {
    std::string pattern = (folder / (std::string(kDownloadPrefix) + "XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return fail(os_failure(errno, "create " + pattern));
    FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
      const int error = errno;
      ::close(fd);
      ::unlink(pattern.c_str());
      return fail(os_failure(error, "create " + pattern));
    }
    return TemporaryFile(pattern, file);
  }
  TemporaryFile(TemporaryFile&& other) noexcept
      : path_(std::move(other.path_)), file_(std::exchange(other.file_, nullptr)) {
    other.path_.clear();
  }
  ~TemporaryFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  bool write(std::span<const char> bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) return true;
    error_ = errno;
    return false;
  }
  // The first write's failure, as the operating system tells it (0 when every write went well).
  int error() const { return error_; }
  // That failure, for the step that wrote.
  Failure write_failure() const { return os_failure(error_, "write " + path_.string()); }

  // Flushes the data to disk and closes the file, which stays. Failure: the system's text.
  Result<void> finish() {
    int error = 0;
    if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) error = errno;
    if (std::fclose(file_) != 0 && error == 0) error = errno;
    file_ = nullptr;
    if (error != 0) return fail(os_failure(error, "flush " + path_.string()));
    return {};
  }
  // Hands the file over: it is no longer removed.
  fs::path release() { return std::exchange(path_, fs::path()); }

 private:
  TemporaryFile(std::string path, FILE* file) : path_(std::move(path)), file_(file) {}
  fs::path path_;
  FILE* file_;
  int error_ = 0;
};

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient(std::unique_ptr<CURL, CurlFree> handle, std::uint64_t max_text_bytes)
      : handle_(std::move(handle)), max_text_bytes_(max_text_bytes) {}

  Result<HttpResponse> get(const std::string& url) override {
    HttpResponse response;
    BodySink sink;
    sink.limit = max_text_bytes_;
    sink.write = [&response](std::span<const char> bytes) {
      response.body.append(bytes.data(), bytes.size());
      return true;
    };
    Result<long> status = perform(url, sink);
    if (!status) return fail(status.error());
    response.status = *status;
    return response;
  }

  Result<DownloadedFile> download(const std::string& url, const fs::path& folder,
                                  std::uint64_t max_bytes) override {
    Result<TemporaryFile> file = TemporaryFile::create(folder);
    if (!file) return fail(file.error());
    Sha256 digest;
    BodySink sink;
    sink.limit = max_bytes;
    sink.write = [&](std::span<const char> bytes) {
      digest.update(bytes);
      return file->write(bytes);
    };
    Result<long> status = perform(url, sink);
    if (!status) {
      if (file->error() != 0) return fail(file->write_failure());
      return fail(status.error());
    }
    if (Result<void> finished = file->finish(); !finished) return fail(finished.error());
    return DownloadedFile(*status, file->release(), digest.hex(), sink.received);
  }

 private:
  // Runs one GET of `url` into `sink`; the status of the last response, or the failure's text.
  Result<long> perform(const std::string& url, BodySink& sink) {
    CURL* h = handle_.get();
    char error[CURL_ERROR_SIZE] = {};
    const std::string address(trimmed_web_address(url));
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // A declared length above the limit is refused before any of the body arrives (0 would
    // mean no limit to the library; the sink still holds an empty limit).
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    if (sink.over_limit || code == CURLE_FILESIZE_EXCEEDED) {
      return fail(Failure(too_large_message(sink.limit)).within("GET " + address_for_log(address)));
    }
    if (code != CURLE_OK) {
      return fail(
          Failure(http_cause_text(code), error[0] != '\0' ? error : curl_easy_strerror(code))
              .within("GET " + address_for_log(address)));
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

  std::unique_ptr<CURL, CurlFree> handle_;  // one handle, so the shelf's requests share connections
  std::uint64_t max_text_bytes_;
};

// Sets one option, turning a refusal into its text.
template <class T>
Result<void> set(CURL* handle, CURLoption option, T value) {
  const CURLcode code = curl_easy_setopt(handle, option, value);
  if (code != CURLE_OK) return fail(client_setup_failure(code));
  return {};
}

}  // namespace

DownloadedFile::~DownloadedFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

DownloadedFile::DownloadedFile(DownloadedFile&& other) noexcept
    : status_(other.status_),
      path_(std::exchange(other.path_, fs::path())),
      sha256_(std::move(other.sha256_)),
      size_(other.size_) {}

Result<void> DownloadedFile::move_to(const fs::path& target) {
  if (Result<void> moved = rename_file(path_, target); !moved) return moved;
  path_.clear();
  return {};
}

bool is_download_temporary(std::string_view name) {
  if (!name.starts_with(kDownloadPrefix) || name.size() != kDownloadPrefix.size() + 6) {
    return false;
  }
  return std::all_of(name.begin() + kDownloadPrefix.size(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool is_https_address(std::string_view url) {
  const std::string address(trimmed_web_address(url));
  return address.size() > 8 && starts_with_ignoring_ascii_case(address, "https://");
}

Result<std::unique_ptr<HttpClient>> make_http_client(const HttpClientOptions& options) {
  static std::once_flag global_init;
  static CURLcode global_code = CURLE_OK;
  std::call_once(global_init, [] { global_code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (global_code != CURLE_OK) return fail(client_setup_failure(global_code));

  std::unique_ptr<CURL, CurlFree> handle(curl_easy_init());
  if (!handle) return fail(client_setup_failure(CURLE_FAILED_INIT));
  CURL* h = handle.get();
  const Result<void> steps[] = {
      set(h, CURLOPT_PROTOCOLS_STR, "https"),
      set(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"),
      set(h, CURLOPT_FOLLOWLOCATION, 1L),
      set(h, CURLOPT_MAXREDIRS, options.max_redirects),
      set(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count())),
      set(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count())),
      set(h, CURLOPT_NOSIGNAL, 1L),
      set(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)),
      set(h, CURLOPT_SSL_VERIFYPEER, 1L),
      set(h, CURLOPT_SSL_VERIFYHOST, 2L),
      options.ca_bundle ? set(h, CURLOPT_CAINFO, options.ca_bundle->c_str()) : Result<void>(),
  };
  for (const Result<void>& step : steps) {
    if (!step) return fail(step.error());
  }
  return std::unique_ptr<HttpClient>(new CurlHttpClient(std::move(handle), options.max_text_bytes));
}

Result<std::string> checked_get(HttpClient& client, const std::string& url,
                                std::string_view label) {
  Result<HttpResponse> response = client.get(url);
  if (!response) return fail(response.error());
  if (Result<void> success = check_success_status(response->status, label); !success) {
    return fail(success.error().within("GET " + address_for_log(url)));
  }
  return std::move(response->body);
}

}  // namespace vellumark
