target_sources(vellumark_core PRIVATE
  src/json/command_args.cpp
  src/json/json_check.cpp
  src/json/json_messages.cpp
  src/json/nesting.cpp
  src/json/records_json.cpp
  src/json/text_object.cpp
  src/json/text_reader.cpp
)
