#pragma once
// Builders for bank-pack tests: packs, original forms and signed envelopes made at run time, a
// pack cache on disk, and a shelf served over loopback HTTPS by the tests' TLS server.

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/temp_dir.h"
#include "json/json.h"
#include "net/http_client.h"
#include "net/test_signer.h"
#include "net/tls_test_server.h"
#include "storage/storage_fixture.h"

namespace vellumark::test_support {

// A pack's JSON text with the keys the core reads and a little more.
inline std::string pack_payload(const std::string& bank_id, const std::string& version,
                                const std::optional<std::string>& edition = std::nullopt) {
  Json pack = {{"bank_id", bank_id}, {"version", version}};
  if (edition) pack["edition"] = *edition;
  pack["field_set"] = {"last_name"};
  pack["sections"] = Json::array({{{"title", "Анкета"}, {"fields", Json::array()}}});
  return pack.dump();
}

// An original form's payload: its name and its bytes in Base64.
inline std::string original_payload(const std::string& name, const std::string& bytes) {
  return Json({{"name", name}, {"data", base64(Bytes(bytes.begin(), bytes.end()))}}).dump();
}

// The envelope text of `payload` signed by `signer`.
inline std::string envelope_text(const TestSigner& signer, const std::string& payload) {
  return Json({{"sha256", sha256_hex(payload)},
               {"signature", signer.sign(payload)},
               {"payload", payload}})
      .dump();
}

// The shelf's index envelope over `entries` ({bank_id, version, file, original?}).
inline std::string index_text(const TestSigner& signer, const Json& entries) {
  return envelope_text(signer, Json({{"schema", "vellumark.shelf/1"}, {"packs", entries}}).dump());
}

// One index entry.
inline Json shelf_entry(const std::string& bank_id, const std::string& version,
                        const std::string& file, const std::optional<std::string>& original = {}) {
  Json entry = {{"bank_id", bank_id}, {"version", version}, {"file", file}};
  if (original) entry["original"] = *original;
  return entry;
}

// Writes a cached pack file `bankpacks/<folder>/fields.signed.json` (folders made as needed).
inline std::filesystem::path put_cached_pack(const std::filesystem::path& root,
                                             const std::string& folder, const std::string& text) {
  std::filesystem::create_directories(root / folder);
  const std::filesystem::path file = root / folder / "fields.signed.json";
  write_file(file, text);
  return file;
}

// A shelf on a loopback HTTPS server: files below "/shelf/" answered from a table, every request
// path recorded. Unknown paths get 404.
class TestShelf {
 public:
  TestShelf() : server_(certificates(), [this](const std::string& line) { return answer(line); }) {}

  // Serves `body` at "/shelf/{name}".
  void put(const std::string& name, const std::string& body) {
    set(name, http_response(200, "OK", body));
  }
  // Answers "/shelf/{name}" with a raw response.
  void set(const std::string& name, const std::string& response) {
    std::lock_guard hold(mutex_);
    files_["/shelf/" + name] = response;
  }
  // Removes "/shelf/{name}", which then gets 404.
  void remove(const std::string& name) {
    std::lock_guard hold(mutex_);
    files_.erase("/shelf/" + name);
  }

  // The shelf index's address.
  std::string index_url() const { return origin() + "/shelf/index.signed.json"; }
  std::string origin() const { return server_.origin(); }
  // Client options that trust the shelf's certificate authority, with short limits.
  HttpClientOptions http() const {
    HttpClientOptions options;
    options.ca_bundle = dir_.path() / "ca.pem";
    options.timeout = std::chrono::milliseconds(10'000);
    return options;
  }
  // Called with each request's path before it is answered, outside the shelf's lock; set it
  // before the first request.
  std::function<void(const std::string& path)> on_request;

  // The requested paths, in order.
  std::vector<std::string> requests() {
    std::lock_guard hold(mutex_);
    return requests_;
  }
  void clear_requests() {
    std::lock_guard hold(mutex_);
    requests_.clear();
  }

 private:
  const std::filesystem::path& certificates() {
    make_test_certificates(dir_.path());
    return dir_.path();
  }
  std::optional<std::string> answer(const std::string& line) {
    const std::size_t start = line.find(' ') + 1;
    const std::string path = line.substr(start, line.find(' ', start) - start);
    if (on_request) on_request(path);
    std::lock_guard hold(mutex_);
    requests_.push_back(path);
    auto found = files_.find(path);
    if (found == files_.end()) return http_response(404, "Not Found", "");
    return found->second;
  }

  TempDir dir_{"shelf"};
  std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::vector<std::string> requests_;
  TlsTestServer server_;
};

}  // namespace vellumark::test_support
