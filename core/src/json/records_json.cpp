#include "json/records_json.h"

#include <fmt/format.h>

#include <functional>

#include "json/text_reader.h"

namespace vellumark {

namespace {

Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writers: keys are inserted in the record's fixed order, which the ordered JSON value keeps.

Json to_json(const Client& record) {
  Json out = Json::object();
  out["id"] = record.id;
  out["stage"] = std::string(stage_text(record.stage));
  out["created_at"] = record.created_at;
  out["updated_at"] = record.updated_at;
  out["profile"] = record.profile;
  return out;
}

Json to_json(const Document& record) {
  Json out = Json::object();
  out["id"] = record.id;
  out["client_id"] = record.client_id;
  out["document_type"] = record.document_type;
  out["file_path"] = record.file_path;
  out["file_hash"] = record.file_hash;
  out["ocr_status"] = record.ocr_status;
  out["expires_at"] = optional_text(record.expires_at);
  out["ocr_text"] = record.ocr_text;
  return out;
}

Json to_json(const AuditEvent& record) {
  Json out = Json::object();
  out["id"] = record.id;
  out["client_id"] = optional_text(record.client_id);
  out["action"] = record.action;
  out["details"] = record.details;
  out["created_at"] = record.created_at;
  return out;
}

Json to_json(const ImportResult& record) {
  Json out = Json::object();
  out["document"] = to_json(record.document);
  out["extracted"] = record.extracted;
  out["ocr_engine"] = record.ocr_engine;
  out["ocr_message"] = record.ocr_message;
  return out;
}

Json to_json(const AppInfo& record) {
  Json out = Json::object();
  out["name"] = record.name;
  out["version"] = record.version;
  out["platform"] = record.platform;
  return out;
}

Json to_json(const StorageStatus& record) {
  Json out = Json::object();
  out["database_path"] = record.database_path;
  out["schema_version"] = record.schema_version;
  return out;
}

Json to_json(const FileToken& record) {
  Json out = Json::object();
  out["name"] = record.name;
  out["token"] = record.token;
  return out;
}

Json to_json(const PrinterInfo& record) {
  Json out = Json::object();
  out["name"] = record.name;
  out["is_default"] = record.is_default;
  return out;
}

Json to_json(const UpdateManifest& record) {
  Json out = Json::object();
  out["version"] = record.version;
  out["url"] = record.url;
  out["sha256"] = record.sha256;
  out["signature"] = record.signature;
  out["released_at"] = record.released_at;
  out["notes"] = record.notes;
  return out;
}

Json to_json(const LoadedPack& record) {
  Json out = Json::object();
  out["path"] = record.path;
  out["payload"] = record.payload;
  out["sha256"] = record.sha256;
  out["original"] = optional_text(record.original);
  return out;
}

Json to_json(const SyncedPack& record) {
  Json out = Json::object();
  out["bank_id"] = record.bank_id;
  out["version"] = record.version;
  out["edition"] = optional_text(record.edition);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Stage argument.

Result<ClientStage> read_stage(const Json& value) {
  auto by_name = [](const std::string& name) -> Result<ClientStage> {
    if (auto stage = stage_from_text(name)) return *stage;
    return fail(
        fmt::format("unknown variant `{}`, expected one of `new`, `documents`, "
                    "`pack_ready`, `submitted`, `approved`, `deal`",
                    name));
  };
  if (value.is_string()) return by_name(value.get_ref<const std::string&>());
  if (value.is_object()) {
    if (value.size() != 1) return fail("invalid value: map, expected map with a single key");
    auto entry = value.begin();
    Result<ClientStage> stage = by_name(entry.key());
    if (!stage) return stage;
    if (!entry.value().is_null()) return fail(invalid_type_message(entry.value(), "unit"));
    return stage;
  }
  return fail(invalid_type_message(value, "string or map"));
}

// ---------------------------------------------------------------------------------------------
// One reader for every record, driven by a field table per record.

namespace {

// When a field may be left out.
enum class Presence {
  required,   // must be there, in both forms
  optional,   // may be left out of an object (no value); an array still needs its element
  defaulted,  // may be left out of an object and off the end of an array (empty value)
};

// One field of a record: its key, when it may be absent, and how its value is read into the
// record from a JSON value and from JSON text. A text reader is set only for the kinds that
// downloaded records use.
template <class R>
struct Field {
  std::string_view key;
  Presence presence;
  std::function<Result<void>(R&, const Json&)> from_value;
  std::function<bool(R&, TextReader&)> from_text;
};

template <class R>
struct RecordTable {
  std::string_view name;  // "struct X", the type message's expectation
  std::vector<Field<R>> fields;

  // "struct X with N elements", the length message's expectation.
  std::string length_text() const {
    return fmt::format("{} with {} element{}", name, fields.size(), fields.size() == 1 ? "" : "s");
  }
  // Index of the field with exactly this key, or fields.size().
  std::size_t find(std::string_view key) const {
    std::size_t i = 0;
    while (i < fields.size() && fields[i].key != key) ++i;
    return i;
  }
};

template <class R>
const RecordTable<R>& record_table();

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }
std::string duplicate_field(std::string_view key) {
  return fmt::format("duplicate field `{}`", key);
}

// Reads a record from a JSON value: object or array form, messages without position.
template <class R>
Result<R> read_from_value(const Json& value) {
  const RecordTable<R>& table = record_table<R>();
  R out{};
  const std::size_t count = table.fields.size();
  if (value.is_object()) {
    std::vector<bool> taken(count, false);
    for (auto entry = value.begin(); entry != value.end(); ++entry) {
      std::size_t i = table.find(entry.key());
      if (i == count) continue;
      if (taken[i]) return fail(duplicate_field(table.fields[i].key));
      Result<void> read = table.fields[i].from_value(out, entry.value());
      if (!read) return fail(read.error());
      taken[i] = true;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!taken[i] && table.fields[i].presence == Presence::required) {
        return fail(missing_field(table.fields[i].key));
      }
    }
    return out;
  }
  if (value.is_array()) {
    const std::size_t n = value.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (i >= n) {
        if (table.fields[i].presence == Presence::defaulted) continue;
        return fail(fmt::format("invalid length {}, expected {}", n, table.length_text()));
      }
      Result<void> read = table.fields[i].from_value(out, value[i]);
      if (!read) return fail(read.error());
    }
    if (n > count) {
      return fail(fmt::format("invalid length {}, expected fewer elements in array", n));
    }
    return out;
  }
  return fail(invalid_type_message(value, table.name));
}

template <class R>
bool read_from_text(TextReader& in, R& out);

template <class R>
bool read_object_text(TextReader& in, R& out) {
  const RecordTable<R>& table = record_table<R>();
  const std::size_t count = table.fields.size();
  std::vector<bool> taken(count, false);
  in.advance();  // "{"
  in.skip_whitespace();
  std::size_t close_pos = in.pos();
  bool closed = !in.at_end() && in.peek() == '}';
  if (closed) in.advance();
  std::string key;
  while (!closed) {
    in.skip_whitespace();
    if (in.at_end()) return in.fault("EOF while parsing an object");
    if (in.peek() != '"') return in.fault("key must be a string");
    key.clear();
    if (!in.read_string(&key)) return false;
    std::size_t i = table.find(key);
    if (i < count && taken[i]) return in.fault_at(duplicate_field(key), in.pos() - 1);
    if (!in.expect_colon()) return false;
    in.skip_whitespace();
    if (i < count) {
      if (!table.fields[i].from_text(out, in)) return false;
      taken[i] = true;
    } else if (!in.skip_value()) {
      return false;
    }
    in.skip_whitespace();
    close_pos = in.pos();
    if (!in.after_member(closed)) return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!taken[i] && table.fields[i].presence == Presence::required) {
      return in.fault_at(missing_field(table.fields[i].key), close_pos);
    }
  }
  return true;
}

