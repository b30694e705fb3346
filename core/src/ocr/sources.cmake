target_sources(vellumark_core PRIVATE
  src/ocr/birth_place.cpp
  src/ocr/labelled_values.cpp
  src/ocr/machine_zone.cpp
  src/ocr/ocr_fields.cpp
  src/ocr/ocr_file.cpp
  src/ocr/ocr_runners.cpp
  src/ocr/ocr_tools.cpp
  src/ocr/page_preview.cpp
  src/ocr/passport_fields.cpp
  src/ocr/passport_marks.cpp
  src/ocr/picture_codecs.cpp
  src/ocr/picture_rows.cpp
  src/ocr/picture_scaling.cpp
  src/ocr/picture_size.cpp
  src/ocr/text_patterns.cpp
)
