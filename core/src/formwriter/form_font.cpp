#include "formwriter/form_font.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>

namespace vellumark {

namespace {

// The letters a form in Russian needs: А..я, Ё and ё.
OwnedCharSet russian_alphabet() {
  OwnedCharSet set(FcCharSetCreate());
  for (FcChar32 c = 0x0410; c <= 0x044F; ++c) FcCharSetAddChar(set.get(), c);
  FcCharSetAddChar(set.get(), 0x0401);
  FcCharSetAddChar(set.get(), 0x0451);
  return set;
}

int integer_of(FcPattern* font, const char* object, int fallback) {
  int value = fallback;
  FcPatternGetInteger(font, object, 0, &value);
  return value;
}

// A face fit for the form, or nullopt: TrueType, upright, normal width, the whole alphabet.
std::optional<FormFont> usable_face(FcPattern* font, const FcCharSet& alphabet,
                                    std::string_view family) {
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
      std::string_view(reinterpret_cast<const char*>(format)) != "TrueType") {
    return std::nullopt;
  }
  if (integer_of(font, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN) return std::nullopt;
  if (integer_of(font, FC_WIDTH, FC_WIDTH_NORMAL) != FC_WIDTH_NORMAL) return std::nullopt;
  FcCharSet* covered = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &covered) != FcResultMatch ||
      !FcCharSetIsSubset(&alphabet, covered)) {
    return std::nullopt;
  }
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  return FormFont{reinterpret_cast<const char*>(file), integer_of(font, FC_INDEX, 0),
                  std::string(family)};
}

// The faces of one family that fit, the one nearest to the regular weight first (then by file,
// so the choice does not depend on the order fontconfig lists them in).
std::optional<FormFont> best_face_of(FcConfig* config, std::string_view family,
                                     const FcCharSet& alphabet) {
  OwnedPattern query(FcPatternCreate());
  const std::string family_text(family);
  FcPatternAddString(query.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family_text.c_str()));
  OwnedObjectSet objects(FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, FC_SLANT, FC_WIDTH,
                                          FC_WEIGHT, FC_CHARSET, static_cast<char*>(nullptr)));
  OwnedFontSet fonts(FcFontList(config, query.get(), objects.get()));
  if (!fonts) return std::nullopt;
  std::optional<FormFont> best;
  std::tuple<int, std::string> best_key;
  for (int i = 0; i < fonts->nfont; ++i) {
    std::optional<FormFont> face = usable_face(fonts->fonts[i], alphabet, family);
    if (!face) continue;
    const int weight = integer_of(fonts->fonts[i], FC_WEIGHT, FC_WEIGHT_REGULAR);
    std::tuple<int, std::string> key{std::abs(weight - FC_WEIGHT_REGULAR), face->file.string()};
    if (!best || key < best_key) {
      best = std::move(face);
      best_key = std::move(key);
    }
  }
  return best;
}

bool is_outline_font(FcPattern* font) {
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  const std::string_view text(reinterpret_cast<const char*>(format));
  return text == "TrueType" || text == "CFF";
}

}  // namespace

Result<FormFont> find_form_font(FcConfig* config) {
  if (config == nullptr && !FcInit()) return fail(std::string(kNoFormFontMessage));
  const auto alphabet = russian_alphabet();
  for (std::string_view family : kFormFontFamilies) {
    if (auto face = best_face_of(config, family, *alphabet)) return *face;
  }
  return fail(std::string(kNoFormFontMessage));
}

FallbackFonts::FallbackFonts(FcConfig* config) {
  if (config == nullptr && !FcInit()) return;
  OwnedPattern query(FcNameParse(reinterpret_cast<const FcChar8*>("serif")));
  FcConfigSubstitute(config, query.get(), FcMatchPattern);
  FcDefaultSubstitute(query.get());
  FcResult result = FcResultNoMatch;
  fonts_.reset(FcFontSort(config, query.get(), FcFalse, nullptr, &result));
  if (!fonts_) return;
  for (int i = 0; i < fonts_->nfont; ++i) {
    FcPattern* font = fonts_->fonts[i];
    FcCharSet* covered = nullptr;
    FcChar8* file = nullptr;
    if (!is_outline_font(font) ||
        FcPatternGetCharSet(font, FC_CHARSET, 0, &covered) != FcResultMatch ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
      continue;
    }
    candidates_.push_back({font, covered});
  }
}

std::optional<FormFont> FallbackFonts::covering(char32_t c) const {
  // Fontconfig ranks how much of a query's characters a font covers above the family it
  // matches: of the fonts that cover `c`, the first in the order for "serif" is the one its
  // search for a serif font with `c` gives.
  for (const Candidate& candidate : candidates_) {
    if (!FcCharSetHasChar(candidate.covered, c)) continue;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    FcPatternGetString(candidate.font, FC_FILE, 0, &file);
    FcPatternGetString(candidate.font, FC_FAMILY, 0, &family);
    return FormFont{reinterpret_cast<const char*>(file), integer_of(candidate.font, FC_INDEX, 0),
                    family ? reinterpret_cast<const char*>(family) : ""};
  }
  return std::nullopt;
}

}  // namespace vellumark