template <class R>
bool read_array_text(TextReader& in, R& out) {
  const RecordTable<R>& table = record_table<R>();
  in.advance();  // "["
  bool ended = false;
  std::size_t end_pos = 0;
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    if (!ended) {
      in.skip_whitespace();
      end_pos = in.pos();
      if (!in.next_element(i == 0, ended)) return false;
    }
    if (ended) {
      if (table.fields[i].presence == Presence::defaulted) continue;
      return in.fault_at(fmt::format("invalid length {}, expected {}", i, table.length_text()),
                         end_pos);
    }
    in.skip_whitespace();
    if (!table.fields[i].from_text(out, in)) return false;
  }
  if (ended) return true;
  in.skip_whitespace();
  if (in.at_end()) return in.fault("EOF while parsing a list");
  if (in.peek() == ']') {
    in.advance();
    return true;
  }
  if (in.peek() == ',') {
    std::size_t comma = in.pos();
    in.advance();
    in.skip_whitespace();
    if (in.at_end()) return in.fault("EOF while parsing a list");
    if (in.peek() == ']') return in.fault("trailing comma");
    return in.fault_at("trailing characters", comma);
  }
  return in.fault("trailing characters");
}

// Reads a record at the cursor (white space already skipped): object, array, or a type fault.
template <class R>
bool read_from_text(TextReader& in, R& out) {
  if (in.at_end()) return in.fault("EOF while parsing a value");
  if (in.peek() == '{') return read_object_text(in, out);
  if (in.peek() == '[') return read_array_text(in, out);
  std::size_t start = in.pos();
  std::string found;
  if (!in.describe_value(found)) return false;
  return in.fault_at(invalid_type_described(found, record_table<R>().name), start);
}

