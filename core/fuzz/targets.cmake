# The fuzz targets: <name>_fuzzer.cpp, seeds in seeds/<name>/, an optional <name>.dict. Read by
# the fuzzing build (core/fuzz/CMakeLists.txt) and by the test build's smoke runs.
set(VELLUMARK_FUZZ_TARGETS bridge_message downloaded_text command_records recognised_text)
