/*
 * Tests how command arguments are read into records and how records are written back as compact
 * JSON. The argument tests build a CommandArgs from a command name and an optional parsed payload.
 * They then run a reader that reduces the outcome to "ok" or the rejection text, and compare that
 * text whole. The stage and record tests call read_stage and read_record on bare values, so their
 * texts carry no command prefix. The writer tests compare dump_compact(to_json(...)) with fixed
 * strings, and a last test checks that a manifest read and written again comes back unchanged.
 */
#include "json/records_json.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/failure_checks.h"

namespace vellumark {
namespace {

// Reads one argument of a request and reports only the outcome's text: "ok" or the rejection.
using ArgReader = std::function<std::string(const CommandArgs&)>;

// The key is kept as a string_view, so its characters must outlive the returned reader; every call
// here passes a string literal, either the default or "manifest".
template <class Record>
ArgReader input_reader(std::string_view key = "input") {
  return [key](const CommandArgs& args) {
    Result<Record> read = read_input<Record>(args, key);
    // A reader that wrongly accepts its input yields "ok", which then fails the comparison with
    // the expected rejection text.
    return read ? std::string("ok") : read.error().text;
  };
}

// read_known_versions picks its own key; the cases expect it to be `known`, for sync_bankpacks.
std::string read_known(const CommandArgs& args) {
  Result<Json> read = read_known_versions(args);
  return read ? std::string("ok") : read.error().text;
}

// The key "key" matches the get_setting case; a text reader that succeeds reports nothing else.
std::string read_text_arg(const CommandArgs& args) {
  Result<std::string> read = args.text("key");
  return read ? std::string("ok") : read.error().text;
}

// Reads "request" strictly as a boolean: the cases show that the text "true" is refused rather
// than converted.
std::string read_flag_arg(const CommandArgs& args) {
  Result<bool> read = args.flag("request");
  return read ? std::string("ok") : read.error().text;
}

// The list must be a JSON array whose elements are all strings; a plain string or any non-string
// element is refused.
std::string read_text_list_arg(const CommandArgs& args) {
  Result<std::vector<std::string>> read = args.text_list("path");
  return read ? std::string("ok") : read.error().text;
}

// One rejection: the payload is parsed and wrapped in CommandArgs for `command`, and `reader` must
// return exactly `expected`.
struct RejectionCase {
  // A label printed beside a failing comparison, so the failing case can be told apart from the
  // others.
  const char* what;
  std::string command;
  std::optional<std::string> payload;  // JSON text; nullopt for a bytes payload
  // Chooses the key and the record type, which fix both the field names and the struct name in the
  // text.
  ArgReader reader;
  // The whole text, including the "invalid args `<key>` for command `<command>`: " prefix that
  // wraps the reader's own reason.
  std::string expected;
};

// The cases pin the order of checks. In the object form, the first missing field in declared order
// is reported, so bank_id is named before sections. A wrong value is reported ahead of a missing
// field, even one declared earlier, as in {"stage":5}. A key differing only in case is skipped as
// unknown, and a fault deep in a list names only the innermost type.
TEST(CommandArguments, EachFaultIsRejectedWithTheReadersExactText) {
  // In the array form, a short array names the struct and counts all its fields, optional ones
  // included: ImportAndOcrInput needs 3 even though document_id may be absent. A long array only
  // says "expected fewer elements in array".
  const std::vector<RejectionCase> cases = {
      {"missing key", "create_client", "{}", input_reader<CreateClientInput>(),
       "invalid args `input` for command `create_client`: command create_client missing "
       "required key input"},
      {"bytes payload", "restore_database", std::nullopt, input_reader<RestoreDatabaseInput>(),
       "invalid args `input` for command `restore_database`: command restore_database expected "
       "a value for key input but the IPC call used a bytes payload"},
      {"first missing field in declared order", "generate_client_pdf",
       R"({"input":{"client_id":"c","bank_name":"b","form_note":""}})",
       input_reader<GenerateClientPdfInput>(),
       "invalid args `input` for command `generate_client_pdf`: missing field `bank_id`"},
      {"integer for a text", "change_client_stage", R"({"input":{"client_id":5,"stage":"new"}})",
       input_reader<ChangeStageInput>(),
       "invalid args `input` for command `change_client_stage`: invalid type: integer `5`, "
       "expected a string"},
      {"float for a text", "change_client_stage", R"({"input":{"client_id":5.5,"stage":"new"}})",
       input_reader<ChangeStageInput>(),
       "invalid args `input` for command `change_client_stage`: invalid type: floating point "
       "`5.5`, expected a string"},
      {"bad value found before the missing field", "change_client_stage",
       R"({"input":{"stage":5}})", input_reader<ChangeStageInput>(),
       "invalid args `input` for command `change_client_stage`: invalid type: integer `5`, "
       "expected string or map"},
      {"key differing only in case is unknown", "change_client_stage",
       R"({"input":{"Client_id":"c","stage":"new"}})", input_reader<ChangeStageInput>(),
       "invalid args `input` for command `change_client_stage`: missing field `client_id`"},
      {"array one short", "create_client", R"({"input":["c1"]})", input_reader<CreateClientInput>(),
       "invalid args `input` for command `create_client`: invalid length 1, expected struct "
       "CreateClientInput with 2 elements"},
      {"array one long", "change_client_stage", R"({"input":["c","new","x"]})",
       input_reader<ChangeStageInput>(),
       "invalid args `input` for command `change_client_stage`: invalid length 3, expected "
       "fewer elements in array"},
      {"empty array of a one-field record", "restore_database", R"({"input":[]})",
       input_reader<RestoreDatabaseInput>(),
       "invalid args `input` for command `restore_database`: invalid length 0, expected struct "
       "RestoreDatabaseInput with 1 element"},
      {"optional field still needs its array element", "import_and_ocr", R"({"input":["c","t"]})",
       input_reader<ImportAndOcrInput>(),
       "invalid args `input` for command `import_and_ocr`: invalid length 2, expected struct "
       "ImportAndOcrInput with 3 elements"},
      {"string for a record", "change_client_stage", R"({"input":"a \"b\"\n"})",
       input_reader<ChangeStageInput>(),
       "invalid args `input` for command `change_client_stage`: invalid type: string "
       "\"a \\\"b\\\"\\n\", expected struct ChangeStageInput"},
      {"number for a record", "restore_database", R"({"input":7})",
       input_reader<RestoreDatabaseInput>(),
       "invalid args `input` for command `restore_database`: invalid type: integer `7`, "
       "expected struct RestoreDatabaseInput"},
      {"null for a record", "create_client", R"({"input":null})", input_reader<CreateClientInput>(),
       "invalid args `input` for command `create_client`: invalid type: null, expected struct "
       "CreateClientInput"},
      {"object for a list", "generate_client_pdf",
       R"({"input":{"client_id":"c","bank_id":"b","bank_name":"B","form_note":"","sections":{}}})",
       input_reader<GenerateClientPdfInput>(),
       "invalid args `input` for command `generate_client_pdf`: invalid type: map, expected a "
       "sequence"},
      {"fault deep inside a list", "generate_client_pdf",
       R"({"input":{"client_id":"c","bank_id":"b","bank_name":"B","form_note":"",
           "sections":[{"title":"t","rows":[{"label":"l","value":"v"},{"label":"l","value":null}]}]}})",
       input_reader<GenerateClientPdfInput>(),
       "invalid args `input` for command `generate_client_pdf`: invalid type: null, expected a "
       "string"},
      {"manifest without signature", "download_update",
       R"({"manifest":{"version":"1","url":"u","sha256":"s"}})",
       input_reader<UpdateManifest>("manifest"),
       "invalid args `manifest` for command `download_update`: missing field `signature`"},
      {"manifest of three texts", "download_update", R"({"manifest":["1","u","s"]})",
       input_reader<UpdateManifest>("manifest"),
       "invalid args `manifest` for command `download_update`: invalid length 3, expected "
       "struct UpdateManifest with 6 elements"},
      {"manifest of seven texts", "download_update",
       R"({"manifest":["1","u","s","g","r","n","x"]})", input_reader<UpdateManifest>("manifest"),
       "invalid args `manifest` for command `download_update`: invalid length 7, expected fewer "
       "elements in array"},
      {"manifest default field given as null", "download_update",
       R"({"manifest":{"version":"1","url":"u","sha256":"s","signature":"g","released_at":null}})",
       input_reader<UpdateManifest>("manifest"),
       "invalid args `manifest` for command `download_update`: invalid type: null, expected a "
       "string"},
      {"known versions not an object", "sync_bankpacks", R"({"known":[]})", read_known,
       "invalid args `known` for command `sync_bankpacks`: invalid type: sequence, expected a "
       "map"},
      {"known version not a text", "sync_bankpacks", R"({"known":{"sber":"1","vtb":2}})",
       read_known,
       "invalid args `known` for command `sync_bankpacks`: invalid type: integer `2`, expected "
       "a string"},
      {"missing known", "sync_bankpacks", R"({})", read_known,
       "invalid args `known` for command `sync_bankpacks`: command sync_bankpacks missing "
       "required key known"},
      {"text argument given as a boolean", "get_setting", R"({"key":true})", read_text_arg,
       "invalid args `key` for command `get_setting`: invalid type: boolean `true`, expected a "
       "string"},
      {"flag given as a text", "export_folder_access", R"({"request":"true"})", read_flag_arg,
       "invalid args `request` for command `export_folder_access`: invalid type: string "
       "\"true\", expected a boolean"},
      {"missing flag", "export_folder_access", R"({})", read_flag_arg,
       "invalid args `request` for command `export_folder_access`: command export_folder_access "
       "missing required key request"},
      {"text list given as a text", "write_export_file", R"({"path":"a/b"})", read_text_list_arg,
       "invalid args `path` for command `write_export_file`: invalid type: string \"a/b\", "
       "expected a sequence"},
      {"text list holding a number", "write_export_file", R"({"path":["a",1]})", read_text_list_arg,
       "invalid args `path` for command `write_export_file`: invalid type: integer `1`, expected "
       "a string"},
  };
  for (const RejectionCase& c : cases) {
    std::optional<Json> payload;
    // Only JSON text is parsed; a case with nullopt leaves the payload empty, which CommandArgs
    // reports as a bytes payload in place of a missing key.
    if (c.payload) payload = Json::parse(*c.payload);
    CommandArgs args(c.command, payload);
    // EXPECT rather than ASSERT, so every case runs and each mismatch is listed under its label.
    EXPECT_EQ(c.reader(args), c.expected) << c.what;
  }
}

