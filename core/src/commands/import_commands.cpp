#include "commands/import_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "app/app_context.h"
#include "app/app_storage.h"
#include "app/log_folders.h"
#include "base/log_line.h"
#include "base/log_names.h"
#include "base/text.h"
#include "base/utf8.h"
#include "dispatch/file_tokens.h"
#include "documents/document_store.h"
#include "files/file_ops.h"
#include "json/records_json.h"
#include "ocr/ocr_fields.h"
#include "ocr/ocr_file.h"
#include "ocr/ocr_tools.h"
#include "ocr/page_preview.h"
#include "ocr/picture_size.h"
#include "paths/identifier.h"

namespace vellumark {

namespace fs = std::filesystem;

namespace {

// A failure text longer than this many characters is cut in the message.
constexpr std::size_t kLongestFailureText = 300;
// The part of an import's time kept for recording the outcome once recognition has been stopped.
constexpr std::chrono::milliseconds kRecordingReserve{2000};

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
    std::string message = outcome->cut ? fmt::format("Распознано (сохранено начало текста: {} КБ)",
                                                     kRecognisedTextCap / 1024)
                                       : "Распознано";
    return {"done", with_pages_read(std::move(message), outcome->pages_read), std::move(text),
            outcome->engine};
  }
  const std::string& error = outcome.error().text;
  if (is_not_found_error(error)) {
    return {"unavailable", fmt::format("{} — файл сохранён без распознавания", error), "", "none"};
  }
  std::string shown = truncate_chars(error, kLongestFailureText);
  if (shown.size() < error.size()) shown += "…";
  return {"failed", fmt::format("OCR не прошёл: {}", shown), "", "none"};
}

// What recognition reads of the outside world, for an import that began at `start`, with its
// files in `scratch_root`. Recognition must be over a little before the import's own deadline:
// recording the outcome, and the answer, come after it.
OcrEnvironment ocr_environment(const AppContext& app, std::chrono::steady_clock::time_point start,
                               fs::path scratch_root) {
  OcrEnvironment env;
  env.resources_dir = ocr_resources_dir(app.ocr.resource_dir, own_program_file());
  env.path_variable = app.env("PATH");
  env.tesseract_path = app.env("TESSERACT_PATH");
  env.tessdata_prefix = app.env("TESSDATA_PREFIX");
  env.tesseract_locations = app.ocr.tesseract_locations;
  env.system_tessdata_dirs = app.ocr.system_tessdata_dirs;
  env.tesseract_env = app.ocr.tesseract_env;
  env.scratch_root = std::move(scratch_root);
  env.time_limit = app.ocr.time_limit;
  env.memory_limit = app.ocr.memory_limit;
  env.deadline_length =
      std::max(app.ocr.import_limit - kRecordingReserve, std::chrono::milliseconds(0));
  env.deadline = start + env.deadline_length;
  return env;
}

// True for a copy the web view draws as it is, by its name: a PNG or a JPEG.
bool drawn_as_it_is(const fs::path& copy) {
  const std::string extension = ascii_lower(copy.extension().string());
  return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

// The picture the page shows for a stored document: a PNG or JPEG copy itself when the web view
// can hold it, else a smaller copy of it made beside it in the folder the copy went to; the first
// page of a PDF rendered beside it. Both read the copy held. A failed rendering, or a picture
// whose header cannot be read, leaves none, and the page shows the text. A TIFF has none: the
// web view cannot draw one.
std::string preview_file(const StoredDocument& stored, const OcrEnvironment& env) {
  const Document& document = stored.document;
  const fs::path copy(document.file_path);
  const int held = stored.copy.descriptor.get();
  const PreviewTarget target{stored.folder.client.get(), document_preview_name(document.id)};
  if (drawn_as_it_is(copy)) {
    auto size = read_held_picture_size(held);
    if (!size) return "";
    if (fits(*size, kShownBound)) return copy.filename().string();
    if (!render_picture_preview(held, target, env)) return "";
    return target.name;
  }
  if (document.document_type != "pdf") return "";
  if (!render_page_preview(held, target, env)) return "";
  return target.name;
}

// The picture that shows the stored `document`, as its import named it, found again in the
// client's folder under the documents root `root`: the picture made beside the copy, else a PNG or
// JPEG copy the web view can hold itself; "" when there is none.
std::string shown_picture(const Document& document, const fs::path& root) {
  if (!check_identifier(document.client_id)) return "";
  const std::string made = document_preview_name(document.id);
  if (regular_file_exists(root / document.client_id / made)) return made;
  const fs::path copy(document.file_path);
  if (!drawn_as_it_is(copy)) return "";
  auto size = read_picture_size(copy);
  return size && fits(*size, kShownBound) ? copy.filename().string() : "";
}

// The source behind the token, opened once: without blocking and only when it is a regular file
// (links followed: the broker may pick a link). Everything later reads this descriptor or the
// copy made from it, never the path again, so a file swapped in meanwhile is never read.
Result<OpenedFile> open_source(const fs::path& source) {
  Result<OpenedFile> opened = open_for_reading(source);
  if (opened) return opened;
  // A name that no longer names a file (gone, a folder, a FIFO) is the broker's to pick again.
  if (!regular_file_exists(source)) {
    return fail(opened.error().retold("файл не найден — выберите его заново"));
  }
  return opened;
}

}  // namespace

