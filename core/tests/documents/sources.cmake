target_sources(core_tests PRIVATE
  documents/document_store_test.cpp
  documents/document_types_test.cpp
)
