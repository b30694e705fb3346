#include "json/records_json.h"

#include <fmt/format.h>

#include <functional>

#include "base/utf8.h"
#include "json/nesting.h"
#include "json/text_reader.h"

namespace vellumark {

namespace {

// A client's profile text as a value; a text that is not one JSON object (which the storage
// never hands out) reads as the empty object. The JSON library reads it, not the cursor of the
// records: a profile is a value of free shape that the record carries whole, and only the library
// builds values. The text is the program's own, written from a value the library built.
Json profile_value(std::string_view text) {
  Json profile = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  return profile.is_object() ? profile : Json::object();
}

Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

// Appends `text` as a JSON string: between quotes as it is when nothing in it needs an escape or a
// replacement (ids and time stamps, as a rule), otherwise through the common writer.
void append_text(std::string& out, std::string_view text) {
  bool wide = false;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == '"' || byte == '\\') {
      append_compact(out, Json(text));
      return;
    }
    wide |= byte >= 0x80;
  }
  if (wide && !is_valid_utf8(text)) {
    append_compact(out, Json(text));
    return;
  }
  out.push_back('"');
  out.append(text);
  out.push_back('"');
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writers: keys are inserted in the record's fixed order, which the ordered JSON value keeps.

Json to_json(const Client& r) {
  return {{"id", r.id},
          {"stage", std::string(stage_text(r.stage))},
          {"created_at", r.created_at},
          {"updated_at", r.updated_at},
          {"profile", profile_value(r.profile)}};
}

void append_client_text(std::string& out, std::string_view id, ClientStage stage,
                        std::string_view created_at, std::string_view updated_at,
                        std::string_view profile_text) {
  // Texts needing escapes are written by the same writer as dump_compact, so both forms agree
  // byte for byte.
  out.append(R"({"id":)");
  append_text(out, id);
  out.append(R"(,"stage":")").append(stage_text(stage)).push_back('"');
  out.append(R"(,"created_at":)");
  append_text(out, created_at);
  out.append(R"(,"updated_at":)");
  append_text(out, updated_at);
  out.append(R"(,"profile":)").append(profile_text).push_back('}');
}

Json to_json(const Document& r) {
  return {{"id", r.id},
          {"client_id", r.client_id},
          {"document_type", r.document_type},
          {"file_path", r.file_path},
          {"file_hash", r.file_hash},
          {"ocr_status", r.ocr_status},
          {"expires_at", optional_text(r.expires_at)},
          {"ocr_text", r.ocr_text},
          {"source_name", r.source_name}};
}

Json to_json(const AuditEvent& r) {
  return {{"id", r.id},
          {"client_id", optional_text(r.client_id)},
          {"action", r.action},
          {"details", r.details},
          {"created_at", r.created_at}};
}

Json to_json(const ImportResult& r) {
  return {{"document", to_json(r.document)},
          {"extracted", to_json(r.extracted)},
          {"ocr_engine", r.ocr_engine},
          {"ocr_message", r.ocr_message},
          {"preview_file", r.preview_file}};
}

Json to_json(const std::vector<ExtractedField>& fields) {
  Json object = Json::object();
  for (const ExtractedField& field : fields) object[field.field_id] = field.value;
  return object;
}

Json to_json(const AppInfo& r) {
  return {{"name", r.name}, {"version", r.version}, {"platform", r.platform}};
}

Json to_json(const StorageStatus& r) {
  return {{"database_path", r.database_path}, {"schema_version", r.schema_version}};
}

Json to_json(const FileToken& r) { return {{"name", r.name}, {"token", r.token}}; }

Json to_json(const PrinterInfo& r) { return {{"name", r.name}, {"is_default", r.is_default}}; }

Json to_json(const UpdateManifest& r) {
  return {{"version", r.version},         {"url", r.url},
          {"sha256", r.sha256},           {"signature", r.signature},
          {"released_at", r.released_at}, {"notes", r.notes}};
}

Json to_json(const LoadedPack& r) {
  return {{"path", r.path},
          {"payload", r.payload},
          {"sha256", r.sha256},
          {"original", optional_text(r.original)}};
}

Json to_json(const SyncedPack& r) {
  return {{"bank_id", r.bank_id}, {"version", r.version}, {"edition", optional_text(r.edition)}};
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

// Reads a stage argument into a stage or an optional stage.
template <class Target>
Result<void> read_stage_into(Target& target, const Json& value) {
  Result<ClientStage> stage = read_stage(value);
  if (!stage) return fail(stage.error());
  target = *stage;
  return {};
}

template <class R>
Field<R> stage_field(std::string_view key, ClientStage R::*member) {
  return {key, Presence::required,
          [member](R& record, const Json& value) { return read_stage_into(record.*member, value); },
          nullptr};
}

template <class R>
Field<R> stage_or_null_field(std::string_view key, std::optional<ClientStage> R::*member) {
  return {key, Presence::optional,
          [member](R& record, const Json& value) -> Result<void> {
            if (!value.is_null()) return read_stage_into(record.*member, value);
            (record.*member).reset();
            return {};
          },
          nullptr};
}

// Any JSON value, kept as its compact text.
template <class R>
Field<R> free_value_field(std::string_view key, std::string R::*member) {
  return {key, Presence::required,
          [member](R& record, const Json& value) -> Result<void> {
            record.*member = dump_compact(value);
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

// Defines the field table of a record; its fields name their members as `&R::member`, and its
// name text is "struct " followed by the record's type name.
#define RECORD_TABLE(Type, ...)                                        \
  template <>                                                          \
  const RecordTable<Type>& record_table() {                            \
    using R = Type;                                                    \
    static const RecordTable<R> table{"struct " #Type, {__VA_ARGS__}}; \
    return table;                                                      \
  }

RECORD_TABLE(CreateClientInput, text_field("id", &R::id), stage_or_null_field("stage", &R::stage))

RECORD_TABLE(UpsertClientInput, text_field("id", &R::id), stage_field("stage", &R::stage),
             free_value_field("profile", &R::profile))

RECORD_TABLE(ChangeStageInput, text_field("client_id", &R::client_id),
             stage_field("stage", &R::stage))

RECORD_TABLE(ImportAndOcrInput, text_field("client_id", &R::client_id),
             text_field("source_token", &R::source_token),
             text_or_null_field("document_id", &R::document_id))

RECORD_TABLE(RestoreDatabaseInput, text_field("source_token", &R::source_token))

RECORD_TABLE(BlankRowInput, text_field("label", &R::label), text_field("value", &R::value))

RECORD_TABLE(BlankSectionInput, text_field("title", &R::title), list_field("rows", &R::rows))

RECORD_TABLE(GenerateClientPdfInput, text_field("client_id", &R::client_id),
             text_field("bank_id", &R::bank_id), text_field("bank_name", &R::bank_name),
             text_field("form_note", &R::form_note), list_field("sections", &R::sections))

RECORD_TABLE(UpdateManifest, text_field("version", &R::version), text_field("url", &R::url),
             text_field("sha256", &R::sha256), text_field("signature", &R::signature),
             text_field("released_at", &R::released_at, Presence::defaulted),
             text_field("notes", &R::notes, Presence::defaulted))

RECORD_TABLE(SignedPackEnvelope, text_field("sha256", &R::sha256),
             text_field("signature", &R::signature), text_field("payload", &R::payload))

RECORD_TABLE(ShelfEntry, text_field("bank_id", &R::bank_id), text_field("version", &R::version),
             text_field("file", &R::file),
             text_or_null_field("original", &R::original, Presence::defaulted))

RECORD_TABLE(ShelfIndex, text_field("schema", &R::schema, Presence::defaulted),
             list_field("packs", &R::packs))

#undef RECORD_TABLE

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public readers.

template <class Record>
Result<Record> read_record(const Json& value) {
  return read_from_value<Record>(value);
}

template Result<CreateClientInput> read_record(const Json&);
template Result<UpsertClientInput> read_record(const Json&);
template Result<ChangeStageInput> read_record(const Json&);
template Result<ImportAndOcrInput> read_record(const Json&);
template Result<RestoreDatabaseInput> read_record(const Json&);
template Result<BlankRowInput> read_record(const Json&);
template Result<BlankSectionInput> read_record(const Json&);
template Result<GenerateClientPdfInput> read_record(const Json&);
template Result<UpdateManifest> read_record(const Json&);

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

Result<Json> parse_json_text(std::string_view text) {
  // The cursor checks the text first: it names faults as every other reader does and cannot be
  // exhausted by nesting; the value is built only from a text it accepted.
  TextReader in(text);
  in.skip_whitespace();
  if (!in.skip_value()) return fail(in.message());
  in.skip_whitespace();
  if (!in.at_end()) {
    in.fault("trailing characters");
    return fail(in.message());
  }
  // Values are copied and compared recursively; a signed payload has no reason to nest deeper.
  if (!nesting_within(text, kMaxValueDepth)) return fail("recursion limit exceeded");
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return fail("invalid JSON");
  return value;
}

}  // namespace vellumark
