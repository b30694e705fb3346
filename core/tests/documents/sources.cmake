target_sources(core_tests PRIVATE
  documents/client_folders_test.cpp
  documents/document_store_test.cpp
  documents/document_types_test.cpp
)
