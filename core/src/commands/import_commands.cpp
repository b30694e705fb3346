#include "commands/import_commands.h"

#include <fmt/format.h>

#include "app/app_context.h"
#include "app/app_storage.h"
#include "base/text.h"
#include "base/utf8.h"
#include "dispatch/file_tokens.h"
#include "documents/document_store.h"
#include "files/file_ops.h"
#include "json/records_json.h"
#include "ocr/ocr_fields.h"
#include "ocr/ocr_file.h"
#include "ocr/ocr_tools.h"
#include "paths/identifier.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// A failure text longer than this many characters is cut in the message.
constexpr std::size_t kLongestFailureText = 300;

// How one recognition ends up in the document and the reply.
struct Recorded {
  std::string status;   // ocr_status
  std::string message;  // ocr_message
  std::string text;     // the stored ocr_text
  std::string engine;   // ocr_engine
};

Recorded record_outcome(const Result<OcrOutcome>& outcome) {
  if (outcome) {
    std::string text(trim_unicode_space(outcome->text));
    if (text.empty()) return {"empty", "Файл распознан, но текст не найден", "", outcome->engine};
    return {"done", "Распознано", std::move(text), outcome->engine};
  }
  const std::string& error = outcome.error();
  if (is_not_found_error(error)) {
    return {"unavailable", fmt::format("{} — файл сохранён без распознавания", error), "", "none"};
  }
  std::string shown = truncate_chars(error, kLongestFailureText);
  if (shown.size() < error.size()) shown += "…";
  return {"failed", fmt::format("OCR не прошёл: {}", shown), "", "none"};
}

// What recognition reads of the outside world, for this call.
OcrEnvironment ocr_environment(const AppContext& app) {
  OcrEnvironment env;
  env.resources_dir = ocr_resources_dir(app.ocr.resource_dir, own_program_file());
  env.path_variable = app.env("PATH");
  env.tesseract_path = app.env("TESSERACT_PATH");
  env.tessdata_prefix = app.env("TESSDATA_PREFIX");
  env.tesseract_locations = app.ocr.tesseract_locations;
  env.system_tessdata_dirs = app.ocr.system_tessdata_dirs;
  env.tesseract_env = app.ocr.tesseract_env;
  std::optional<std::string> tmpdir = app.env("TMPDIR");
  env.temp_root = tmpdir && tmpdir->starts_with('/') ? fs::path(*tmpdir) : fs::path("/tmp");
  env.time_limit = app.ocr.time_limit;
  env.now_unix_seconds = app.clock->now_unix_seconds();
  return env;
}

}  // namespace

Result<Reply> import_and_ocr_command(AppContext& app, const CommandArgs& args) {
  auto input = read_input<ImportAndOcrInput>(args);
  if (!input) return fail(input.error());
  if (auto ok = check_identifier(input->client_id); !ok) return fail(ok.error());
  // From here on the token is spent, whatever happens later.
  auto source = consume_token(input->source_token, TokenKind::import_file, *app.clock);
  if (!source) return fail(source.error());
  if (!regular_file_exists(*source)) return fail("файл не найден — выберите его заново");

  const bool generated_id = !input->document_id || trim_unicode_space(*input->document_id).empty();
  std::string document_id =
      generated_id ? fmt::format("doc-doc-{}", app.clock->now_unix_millis()) : *input->document_id;
  if (auto ok = check_identifier(document_id); !ok) return fail(ok.error());

  auto documents_root = documents_folder(app);
  if (!documents_root) return fail(documents_root.error());
  auto connection = open_storage(app);
  if (!connection) return fail(connection.error());
  if (generated_id) {
    // Two imports within one millisecond would otherwise share an id, and the second would
    // silently take over the first one's row.
    auto unique = unique_document_id(*connection, document_id);
    if (!unique) return fail(unique.error());
    document_id = std::move(*unique);
  }
  auto stored =
      store_document(*connection, *documents_root, input->client_id, document_id, *source);
  if (!stored) return fail(stored.error());

  // Recognition reads the user's own file, not the stored copy.
  Recorded recorded = record_outcome(ocr_file(*source, ocr_environment(app)));
  if (auto ok = update_document_ocr(*connection, document_id, recorded.status, recorded.text);
      !ok) {
    return fail(ok.error());
  }
  auto document = select_document(*connection, document_id);
  if (!document) return fail(document.error());

  ImportResult result;
  result.document = std::move(*document);
  if (recorded.status == "done") result.extracted = parse_ocr_fields(recorded.text);
  result.ocr_engine = std::move(recorded.engine);
  result.ocr_message = std::move(recorded.message);
  return to_json(result);
}

}  // namespace vellumark
