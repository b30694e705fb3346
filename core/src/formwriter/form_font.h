#pragma once
// The one font of the application form: a TrueType font with Cyrillic letters, found through
// fontconfig among a fixed list of families, the first family that has one winning.

#include <fontconfig/fontconfig.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellumark {

// The families tried, in order.
inline constexpr std::array<std::string_view, 3> kFormFontFamilies = {
    "Liberation Serif", "DejaVu Serif", "DejaVu Sans"};

// The failure when no family has a usable face.
inline constexpr std::string_view kNoFormFontMessage =
    "не найден системный шрифт с кириллицей (Liberation Serif/DejaVu Serif/DejaVu Sans)";

struct FormFont {
  std::filesystem::path file;  // the font file
  int index = 0;               // the face's index inside the file
  std::string family;          // the family it was found under
};

// The regular upright face of normal width of the first family in kFormFontFamilies that
// fontconfig knows as a TrueType font covering the Russian alphabet. `config` is the fontconfig
// configuration to search (nullptr: the process's current one). Fails with kNoFormFontMessage.
Result<FormFont> find_form_font(FcConfig* config = nullptr);

// A font for a character the form font lacks (the ruble sign of Liberation Serif, say): the
// best serif match fontconfig has that covers `c`, or nullopt when no installed font does.
std::optional<FormFont> find_fallback_font(char32_t c, FcConfig* config = nullptr);

}  // namespace vellumark
