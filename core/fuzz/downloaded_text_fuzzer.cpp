// Fuzz target: the readers of text that comes from the network before its signature is checked
// (the update manifest, the signed envelope of a shelf file and the shelf's index). Each input is
// given to all three. A text a reader accepts must be JSON to a plain parse too, and every field
// the reader took must be the value the plain parse finds at that key or place; a refusal must
// say where the fault lies. The same input is also read as the payload of an original bank form,
// whose name must never lead out of its folder.

#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bankpack/envelope.h"
#include "base/utf8.h"
#include "json/records_json.h"

namespace vellumark {
namespace {

using Plain = nlohmann::json;

[[noreturn]] void stop(std::string_view reader, const std::string& why) {
  fprintf(stderr, "downloaded_text_fuzzer: %.*s: %s\n", static_cast<int>(reader.size()),
          reader.data(), why.c_str());
  abort();
}

// A record's value in the plain parse: its members by key (object form) or by place (array form).
class PlainRecord {
 public:
  PlainRecord(std::string_view reader, const Plain& value) : reader_(reader), value_(value) {
    if (!value.is_object() && !value.is_array()) stop(reader, "accepted a " + kind(value));
  }

  // The text at `key` or place `index`; nullopt when the record leaves it out or gives null.
  std::optional<std::string> text(std::string_view key, std::size_t index) const {
    const Plain* member = find(key, index);
    if (member == nullptr || member->is_null()) return std::nullopt;
    if (!member->is_string()) stop(reader_, std::string(key) + " accepted as " + kind(*member));
    return member->get<std::string>();
  }
  const Plain& at(std::string_view key, std::size_t index) const {
    const Plain* member = find(key, index);
    if (member == nullptr) stop(reader_, std::string(key) + " accepted though absent");
    return *member;
  }

  // The field taken by the reader must be exactly the plain parse's text; a field the record
  // leaves out must have been taken as `absent`.
  void expect(std::string_view key, std::size_t index, const std::string& taken,
              const std::optional<std::string>& absent = std::nullopt) const {
    std::optional<std::string> plain = text(key, index);
    if (!plain && !absent) stop(reader_, std::string(key) + " accepted though absent or null");
    if (plain.value_or(absent.value_or("")) != taken) {
      stop(reader_, std::string(key) + " read as \"" + taken + "\", the text holds \"" +
                        plain.value_or("<absent>") + "\"");
    }
  }

 private:
  static std::string kind(const Plain& value) { return value.type_name(); }
  const Plain* find(std::string_view key, std::size_t index) const {
    if (value_.is_array()) return index < value_.size() ? &value_[index] : nullptr;
    auto found = value_.find(std::string(key));
    return found == value_.end() ? nullptr : &*found;
  }

