target_sources(vellumark_core PRIVATE
  src/documents/document_store.cpp
  src/documents/document_types.cpp
)
