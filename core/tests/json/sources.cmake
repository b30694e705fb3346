target_sources(core_tests PRIVATE
  json/indexed_ordered_map_test.cpp
  json/json_check_test.cpp
  json/records_json_test.cpp
  json/record_text_test.cpp
)
