/*
 * Looks up carried user-interface files in the build's sorted table, inflates their Brotli bytes
 * afresh on each call, and gathers the policy hashes a page needs.
 */
#include "web/embedded_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace vellumark {

std::optional<std::string> brotli_decompress(std::string_view stored) {
  // The unique_ptr destroys the decoder state on every return path.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  size_t available_in = stored.size();
  const uint8_t* next_in = reinterpret_cast<const uint8_t*>(stored.data());
  // Output drains through this 64 KiB buffer and is appended after every call, so a 150 KiB file
  // takes at least three rounds.
  uint8_t buffer[64 * 1024];
  for (;;) {
    size_t available_out = sizeof buffer;
    uint8_t* next_out = buffer;
    BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                               &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Trailing bytes after a finished stream mean the entry is not what the build stored.
      if (available_in != 0) return std::nullopt;
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // error, or the stream ends too early
  }
}

std::optional<std::string> EmbeddedAssets::get(std::string_view key) const {
  // lower_bound relies on files being sorted by key; the equality check then rejects the nearest
  // larger key that it lands on.
  auto it =
      std::lower_bound(table_.files.begin(), table_.files.end(), key,
                       [](const EmbeddedFile& file, std::string_view k) { return file.key < k; });
  if (it == table_.files.end() || it->key != key) return std::nullopt;
  return brotli_decompress(it->stored);
}

std::vector<std::string> EmbeddedAssets::hashes(std::string_view key) const {
  // The global hashes come first, then the hashes of each matching page entry in table order. An
  // uncarried key yields only the global ones.
  std::vector<std::string> out(table_.global_hashes.begin(), table_.global_hashes.end());
  for (const PageHashes& page : table_.page_hashes) {
    if (page.key == key) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
  }
  return out;
}

}  // namespace vellumark