// Reads the whole text as one record followed only by white space.
template <class R>
Result<R> parse_text(std::string_view text) {
  TextReader in(text);
  R out{};
  in.skip_whitespace();
  if (!read_from_text(in, out)) return fail(in.message());
  in.skip_whitespace();
  if (!in.at_end()) {
    in.fault("trailing characters");
    return fail(in.message());
  }
  return out;
}

// A value that is not of the expected kind: the type fault at its first byte.
bool wrong_kind(TextReader& in, std::string_view expected) {
  std::size_t start = in.pos();
  std::string found;
  if (!in.describe_value(found)) return false;
  return in.fault_at(invalid_type_described(found, expected), start);
}

// ---- Field kinds ----------------------------------------------------------------------------

template <class R>
Field<R> text_field(std::string_view key, std::string R::*member,
                    Presence presence = Presence::required) {
  return {key, presence,
          [member](R& record, const Json& value) -> Result<void> {
            if (!value.is_string()) return fail(invalid_type_message(value, "a string"));
            record.*member = value.get<std::string>();
            return {};
          },
          [member](R& record, TextReader& in) {
            if (in.at_end() || in.peek() != '"') return wrong_kind(in, "a string");
            return in.read_string(&(record.*member));
          }};
}

template <class R>
Field<R> text_or_null_field(std::string_view key, std::optional<std::string> R::*member,
                            Presence presence = Presence::optional) {
  return {key, presence,
          [member](R& record, const Json& value) -> Result<void> {
            if (value.is_null()) {
              (record.*member).reset();
            } else if (value.is_string()) {
              record.*member = value.get<std::string>();
            } else {
              return fail(invalid_type_message(value, "a string"));
            }
            return {};
          },
          [member](R& record, TextReader& in) {
            if (!in.at_end() && in.peek() == 'n') {
              (record.*member).reset();
              return in.read_literal("null");
            }
            if (in.at_end() || in.peek() != '"') return wrong_kind(in, "a string");
            std::string text;
            if (!in.read_string(&text)) return false;
            record.*member = std::move(text);
            return true;
          }};
}

template <class R>
Field<R> stage_field(std::string_view key, ClientStage R::*member) {
  return {key, Presence::required,
          [member](R& record, const Json& value) -> Result<void> {
            Result<ClientStage> stage = read_stage(value);
            if (!stage) return fail(stage.error());
            record.*member = *stage;
            return {};
          },
          nullptr};
}