  std::string_view reader_;
  const Plain& value_;
};

// A refusal ends with " at line {} column {}", placed inside the text.
void check_refusal(std::string_view reader, std::string_view text, const std::string& message) {
  std::size_t at = message.rfind(" at line ");
  unsigned long line = 0, column = 0;
  char rest = 0;
  if (at == std::string::npos || at == 0 ||
      sscanf(message.c_str() + at, " at line %lu column %lu%c", &line, &column, &rest) != 2) {
    stop(reader, "refusal without its position: " + message);
  }
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  if (line < 1 || line > lines || column > text.size()) {
    stop(reader, "refusal placed outside the text: " + message);
  }
}

// Reads `text` with `reader`; when it accepts, the plain parse must accept and agree (`agree`).
template <class Record, class Agree>
void check_reader(std::string_view name, Result<Record> (*reader)(std::string_view),
                  std::string_view text, Agree agree) {
  Result<Record> read = reader(text);
  if (!read) {
    check_refusal(name, text, read.error().text);
    return;
  }
  Plain plain = Plain::parse(text, nullptr, /*allow_exceptions=*/false);
  if (plain.is_discarded()) stop(name, "accepted text that is no JSON");
  agree(PlainRecord(name, plain), *read);
}

void check_manifest(const PlainRecord& plain, const UpdateManifest& read) {
  plain.expect("version", 0, read.version);
  plain.expect("url", 1, read.url);
  plain.expect("sha256", 2, read.sha256);
  plain.expect("signature", 3, read.signature);
  plain.expect("released_at", 4, read.released_at, "");
  plain.expect("notes", 5, read.notes, "");
}

void check_envelope(const PlainRecord& plain, const SignedPackEnvelope& read) {
  plain.expect("sha256", 0, read.sha256);
  plain.expect("signature", 1, read.signature);
  plain.expect("payload", 2, read.payload);
}

void check_shelf_index(const PlainRecord& plain, const ShelfIndex& read) {
  plain.expect("schema", 0, read.schema, "");
  const Plain& packs = plain.at("packs", 1);
  if (!packs.is_array() || packs.size() != read.packs.size()) {
    stop("shelf index", "packs read as " + std::to_string(read.packs.size()) +
                            " entries, the text holds " + packs.dump());
  }
  for (std::size_t i = 0; i < packs.size(); ++i) {
    PlainRecord entry("shelf entry", packs[i]);
    const ShelfEntry& taken = read.packs[i];
    entry.expect("bank_id", 0, taken.bank_id);
    entry.expect("version", 1, taken.version);
    entry.expect("file", 2, taken.file);
    if (entry.text("original", 3) != taken.original) {
      stop("shelf entry", "original read as " + taken.original.value_or("<none>"));
    }
  }
}

// The manifest also arrives as a command argument, read from the bridge's parsed value. Both
// readers must take the same record from the same text, or both refuse it. Their reasons may
// differ: the text reader stops at the first element too many, the value reader counts them.
void check_manifest_readers_agree(std::string_view text) {
  // The value's parse skips a byte-order mark, which the text reader refuses, and ends at a NUL
  // byte, which the bridge's text (a C string) never holds.
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) return;
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return;  // a syntax fault: check_reader has seen it refused
  Result<UpdateManifest> from_text = parse_update_manifest(text);
  // The parsed value keeps only the last of repeated keys, which the text reader refuses.
  if (!from_text && from_text.error().text.starts_with("duplicate field")) return;
  Result<UpdateManifest> from_value = read_record<UpdateManifest>(value);
  if (from_text.has_value() != from_value.has_value()) {
    stop("update manifest",
         "from text: " + (from_text ? "accepted" : from_text.error().text) +
             "; from a value: " + (from_value ? "accepted" : from_value.error().text));
  }
  if (from_text && dump_compact(to_json(*from_text)) != dump_compact(to_json(*from_value))) {
    stop("update manifest",
         "the value reader took another record: " + dump_compact(to_json(*from_value)));
  }
}

// An original bank form is stored under the name its payload gives: whatever that name, the file
// lands directly inside the bank's folder, visible, and holds something.
void check_original_entry(std::string_view text) {
  Result<OriginalForm> form = decode_original_entry(text);
  if (!form) {
    if (!form.error().text.starts_with("original"))
      stop("original form", "refused: " + form.error().text);
    return;
  }
  const std::filesystem::path folder = "/banks/sber/original";
  std::filesystem::path placed = (folder / form->name).lexically_normal();
  if (placed.parent_path() != folder || form->name.starts_with('.') || !is_valid_utf8(form->name)) {
    stop("original form", "accepted the name \"" + form->name + "\"");
  }
  if (form->bytes.empty()) stop("original form", "accepted an empty form");
}

}  // namespace
}  // namespace vellumark

using namespace vellumark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  check_reader("update manifest", &parse_update_manifest, text, check_manifest);
  check_manifest_readers_agree(text);
  check_original_entry(text);
  check_reader("signed envelope", &parse_signed_pack_envelope, text, check_envelope);
  check_reader("shelf index", &parse_shelf_index, text, check_shelf_index);
  return 0;
}
