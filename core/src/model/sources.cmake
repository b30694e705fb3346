target_sources(vellumark_core PRIVATE
  src/model/records.cpp
)
