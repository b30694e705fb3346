#pragma once
// What the core trusts of the bank-pack shelf: a signed envelope is believed only once its
// payload's digest and signature hold against the built-in key, and an original bank form only
// once its envelope holds and its name can name nothing but a plain file in its own folder.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "model/records.h"
#include "net/artifact.h"

namespace vellumark {

// The built-in key of the bank packs from its 64 hexadecimal characters. Fails with hex_decode's
// message, or with "публичный ключ BankPack не 32 байта".
Result<PublicKey> decode_pack_key(std::string_view key_hex);

// Success when the envelope's payload has its stated SHA-256 and a valid signature by `key`;
// otherwise verify_artifact's message, unchanged.
Result<void> verify_envelope(const SignedPackEnvelope& envelope, const PublicKey& key);

// A bank's original form as the shelf carries it.
struct OriginalForm {
  std::string name;                 // file name inside the bank's `original` folder
  std::vector<std::uint8_t> bytes;  // the form itself, never empty
};

// The original form held by a verified envelope's payload: {"name": text, "data": Base64}.
// The name is trimmed of white space and must be a plain, visible file name: not empty, at most
// 255 bytes, without "/", "\", ":", "..", control characters or a leading "." (a hidden name
// would be taken for the folder's marker and never shown). Failures, in this order:
// "original: {}" (payload is no JSON), "original: некорректное имя файла", "original: нет data",
// "original base64: {}", "original: пустой файл".
Result<OriginalForm> decode_original_entry(std::string_view payload);

}  // namespace vellumark
