#pragma once
// Rules and mappings for single file and folder names. Names are held to the rules of the
// strictest file systems the files may travel to (Windows), so a backup or a client folder made
// here can be copied anywhere: the nine forbidden characters, reserved device names, no trailing
// full stop or space.

#include <string>
#include <string_view>

#include "base/result.h"

namespace vellumark {

// True for the nine characters no name may hold: " * / : < > ? \ |
bool is_forbidden_name_char(char32_t c);

// Success for a usable file name, otherwise the first failure: length outside 1..200 bytes,
// a control or forbidden character, a trailing full stop or space, a reserved device name
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9 before the first full stop, any ASCII case).
Result<void> check_file_name(std::string_view name);

// Keeps ASCII letters, digits, "-" and "."; every other character becomes one "_".
std::string sanitize_download_name(std::string_view text);

// Each forbidden name character becomes "_", each character up to U+0020 a space; the rest stays.
// Trimming and length limits are the caller's.
std::string sanitize_folder_name(std::string_view text);

}  // namespace vellumark
