#pragma once
// The user-interface files carried inside the program: each stored Brotli-compressed under its
// key ("/index.html", "/assets/..."), with the content-security-policy hashes of the pages.
//
// THREAD SAFETY: the table is constant data; every call decompresses its own copy, so any thread
// may read at any time.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

// One carried file.
struct EmbeddedFile {
  std::string_view key;     // "/" + path relative to the built folder, "/" separators
  std::string_view stored;  // the file's bytes, Brotli-compressed
};

// The inline script and style hashes of one HTML page.
struct PageHashes {
  std::string_view key;                      // the page's key
  std::span<const std::string_view> hashes;  // "'sha256-...'" texts
};

// The raw tables as the build generates them; `files` is sorted by key in byte order.
struct EmbeddedAssetTable {
  std::span<const EmbeddedFile> files;  // every carried file
  // Hashes for every HTML page (the script bundle).
  std::span<const std::string_view> global_hashes;
  std::span<const PageHashes> page_hashes;  // each page's own hashes
};

// The table built from this program's user interface (generated at build time).
EmbeddedAssetTable carried_asset_table();

class EmbeddedAssets {
 public:
  explicit EmbeddedAssets(EmbeddedAssetTable table) : table_(table) {}

  // The uncompressed bytes under `key`; nullopt when the key is not carried or its stored bytes
  // do not decompress.
  std::optional<std::string> get(std::string_view key) const;

  // Every carried file with its stored bytes, sorted by key.
  std::span<const EmbeddedFile> files() const { return table_.files; }

  // The global hashes followed by the page's own hashes.
  std::vector<std::string> hashes(std::string_view key) const;

 private:
  EmbeddedAssetTable table_;
};

// Decompresses Brotli data; nullopt when the data is not a complete valid stream.
std::optional<std::string> brotli_decompress(std::string_view stored);

}  // namespace vellumark
