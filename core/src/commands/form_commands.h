#pragma once
// The command that writes a bank's application form as a PDF file.

#include "dispatch/command.h"

namespace vellumark {

// `generate_client_pdf` (`input`: GenerateClientPdfInput): writes the form as
// <data>/outputs/<client id>/blank-<bank id>.pdf, replacing an earlier one, and replies with its
// path. The client id, the bank id (ASCII letters, digits and "-") and the presence of a section
// are checked in that order before anything is written.
Result<Reply> generate_client_pdf_command(AppContext& app, const CommandArgs& args);

}  // namespace vellumark
