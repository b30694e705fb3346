target_sources(core_tests PRIVATE
  formwriter/application_pdf_test.cpp
  formwriter/form_font_test.cpp
  formwriter/form_layout_test.cpp
  formwriter/wrap_text_test.cpp
)
