#include "formwriter/form_font.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumark {
namespace {

// Fontconfig's own search for a serif font that has `c`: the best outline font of a query that
// names the character, as fallback fonts were once looked up for each character anew.
std::optional<std::string> searched_for(char32_t c) {
  OwnedPattern query(FcNameParse(reinterpret_cast<const FcChar8*>("serif")));
  OwnedCharSet wanted(FcCharSetCreate());
  FcCharSetAddChar(wanted.get(), c);
  FcPatternAddCharSet(query.get(), FC_CHARSET, wanted.get());
  FcConfigSubstitute(nullptr, query.get(), FcMatchPattern);
  FcDefaultSubstitute(query.get());
  FcResult result = FcResultNoMatch;
  OwnedFontSet fonts(FcFontSort(nullptr, query.get(), FcFalse, nullptr, &result));
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* format = nullptr;
    FcCharSet* covered = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        (std::string(reinterpret_cast<const char*>(format)) != "TrueType" &&
         std::string(reinterpret_cast<const char*>(format)) != "CFF") ||
        FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &covered) != FcResultMatch ||
        !FcCharSetHasChar(covered, c) ||
        FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) {
      continue;
    }
    return reinterpret_cast<const char*>(file);
  }
  return std::nullopt;
}

// The fonts sorted once give each character the font fontconfig's search for it gives: the
// ruble sign, arrows and ticks the form font lacks, letters of scripts it lacks, and characters
// no installed font has.
TEST(FallbackFonts, GiveEachCharacterTheFontFontconfigsSearchForItGives) {
  ASSERT_TRUE(FcInit());
  const FallbackFonts fonts;
  int found = 0;
  for (char32_t c : std::u32string(U"₽€→✓★☺中語한ءא\U0001F600\U0010FFFD")) {
    std::optional<FormFont> covering = fonts.covering(c);
    const std::optional<std::string> searched = searched_for(c);
    EXPECT_EQ(covering.has_value(), searched.has_value()) << static_cast<unsigned>(c);
    if (covering && searched) {
      EXPECT_EQ(covering->file.string(), *searched) << static_cast<unsigned>(c);
      ++found;
    }
  }
  // The ruble sign at least: DejaVu, which the form's fonts come with, has it.
  EXPECT_GT(found, 0);
  EXPECT_TRUE(fonts.covering(U'₽').has_value());
}

}  // namespace
}  // namespace vellumark