// read_stage takes either a bare text or a map with exactly one key whose value is null. Matching
// is exact, so "New", " new" and "" are unknown variants, and a known key with a non-null value is
// refused as "expected unit".
TEST(CommandArguments, StageOutsideTheSixTextsIsRefused) {
  struct Case {
    Json stage;
    std::string expected;
  };
  // The six accepted texts, in the order every unknown-variant message lists them.
  const std::string variants =
      ", expected one of `new`, `documents`, `pack_ready`, `submitted`, `approved`, `deal`";
  const std::vector<Case> cases = {
      {"New", "unknown variant `New`" + variants},
      {" new", "unknown variant ` new`" + variants},
      {"", "unknown variant ``" + variants},
      {Json::parse(R"({"Deal":null})"), "unknown variant `Deal`" + variants},
      {Json::parse(R"({"deal":1})"), "invalid type: integer `1`, expected unit"},
      {Json::object(), "invalid value: map, expected map with a single key"},
      {Json::parse(R"({"new":null,"deal":null})"),
       "invalid value: map, expected map with a single key"},
      {3, "invalid type: integer `3`, expected string or map"},
      {nullptr, "invalid type: null, expected string or map"},
  };
  for (const Case& c : cases) {
    Result<ClientStage> read = read_stage(c.stage);
    // ASSERT stops at the first wrongly accepted value, and the dump shows which one it was.
    ASSERT_FALSE(read) << c.stage.dump();
    EXPECT_EQ(read.error().text, c.expected);
  }
  // Each of the six texts must survive a round trip: reading it and passing the stage to
  // stage_text gives the same text back.
  for (std::string text : {"new", "documents", "pack_ready", "submitted", "approved", "deal"}) {
    Result<ClientStage> read = read_stage(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(stage_text(*read), text);
  }
  // The unit form {"deal":null} is accepted as the stage deal, in contrast to {"Deal":null} and
  // {"deal":1} above.
  Result<ClientStage> unit_form = read_stage(Json::parse(R"({"deal":null})"));
  ASSERT_TRUE(unit_form);
  EXPECT_EQ(*unit_form, ClientStage::deal);
}

// Parses the text and reads a record from it. A failure is recorded without stopping the test, and
// a default Record is returned, so the checks that follow fail visibly instead of crashing.
template <class Record>
Record must_read(const std::string& text) {
  Result<Record> read = read_record<Record>(Json::parse(text));
  EXPECT_TRUE(read) << text << ": " << read.error();
  return read.value_or(Record{});
}

// An optional field may be absent or null in the object form. In the array form it must be
// present, even as null: ["c1"] alone is refused in the rejection cases.
TEST(CommandArguments, OptionalFieldsAcceptAbsenceAndNullInBothForms) {
  for (std::string text : {R"({"id":"c1"})", R"({"id":"c1","stage":null})", R"(["c1",null])"}) {
    CreateClientInput input = must_read<CreateClientInput>(text);
    EXPECT_EQ(input.id, "c1") << text;
    EXPECT_FALSE(input.stage) << text;
  }
  // A second array element, when present, is read as a stage like any other.
  EXPECT_EQ(must_read<CreateClientInput>(R"(["c1","deal"])").stage, ClientStage::deal);

  // Object keys may come in any order; here source_token precedes client_id.
  for (std::string text :
       {R"({"client_id":"c","source_token":"t"})",
        R"({"source_token":"t","document_id":null,"client_id":"c"})", R"(["c","t",null])"}) {
    ImportAndOcrInput input = must_read<ImportAndOcrInput>(text);
    EXPECT_EQ(input.client_id, "c") << text;
    EXPECT_EQ(input.source_token, "t") << text;
    EXPECT_FALSE(input.document_id) << text;
  }
  EXPECT_EQ(must_read<ImportAndOcrInput>(R"(["c","t","d"])").document_id, "d");

  // UpdateManifest's released_at and notes fall back to empty texts. Unlike optional fields, they
  // may be dropped from the end of the array, so four elements are accepted even though a
  // three-element array is refused as short of 6.
  for (std::string text :
       {R"({"version":"1","url":"u","sha256":"s","signature":"g"})", R"(["1","u","s","g"])"}) {
    UpdateManifest manifest = must_read<UpdateManifest>(text);
    EXPECT_EQ(manifest.signature, "g") << text;
    EXPECT_EQ(manifest.released_at, "") << text;
    EXPECT_EQ(manifest.notes, "") << text;
  }
  // Five elements fill released_at, and notes keeps its empty default.
  EXPECT_EQ(must_read<UpdateManifest>(R"(["1","u","s","g","r"])").released_at, "r");
}

// Unknown keys are skipped whatever they hold, nested arrays and objects included.
TEST(CommandArguments, UnknownKeysAreSkippedAndValuesCopiedAsGiven) {
  ChangeStageInput change = must_read<ChangeStageInput>(
      R"({"stage":"pack_ready","extra":[1,{"deep":[null]}],"client_id":"c7"})");
  EXPECT_EQ(change.client_id, "c7");
  EXPECT_EQ(change.stage, ClientStage::pack_ready);

  UpsertClientInput upsert = must_read<UpsertClientInput>(
      R"({"id":"c","stage":"new","profile":{"zeta":1,"alpha":{"b":2,"a":1}}})");
  // profile is kept as compact JSON text in the order given (zeta before alpha, b before a), not
  // sorted.
  EXPECT_EQ(upsert.profile, R"({"zeta":1,"alpha":{"b":2,"a":1}})");
  // A null profile becomes the four-character text "null", not an empty text.
  EXPECT_EQ(must_read<UpsertClientInput>(R"(["c","new",null])").profile, "null");

  // Rows may be arrays or objects, mixed in one list, and an object's keys may be swapped;
  // Cyrillic text is copied unchanged.
  GenerateClientPdfInput pdf = must_read<GenerateClientPdfInput>(
      R"({"client_id":"c","bank_id":"b","bank_name":"Банк","form_note":"",
          "sections":[{"title":"A","rows":[["l1","v1"],{"value":"v2","label":"l2"}]},
                      ["B",[]]]})");
  ASSERT_EQ(pdf.sections.size(), 2u);
  EXPECT_EQ(pdf.bank_name, "Банк");
  EXPECT_EQ(pdf.sections[0].title, "A");
  ASSERT_EQ(pdf.sections[0].rows.size(), 2u);
  EXPECT_EQ(pdf.sections[0].rows[0].label, "l1");
  EXPECT_EQ(pdf.sections[0].rows[1].value, "v2");
  EXPECT_EQ(pdf.sections[1].title, "B");
  EXPECT_TRUE(pdf.sections[1].rows.empty());
}

