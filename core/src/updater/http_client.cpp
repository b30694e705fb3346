/*
 * Builds an HTTPS-only libcurl client. make_http_client runs libcurl's process-wide setup once,
 * sets one easy handle's protocol, redirect, time-limit and TLS-verification options, and wraps
 * the handle in CurlHttpClient. Those options stay on the handle across requests. Each get sets
 * only what changes per request (the URL and where the body goes), runs the transfer, and reads
 * the final status.
 */
#include "updater/http_client.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <mutex>

namespace vellumark {

namespace {

struct CurlFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// libcurl may call this several times per response, once per chunk, so appending yields the whole
// body. Returning size * count reports every byte as taken; any other count makes libcurl abort
// the transfer with a write error.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(std::unique_ptr<CURL, CurlFree> handle) : handle_(std::move(handle)) {}

  Result<HttpResponse> get(const std::string& url) override {
    CURL* h = handle_.get();
    HttpResponse response;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(h);
    // Both pointers name locals of this call, so they are unset before returning and the reused
    // handle keeps no dangling pointer into a finished frame.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    // Prefers libcurl's detailed message when it wrote one, otherwise the generic text for the
    // code.
    if (code != CURLE_OK) return fail(error[0] != '\0' ? error : curl_easy_strerror(code));
    // Reached only when the transfer succeeded; a 404 or 500 is still returned as a response.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
  }

 private:
  std::unique_ptr<CURL, CurlFree> handle_;  // one handle, so the shelf's requests share connections
};

// Sets one option, turning a refusal into its text.
template <class T>
Result<void> set(CURL* handle, CURLoption option, T value) {
  const CURLcode code = curl_easy_setopt(handle, option, value);
  if (code != CURLE_OK) return fail(curl_easy_strerror(code));
  return {};
}

}  // namespace

Result<std::unique_ptr<HttpClient>> make_http_client(const HttpClientOptions& options) {
  // call_once runs curl_global_init once even if the first calls race. Its result is kept, so
  // later calls fail with the same text without trying again.
  static std::once_flag global_init;
  static CURLcode global_code = CURLE_OK;
  std::call_once(global_init, [] { global_code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (global_code != CURLE_OK) return fail(curl_easy_strerror(global_code));

  std::unique_ptr<CURL, CurlFree> handle(curl_easy_init());
  if (!handle) return fail("failed to initialise the HTTP client");
  CURL* h = handle.get();
  // Every entry is evaluated before any is checked, so all options are attempted; the loop reports
  // the first refusal in list order. With no ca_bundle, an empty successful Result leaves
  // libcurl's default roots in place.
  const Result<void> steps[] = {
      set(h, CURLOPT_PROTOCOLS_STR, "https"),
      set(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"),
      set(h, CURLOPT_FOLLOWLOCATION, 1L),
      set(h, CURLOPT_MAXREDIRS, options.max_redirects),
      set(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count())),
      set(h, CURLOPT_NOSIGNAL, 1L),
      set(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)),
      set(h, CURLOPT_SSL_VERIFYPEER, 1L),
      set(h, CURLOPT_SSL_VERIFYHOST, 2L),
      options.ca_bundle ? set(h, CURLOPT_CAINFO, options.ca_bundle->c_str()) : Result<void>(),
  };
  for (const Result<void>& step : steps) {
    if (!step) return fail(step.error());
  }
  // Ownership of the handle moves into the client; on any earlier return the unique_ptr cleans it
  // up.
  return std::unique_ptr<HttpClient>(new CurlHttpClient(std::move(handle)));
}

}  // namespace vellumark