template <class R>
Field<R> stage_or_null_field(std::string_view key, std::optional<ClientStage> R::*member) {
  return {key, Presence::optional,
          [member](R& record, const Json& value) -> Result<void> {
            if (value.is_null()) {
              (record.*member).reset();
              return {};
            }
            Result<ClientStage> stage = read_stage(value);
            if (!stage) return fail(stage.error());
            record.*member = *stage;
            return {};
          },
          nullptr};
}

template <class R>
Field<R> free_value_field(std::string_view key, Json R::*member) {
  return {key, Presence::required,
          [member](R& record, const Json& value) -> Result<void> {
            record.*member = value;
            return {};
          },
          nullptr};
}

template <class R, class E>
Field<R> list_field(std::string_view key, std::vector<E> R::*member) {
  return {key, Presence::required,
          [member](R& record, const Json& value) -> Result<void> {
            if (!value.is_array()) return fail(invalid_type_message(value, "a sequence"));
            std::vector<E> list;
            list.reserve(value.size());
            for (const Json& element : value) {
              Result<E> read = read_from_value<E>(element);
              if (!read) return fail(read.error());
              list.push_back(std::move(*read));
            }
            record.*member = std::move(list);
            return {};
          },
          [member](R& record, TextReader& in) {
            if (in.at_end() || in.peek() != '[') return wrong_kind(in, "a sequence");
            in.advance();
            std::vector<E> list;
            for (bool first = true;; first = false) {
              bool ended;
              if (!in.next_element(first, ended)) return false;
              if (ended) break;
              in.skip_whitespace();
              E element{};
              if (!read_from_text(in, element)) return false;
              list.push_back(std::move(element));
            }
            record.*member = std::move(list);
            return true;
          }};
}

// ---- The tables -----------------------------------------------------------------------------

template <>
const RecordTable<CreateClientInput>& record_table() {
  using R = CreateClientInput;
  static const RecordTable<R> table{
      "struct CreateClientInput",
      {text_field("id", &R::id), stage_or_null_field("stage", &R::stage)}};
  return table;
}

template <>
const RecordTable<UpsertClientInput>& record_table() {
  using R = UpsertClientInput;
  static const RecordTable<R> table{"struct UpsertClientInput",
                                    {text_field("id", &R::id), stage_field("stage", &R::stage),
                                     free_value_field("profile", &R::profile)}};
  return table;
}

template <>
const RecordTable<ChangeStageInput>& record_table() {
  using R = ChangeStageInput;
  static const RecordTable<R> table{
      "struct ChangeStageInput",
      {text_field("client_id", &R::client_id), stage_field("stage", &R::stage)}};
  return table;
}

template <>
const RecordTable<ImportAndOcrInput>& record_table() {
  using R = ImportAndOcrInput;
  static const RecordTable<R> table{
      "struct ImportAndOcrInput",
      {text_field("client_id", &R::client_id), text_field("source_token", &R::source_token),
       text_or_null_field("document_id", &R::document_id)}};
  return table;
}

template <>
const RecordTable<RestoreDatabaseInput>& record_table() {
  using R = RestoreDatabaseInput;
  static const RecordTable<R> table{"struct RestoreDatabaseInput",
                                    {text_field("source_token", &R::source_token)}};
  return table;
}

template <>
const RecordTable<BlankRowInput>& record_table() {
  using R = BlankRowInput;
  static const RecordTable<R> table{
      "struct BlankRowInput", {text_field("label", &R::label), text_field("value", &R::value)}};
  return table;
}

template <>
const RecordTable<BlankSectionInput>& record_table() {
  using R = BlankSectionInput;
  static const RecordTable<R> table{"struct BlankSectionInput",
                                    {text_field("title", &R::title), list_field("rows", &R::rows)}};
  return table;
}

template <>
const RecordTable<GenerateClientPdfInput>& record_table() {
  using R = GenerateClientPdfInput;
  static const RecordTable<R> table{
      "struct GenerateClientPdfInput",
      {text_field("client_id", &R::client_id), text_field("bank_id", &R::bank_id),
       text_field("bank_name", &R::bank_name), text_field("form_note", &R::form_note),
       list_field("sections", &R::sections)}};
  return table;
}