// Each record is written with its fields in a fixed order, and an empty optional is written as
// null rather than left out. Client's profile text is embedded as JSON, while AuditEvent's details
// stays an escaped string.
TEST(RecordWriters, WriteEveryFieldInItsFixedOrderCompactly) {
  // The fields are set by position; the expected text shows the seventh, std::nullopt, is
  // expires_at.
  Document document{"d1",      "c1",   "pdf",        "/data/d1.pdf",
                    "ab",      "done", std::nullopt, "Паспорт\tсерия\x1f/\x7f",
                    "Скан.pdf"};
  // The extracted pairs are written as an object in their given order, passport before name.
  ImportResult imported{document,
                        {{"passport", "4510"}, {"name", "Иван"}},
                        "tesseract",
                        "Распознано",
                        "d1.preview.png"};
  struct Case {
    Json written;
    std::string expected;
  };
  // In ocr_text, the tab and \x1f are escaped while \x7f and non-ASCII letters are written raw;
  // quotes in a printer name are escaped, and an empty vector becomes "[]".
  const std::vector<Case> cases = {
      {to_json(Client{"c1", ClientStage::pack_ready, "1700000000", "1700000001",
                      R"({"b":1,"a":[true,null,2.5]})"}),
       R"({"id":"c1","stage":"pack_ready","created_at":"1700000000","updated_at":"1700000001","profile":{"b":1,"a":[true,null,2.5]}})"},
      {to_json(document),
       "{\"id\":\"d1\",\"client_id\":\"c1\",\"document_type\":\"pdf\",\"file_path\":\"/data/"
       "d1.pdf\",\"file_hash\":\"ab\",\"ocr_status\":\"done\",\"expires_at\":null,\"ocr_text\":"
       "\"Паспорт\\tсерия\\u001f/\x7f\",\"source_name\":\"Скан.pdf\"}"},
      {to_json(AuditEvent{"a1", std::nullopt, "stage_changed", R"({"stage":"deal"})", "17"}),
       R"({"id":"a1","client_id":null,"action":"stage_changed","details":"{\"stage\":\"deal\"}","created_at":"17"})"},
      {to_json(AuditEvent{"a2", "c1", "created", "{}", "18"}),
       R"({"id":"a2","client_id":"c1","action":"created","details":"{}","created_at":"18"})"},
      {to_json(imported),
       R"({"document":)" + dump_compact(to_json(document)) +
           R"(,"extracted":{"passport":"4510","name":"Иван"},"ocr_engine":"tesseract","ocr_message":"Распознано",)"
           R"("preview_file":"d1.preview.png"})"},
      {to_json(AppInfo{"Веллумарк", "0.2.10", "linux"}),
       R"({"name":"Веллумарк","version":"0.2.10","platform":"linux"})"},
      {to_json(StorageStatus{"/data/vellumark.db", 3}),
       R"({"database_path":"/data/vellumark.db","schema_version":3})"},
      {to_json(std::vector<FileToken>{{"скан.pdf", "00ff"}, {"b.png", "11"}}),
       R"([{"name":"скан.pdf","token":"00ff"},{"name":"b.png","token":"11"}])"},
      {to_json(std::vector<PrinterInfo>{}), "[]"},
      {to_json(PrinterInfo{"HP \"Office\"", true}),
       R"({"name":"HP \"Office\"","is_default":true})"},
      {to_json(LoadedPack{"/p/sber/fields.signed.json", "{}", "ab", std::nullopt}),
       R"({"path":"/p/sber/fields.signed.json","payload":"{}","sha256":"ab","original":null})"},
      {to_json(LoadedPack{"/p", "{}", "ab", "/p/original/f.pdf"}),
       R"({"path":"/p","payload":"{}","sha256":"ab","original":"/p/original/f.pdf"})"},
      {to_json(SyncedPack{"sber", "2", std::nullopt}),
       R"({"bank_id":"sber","version":"2","edition":null})"},
  };
  // No label is printed here, but a failing comparison shows both strings in full.
  for (const Case& c : cases) EXPECT_EQ(dump_compact(c.written), c.expected);
}

// A full manifest read and then written gives the same bytes: fields in the same order, Cyrillic
// letters raw, and the newline escaped again as \n.
TEST(RecordWriters, AManifestReadFromAnArgumentIsWrittenBackByteForByte) {
  const std::string text =
      R"({"version":"0.3.0","url":"https://x/y.deb","sha256":"ab","signature":"ed25519:Zg==","released_at":"2025-01-01","notes":"Исправления\n- печать"})";
  Result<UpdateManifest> manifest = read_record<UpdateManifest>(Json::parse(text));
  ASSERT_TRUE(manifest) << manifest.error();
  // This holds only because the input lists its keys in the writer's fixed order.
  EXPECT_EQ(dump_compact(to_json(*manifest)), text);
  // Absent defaults are written as empty texts, never left out.
  Result<UpdateManifest> short_form =
      read_record<UpdateManifest>(Json::parse(R"(["1","u","s","g"])"));
  ASSERT_TRUE(short_form);
  EXPECT_EQ(
      dump_compact(to_json(*short_form)),
      R"({"version":"1","url":"u","sha256":"s","signature":"g","released_at":"","notes":""})");
}

}  // namespace
}  // namespace vellumark
