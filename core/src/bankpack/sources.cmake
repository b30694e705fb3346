target_sources(vellumark_core PRIVATE
  src/bankpack/cache_scan.cpp
  src/bankpack/envelope.cpp
  src/bankpack/original_form.cpp
  src/bankpack/original_store.cpp
  src/bankpack/pack_files.cpp
  src/bankpack/pack_header.cpp
  src/bankpack/shelf_sync.cpp
)
