#pragma once
// Owners of the C handles of cairo and fontconfig, each freed by its library's own function.

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <memory>

namespace vellumark {

// A deleter that calls `Free` on the handle.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* handle) const {
    Free(handle);
  }
};

using OwnedPattern = std::unique_ptr<FcPattern, FreeWith<FcPatternDestroy>>;
using OwnedFontSet = std::unique_ptr<FcFontSet, FreeWith<FcFontSetDestroy>>;
using OwnedObjectSet = std::unique_ptr<FcObjectSet, FreeWith<FcObjectSetDestroy>>;
using OwnedCharSet = std::unique_ptr<FcCharSet, FreeWith<FcCharSetDestroy>>;
using OwnedFontFace = std::unique_ptr<cairo_font_face_t, FreeWith<cairo_font_face_destroy>>;
using OwnedScaledFont = std::unique_ptr<cairo_scaled_font_t, FreeWith<cairo_scaled_font_destroy>>;
using OwnedFontOptions =
    std::unique_ptr<cairo_font_options_t, FreeWith<cairo_font_options_destroy>>;
using OwnedSurface = std::unique_ptr<cairo_surface_t, FreeWith<cairo_surface_destroy>>;
using OwnedCairo = std::unique_ptr<cairo_t, FreeWith<cairo_destroy>>;

// Font options for unhinted outlines and metrics: advances scale exactly with the size, as the
// text prints, so what the layout measures is what the page shows.
inline OwnedFontOptions unhinted_font_options() {
  OwnedFontOptions options(cairo_font_options_create());
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  return options;
}

}  // namespace vellumark
