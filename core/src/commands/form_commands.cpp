/*
 * Writes one bank's application form as a PDF. The request is checked first; then the client's
 * folder under the forms folder is made, and form_of turns the input into the BlankForm the writer
 * takes. The result is rendered to blank-<bank id>.pdf and its path is returned. Nothing is
 * written unless every check passes.
 */
#include "commands/form_commands.h"

#include <algorithm>

#include "app/app_storage.h"
#include "base/log_names.h"
#include "base/utf8.h"
#include "files/file_ops.h"
#include "formwriter/application_pdf.h"
#include "json/records_json.h"
#include "paths/identifier.h"

namespace vellumark {

namespace {

// This title is on every form; only the bank name and the note come from the request.
constexpr std::string_view kFormTitle = "Анкета заёмщика";

// Bank ids become part of a file name: ASCII letters, digits and "-" only.
bool is_bank_id(std::string_view id) {
  // An empty id is refused, so the file name can never be "blank-.pdf". An id such as "bank-2"
  // passes, while "a/b" or a non-ASCII letter fails.
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// The form the writer receives: the request's texts, its sections and rows in order.
BlankForm form_of(GenerateClientPdfInput& input) {
  // The input's texts are moved out here, so it must not be read for them afterwards. The path is
  // built before this call, and client_id and bank_id are never moved.
  BlankForm form{
      std::move(input.bank_name), std::string(kFormTitle), std::move(input.form_note), {}};
  form.sections.reserve(input.sections.size());
  for (BlankSectionInput& section : input.sections) {
    BlankSection& added = form.sections.emplace_back();
    added.title = std::move(section.title);
    added.rows.reserve(section.rows.size());
    for (BlankRowInput& row : section.rows) {
      added.rows.push_back({std::move(row.label), std::move(row.value)});
    }
  }
  return form;
}

}  // namespace

Result<Reply> generate_client_pdf_command(AppContext& app, const CommandArgs& args) {
  Result<GenerateClientPdfInput> input = read_input<GenerateClientPdfInput>(args);
  if (!input) return fail(input.error());
  if (Result<void> id = check_identifier(input->client_id); !id) return fail(id.error());
  if (!is_bank_id(input->bank_id)) return fail("bank_id обязателен (ascii-идентификатор банка)");
  if (input->sections.empty()) return fail("бланк без разделов не печатается");
  Result<std::filesystem::path> forms = forms_folder(app);
  if (!forms) return fail(forms.error());
  // client_id has already passed check_identifier, and it is joined as the folder's name below the
  // forms folder.
  const std::filesystem::path folder = *forms / input->client_id;
  if (Result<void> made = create_private_folders(folder); !made) return fail(made.error());
  const std::filesystem::path path = folder / ("blank-" + input->bank_id + ".pdf");
  if (Result<void> written = render_application_pdf(form_of(*input), path); !written) {
    return fail(written.error().within("write the form " + private_name(path)));
  }
  // The path's native bytes go through repair_utf8 before they become the JSON text of the reply.
  return Json(repair_utf8(path.native()));
}

}  // namespace vellumark
