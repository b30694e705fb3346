target_sources(core_tests PRIVATE
  bankpack/cache_scan_test.cpp
  bankpack/envelope_test.cpp
  bankpack/original_store_test.cpp
  bankpack/shelf_sync_test.cpp
)
