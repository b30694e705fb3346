/*
 * Decodes the built-in pack key, verifies an envelope's digest and signature by passing them to
 * the artifact routines, and reads the original form out of a verified payload. The form's name
 * must pass is_plain_file_name before its Base64 data is decoded.
 */
#include "bankpack/envelope.h"

#include <fmt/format.h>

#include "base/base64.h"
#include "base/text.h"
#include "json/records_json.h"

namespace vellumark {

namespace {

// The longest file name the file system takes, in bytes.
constexpr std::size_t kMaxNameBytes = 255;

// These are bytes, not characters. "form.pdf" passes; ".form", "a/b", "a:b" and "x..pdf" fail, as
// does a name over 255 bytes.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name.size() <= kMaxNameBytes && !name.starts_with('.') &&
         name.find_first_of("/\\:") == std::string_view::npos &&
         name.find("..") == std::string_view::npos && !has_control_char(name);
}

}  // namespace

Result<PublicKey> decode_pack_key(std::string_view key_hex) {
  return decode_public_key(key_hex, kPackKeySizeMessage);
}

Result<void> verify_envelope(const SignedPackEnvelope& envelope, const PublicKey& key) {
  return verify_artifact(std::string_view(envelope.payload), envelope.sha256, envelope.signature,
                         key);
}

Result<OriginalForm> decode_original_entry(std::string_view payload) {
  Result<Json> parsed = parse_json_text(payload);
  if (!parsed) return fail(parsed.error().prefixed("original: "));
  const Json& value = *parsed;
  std::string_view name;
  // A payload that is not an object, or that lacks a text "name", leaves the name empty. It then
  // fails the name check rather than getting an error of its own.
  if (value.is_object()) {
    auto found = value.find("name");
    if (found != value.end() && found->is_string()) {
      // The name is trimmed before the check, so " form.pdf " is stored as "form.pdf".
      name = trim_unicode_space(found->get_ref<const std::string&>());
    }
  }
  if (!is_plain_file_name(name)) return fail("original: некорректное имя файла");
  auto data = value.find("data");
  if (data == value.end() || !data->is_string()) return fail("original: нет data");
  Result<std::vector<std::uint8_t>> bytes = base64_decode(data->get_ref<const std::string&>());
  if (!bytes) return fail(bytes.error().prefixed("original base64: "));
  // Data that decodes to no bytes, such as "data": "", is refused here.
  if (bytes->empty()) return fail("original: пустой файл");
  return OriginalForm{std::string(name), std::move(*bytes)};
}

}  // namespace vellumark
