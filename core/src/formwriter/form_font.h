#pragma once
// The one font of the application form: a TrueType font with Cyrillic letters, found through
// fontconfig among a fixed list of families, the first family that has one winning.

#include <fontconfig/fontconfig.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "formwriter/owners.h"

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

// The fonts for the characters the form font lacks (the ruble sign of Liberation Serif, say):
// every outline font fontconfig knows, in the order of its matches for "serif". They are sorted
// once, when a form first needs one: sorted anew for each character, as fontconfig's own search
// for a character does, the system's fonts would be searched once per distinct character, some
// seconds for a card value of a few thousand characters of a script the form font lacks.
//
// THREAD SAFETY: one form at a time, as its FontSet.
class FallbackFonts {
 public:
  // Sorts the fonts of `config` (nullptr: the process's current configuration); none when
  // fontconfig cannot start.
  explicit FallbackFonts(FcConfig* config = nullptr);

  // The best match that covers `c`, as fontconfig's search for a serif font with `c` finds it,
  // or nullopt when no installed font does.
  std::optional<FormFont> covering(char32_t c) const;

 private:
  // A font that may draw characters, and what it covers (owned by `fonts_`).
  struct Candidate {
    FcPattern* font;
    FcCharSet* covered;
  };
  OwnedFontSet fonts_;
  std::vector<Candidate> candidates_;
};

}  // namespace vellumark