template <>
const RecordTable<UpdateManifest>& record_table() {
  using R = UpdateManifest;
  static const RecordTable<R> table{
      "struct UpdateManifest",
      {text_field("version", &R::version), text_field("url", &R::url),
       text_field("sha256", &R::sha256), text_field("signature", &R::signature),
       text_field("released_at", &R::released_at, Presence::defaulted),
       text_field("notes", &R::notes, Presence::defaulted)}};
  return table;
}

template <>
const RecordTable<SignedPackEnvelope>& record_table() {
  using R = SignedPackEnvelope;
  static const RecordTable<R> table{
      "struct SignedPackEnvelope",
      {text_field("sha256", &R::sha256), text_field("signature", &R::signature),
       text_field("payload", &R::payload)}};
  return table;
}

template <>
const RecordTable<ShelfEntry>& record_table() {
  using R = ShelfEntry;
  static const RecordTable<R> table{
      "struct ShelfEntry",
      {text_field("bank_id", &R::bank_id), text_field("version", &R::version),
       text_field("file", &R::file),
       text_or_null_field("original", &R::original, Presence::defaulted)}};
  return table;
}

template <>
const RecordTable<ShelfIndex>& record_table() {
  using R = ShelfIndex;
  static const RecordTable<R> table{
      "struct ShelfIndex",
      {text_field("schema", &R::schema, Presence::defaulted), list_field("packs", &R::packs)}};
  return table;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public readers.

template <>
Result<CreateClientInput> read_record<CreateClientInput>(const Json& value) {
  return read_from_value<CreateClientInput>(value);
}
template <>
Result<UpsertClientInput> read_record<UpsertClientInput>(const Json& value) {
  return read_from_value<UpsertClientInput>(value);
}
template <>
Result<ChangeStageInput> read_record<ChangeStageInput>(const Json& value) {
  return read_from_value<ChangeStageInput>(value);
}
template <>
Result<ImportAndOcrInput> read_record<ImportAndOcrInput>(const Json& value) {
  return read_from_value<ImportAndOcrInput>(value);
}
template <>
Result<RestoreDatabaseInput> read_record<RestoreDatabaseInput>(const Json& value) {
  return read_from_value<RestoreDatabaseInput>(value);
}
template <>
Result<BlankRowInput> read_record<BlankRowInput>(const Json& value) {
  return read_from_value<BlankRowInput>(value);
}
template <>
Result<BlankSectionInput> read_record<BlankSectionInput>(const Json& value) {
  return read_from_value<BlankSectionInput>(value);
}
template <>
Result<GenerateClientPdfInput> read_record<GenerateClientPdfInput>(const Json& value) {
  return read_from_value<GenerateClientPdfInput>(value);
}
template <>
Result<UpdateManifest> read_record<UpdateManifest>(const Json& value) {
  return read_from_value<UpdateManifest>(value);
}

Result<Json> read_known_versions(const CommandArgs& args) {
  constexpr std::string_view key = "known";
  Result<const Json*> found = args.value(key);
  if (!found) return fail(found.error());
  const Json& known = **found;
  if (!known.is_object()) return fail(args.wrap(key, invalid_type_message(known, "a map")));
  for (auto entry = known.begin(); entry != known.end(); ++entry) {
    if (!entry.value().is_string()) {
      return fail(args.wrap(key, invalid_type_message(entry.value(), "a string")));
    }
  }
  return known;
}

Result<UpdateManifest> parse_update_manifest(std::string_view text) {
  return parse_text<UpdateManifest>(text);
}

Result<SignedPackEnvelope> parse_signed_pack_envelope(std::string_view text) {
  return parse_text<SignedPackEnvelope>(text);
}

Result<ShelfIndex> parse_shelf_index(std::string_view text) { return parse_text<ShelfIndex>(text); }

}  // namespace vellumark
