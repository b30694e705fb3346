target_sources(core_tests PRIVATE
  documents/document_store_test.cpp
)