Result<Reply> import_and_ocr_command(AppContext& app, const CommandArgs& args) {
  const auto start = std::chrono::steady_clock::now();
  auto input = read_input<ImportAndOcrInput>(args);
  if (!input) return fail(input.error());
  if (auto ok = check_identifier(input->client_id); !ok) return fail(ok.error());
  // From here on the token is spent, whatever happens later.
  auto source = consume_token(input->source_token, TokenKind::import_file, *app.clock);
  if (!source) return fail(source.error());
  auto opened = open_source(*source);
  if (!opened) return fail(opened.error());

  const bool generated_id = !input->document_id || trim_unicode_space(*input->document_id).empty();
  std::string document_id =
      generated_id ? fmt::format("doc-doc-{}", app.clock->now_unix_millis()) : *input->document_id;
  if (auto ok = check_identifier(document_id); !ok) return fail(ok.error());

  auto documents_root = documents_folder(app);
  if (!documents_root) return fail(documents_root.error());
  auto scratch_root = scratch_folder(app);
  if (!scratch_root) return fail(scratch_root.error());
  auto connection = open_storage(app);
  if (!connection) return fail(connection.error());
  if (generated_id) {
    // Two imports within one millisecond would otherwise share an id, and the second would
    // silently take over the first one's row.
    auto unique = unique_document_id(*connection, document_id);
    if (!unique) return fail(unique.error());
    document_id = std::move(*unique);
  }
  auto stored = store_document(*connection, *documents_root, input->client_id, document_id,
                               source->filename().string(), *opened);
  if (!stored) {
    return fail(stored.error().within(
        fmt::format("store {} as document {}", private_name(*source), document_id)));
  }

  // Recognition reads the stored copy through the descriptor its check read it through: the
  // text kept with the document is the text of the file kept, wherever its path leads meanwhile.
  const OcrEnvironment env = ocr_environment(app, start, std::move(*scratch_root));
  const HeldDocument held{stored->copy.descriptor.get(), stored->document.file_path};
  const Result<OcrOutcome> outcome = ocr_file(held, env);
  // The picture is made while the row still says "pending": an import killed before its outcome
  // is recorded is taken back whole at the next start, picture included. It goes into the folder
  // the copy went to, beside it, or nowhere.
  std::string shown = preview_file(*stored, env);
  // A copy removed meanwhile, with its folder or alone, leaves no document to record: the broker
  // reads that, not what recognition made of the file it still held.
  if (auto kept = confirm_still_stored(*connection, *stored); !kept) {
    return fail(kept.error().within("keep document " + document_id));
  }
  // The import still succeeds and the page shows the broker's words; the programs' own stay here.
  if (!outcome) {
    write_log_line(fmt::format("vellumark: document {} is kept unrecognised: ", document_id),
                   outcome.error().trail, log_folders(app));
  }
  Recorded recorded = record_outcome(outcome);
  if (auto ok = update_document_ocr(*connection, document_id, recorded.status, recorded.text);
      !ok) {
    return fail(ok.error().within("record the recognition of document " + document_id));
  }
  auto document = select_document(*connection, document_id);
  if (!document) return fail(document.error());

  ImportResult result;
  result.document = std::move(*document);
  if (recorded.status == "done") result.extracted = parse_ocr_fields(recorded.text);
  result.ocr_engine = std::move(recorded.engine);
  result.ocr_message = std::move(recorded.message);
  result.preview_file = std::move(shown);
  return to_json(result);
}

Result<Reply> list_documents_command(AppContext& app, const CommandArgs& args) {
  auto client_id = args.text("clientId");
  if (!client_id) return fail(client_id.error());
  auto documents_root = documents_folder(app);
  if (!documents_root) return fail(documents_root.error());
  auto connection = open_storage(app);
  if (!connection) return fail(connection.error());
  auto documents = select_documents(*connection, *client_id);
  if (!documents) return fail(documents.error());
  Json list = Json::array();
  for (const Document& document : *documents) {
    Json entry = to_json(document);
    entry["extracted"] = to_json(document.ocr_status == "done" ? parse_ocr_fields(document.ocr_text)
                                                               : std::vector<ExtractedField>{});
    entry["preview_file"] = shown_picture(document, *documents_root);
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace vellumark
