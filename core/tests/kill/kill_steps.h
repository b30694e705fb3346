#pragma once
// The steps of the kill test's driver and the lines in which it reports them. The driver writes
// "will {step}" before it sends a step's commands and "did {step}" once they are answered, each
// line whole and unbuffered, so the test knows which writes were acknowledged before a kill and
// which one, at most, was under way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark::kill_test {

// What a step does.
enum class StepKind {
  create,    // create_client `client` at `stage`
  upsert,    // upsert_client `client` at `stage` with the profile of `revision` and `padding`
  stage,     // change_client_stage of `client` to `stage`
  setting,   // set_setting `key` to `value`
  backup,    // backup_database into `path` (the automatic folder, or a file the user chose)
  restore,   // restore_database from `path`, keeping the live database as a safety copy
  import,    // import_and_ocr into `client` of a file of `padding` bytes, as document_id(`at`)
  form,      // generate_client_pdf for `client` with `padding` rows, into form_path()
  download,  // download_update of installer_version(`at`), `padding` bytes, from the driver's
             // server
  scan,      // import_and_ocr into `client` of the scanned statement the test hands the driver,
             // as document_id(`at`), recognised by the machine's poppler and Tesseract
};

struct Step {
  StepKind kind = StepKind::create;
  std::int64_t at = 0;        // the driver's clock when the step starts (whole Unix seconds)
  std::string client;         // create, upsert, stage
  std::string stage;          // create, upsert, stage: one of the six stage texts
  std::int64_t revision = 0;  // upsert: the profile's "rev"
  std::size_t padding = 0;    // upsert: how long the profile's "notes" text is
  std::string key;            // setting
  std::string value;          // setting
  std::string path;           // backup: the copy made; restore: the copy put back
};

// The name of the copy that an import (".png") or a scan (".pdf") step of time `at` stores.
std::string document_file(const Step& step);

// The file that an import step of time `at` brings in: `size` bytes, different for every step.
std::string import_bytes(std::int64_t at, std::size_t size);

// The document id that an import step of time `at` asks for.
std::string document_id(std::int64_t at);

// The bank id of every form the driver writes; its file is outputs/{client}/blank-{bank}.pdf.
inline constexpr std::string_view kFormBank = "kill";

// The version of the installer that a download step of time `at` fetches, and its bytes.
std::string installer_version(std::int64_t at);
std::string installer_bytes(std::int64_t at, std::size_t size);

// The step's word in the lines: "create", "upsert", "stage", "setting", "backup", "restore",
// "import", "form", "download", "scan".
std::string_view kind_text(StepKind kind);

// The one-line text of a step (without "will " or "did "). Texts hold no blanks or line breaks.
std::string step_text(const Step& step);

// Reads step_text()'s form back; nullopt for anything else.
std::optional<Step> parse_step(std::string_view text);

// The profile an upsert stores: {"rev": revision, "name": ..., "notes": `padding` letters}.
std::string profile_text(const Step& step);

// The name of the safety copy a restore started at `at` keeps of the live database.
std::string safety_copy_name(std::int64_t at);

}  // namespace vellumark::kill_test
