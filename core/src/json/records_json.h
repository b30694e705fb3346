#pragma once
// JSON forms of the records that cross the command surface: compact writers with a fixed key
// order, readers of input records from an argument value, and readers of the records that come
// as downloaded JSON text (update manifest, signed envelope, shelf index). Every fault message is
// the exact text the page or the caller relies on.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/command_args.h"
#include "json/json.h"
#include "json/json_messages.h"
#include "model/records.h"

namespace vellumark {

// Writers: every field in the record's fixed order; an optional without value is null. Dump
// with dump_compact for the reply text. Writing cannot fail.
Json to_json(const Client& record);
Json to_json(const Document& record);
Json to_json(const AuditEvent& record);
Json to_json(const ImportResult& record);
// The recognised values as one object of field id to value text, in their order.
Json to_json(const std::vector<ExtractedField>& fields);
Json to_json(const AppInfo& record);
Json to_json(const StorageStatus& record);
Json to_json(const FileToken& record);
Json to_json(const PrinterInfo& record);
Json to_json(const UpdateManifest& record);
Json to_json(const LoadedPack& record);
Json to_json(const SyncedPack& record);

// Appends the compact text of a client whose profile is already compact text: the same keys,
// order and escaping as to_json(const Client&), with `profile_text` spliced in as it is. The
// caller vouches that `profile_text` is one JSON object. For lists too large to build as values.
void append_client_text(std::string& out, std::string_view id, ClientStage stage,
                        std::string_view created_at, std::string_view updated_at,
                        std::string_view profile_text);

// A list reply: the JSON array of the records in the given order ("[]" when empty).
template <class Record>
Json to_json(const std::vector<Record>& records) {
  Json list = Json::array();
  for (const Record& record : records) list.push_back(to_json(record));
  return list;
}

// Reads a stage argument: one of the six stage texts, or an object whose one key is such a text
// and whose value is null. Anything else fails with the reader's message ("unknown variant ...").
Result<ClientStage> read_stage(const Json& value);

// Reads an input record from a JSON value: an object by its snake_case keys (unknown keys
// skipped, keys compared exactly) or an array of its field values in declared order. Returns
// the record or the reader's message without position ("missing field `id`", ...).
template <class Record>
Result<Record> read_record(const Json& value);

// The records that have a reader (defined with the reader, one instance each).
extern template Result<CreateClientInput> read_record(const Json&);
extern template Result<UpsertClientInput> read_record(const Json&);
extern template Result<ChangeStageInput> read_record(const Json&);
extern template Result<ImportAndOcrInput> read_record(const Json&);
extern template Result<RestoreDatabaseInput> read_record(const Json&);
extern template Result<BlankRowInput> read_record(const Json&);
extern template Result<BlankSectionInput> read_record(const Json&);
extern template Result<GenerateClientPdfInput> read_record(const Json&);
extern template Result<UpdateManifest> read_record(const Json&);

// Reads the record argument under `key`: a missing key, a bytes payload or the reader's fault
// gives the argument rejection "invalid args `{key}` for command `{command}`: {reason}".
template <class Record>
Result<Record> read_input(const CommandArgs& args, std::string_view key = "input") {
  Result<const Json*> found = args.value(key);
  if (!found) return fail(found.error());
  Result<Record> record = read_record<Record>(**found);
  if (!record) return fail(args.wrap(key, record.error()));
  return record;
}

// Reads the `known` argument of `sync_bankpacks`: an object of bank id -> version text, returned
// as that object with its keys in the received order. Failures are wrapped argument rejections.
Result<Json> read_known_versions(const CommandArgs& args);

// Readers of downloaded JSON text, in one pass without building a JSON value. They refuse a
// repeated key and anything but white space after the record; every message ends with
// " at line {} column {}". Unknown values of any depth are checked and skipped without recursion,
// since the text comes from the network before its signature is checked.
Result<UpdateManifest> parse_update_manifest(std::string_view text);
Result<SignedPackEnvelope> parse_signed_pack_envelope(std::string_view text);
Result<ShelfIndex> parse_shelf_index(std::string_view text);

// How deep the arrays and objects of a text read by parse_json_text() may nest.
inline constexpr std::size_t kMaxValueDepth = 128;

// Reads a whole JSON text (one value, then only white space) into a free value, for signed
// payloads that are read as general values. A fault gives the same message as the readers above;
// a text nested deeper than kMaxValueDepth gives "recursion limit exceeded".
Result<Json> parse_json_text(std::string_view text);

}  // namespace vellumark
