# The PDF form writer: cairo's PDF surface with a TrueType font found through fontconfig.
pkg_check_modules(FORMWRITER REQUIRED IMPORTED_TARGET cairo cairo-pdf cairo-ft fontconfig freetype2)
target_link_libraries(vellumark_core PUBLIC PkgConfig::FORMWRITER)

target_sources(vellumark_core PRIVATE
  src/formwriter/application_pdf.cpp
  src/formwriter/font_set.cpp
  src/formwriter/form_font.cpp
  src/formwriter/form_layout.cpp
  src/formwriter/wrap_text.cpp
)
