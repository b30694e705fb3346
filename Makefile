# Two entry points for a fresh Debian 12 machine:
#   make run   installs what is missing, builds the user interface and the core, starts the program
#   make test  installs what is missing, builds with the test settings, runs every test through CTest
# and, for the checks that take longer than a test run:
#   make fuzz       runs every fuzz target (core/fuzz) for FUZZ_SECONDS, side by side
#   make kill-bench runs the kill test (core/tests/kill) for KILL_TRIALS trials
#   make asan       builds the program with AddressSanitizer and runs the window tests against it
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
FUZZ_DIR := build/fuzz
ASAN_DIR := build/asan
# Where AddressSanitizer writes a report for each process of ours that had a fault.
ASAN_REPORTS := $(abspath $(ASAN_DIR))/asan-reports
FUZZ_SECONDS ?= 300
KILL_TRIALS ?= 1000
# npm's notice of a newer npm is noise in every build log; the recipes' npm runs stay quiet.
export NPM_CONFIG_UPDATE_NOTIFIER := false
# npm and CMake's configure steps run with a Node.js that fits the interface's tools first on PATH:
# the machine's own when it is new enough, else the project's own in build/node, installed there
# once. CMake keeps the node it found for the interface build and the tests.
WITH_NODE := scripts/with-node
# The support relay's access key of the test build; the tests' own relay expects it.
TEST_RELAY_KEY := 7e3a91c0d54b28f6a0c1e9d3b7f24a58

.PHONY: run test deps test-deps release test-build fuzz fuzz-build kill-bench asan clean

run: deps release
	./$(RELEASE_DIR)/vellumark

# The window test files (label "window") run after the others, side by side, each in a display,
# on servers and in folders of its own: one file per two cores, at least one and at most four, so
# that a small machine's web processes are not starved and a large one is not crowded with them.
WINDOW_JOBS ?= $(shell n=$$(( $$(nproc) / 2 )); echo $$(( n < 1 ? 1 : n > 4 ? 4 : n )))
test: test-deps test-build
	cd $(TEST_DIR) && { ctest --output-on-failure -j$(JOBS) -LE window; status=$$?; \
	  ctest --output-on-failure -j$(WINDOW_JOBS) -L window || status=1; exit $$status; }

deps:
	scripts/install-deps.sh run

test-deps:
	scripts/install-deps.sh test

app/node_modules: app/package.json app/package-lock.json
	cd app && ../$(WITH_NODE) npm ci --no-audit --no-fund --no-update-notifier
	touch app/node_modules

# CMake builds the interface into each build folder with that folder's settings.
release: app/node_modules
	$(WITH_NODE) cmake -S core -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DVELLUMARK_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j$(JOBS)

# The test build runs a short smoke run of each fuzz target of the fuzzing build.
test-build: app/node_modules fuzz-build
	$(WITH_NODE) cmake -S core -B $(TEST_DIR) -DVELLUMARK_RELAY_KEY=$(TEST_RELAY_KEY) \
	  -DVELLUMARK_AUTOMATION=ON -DVELLUMARK_FUZZ_DIR=$(abspath $(FUZZ_DIR))
	cmake --build $(TEST_DIR) -j$(JOBS)

# The command library and the fuzz targets, built by clang with libFuzzer and the sanitizers. Each
# source is compiled alone, not in batches: a source that compiles only because another of its
# batch included a header for it fails here (it costs this build about half a minute more).
fuzz-build:
	cmake -S core -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DVELLUMARK_FUZZ=ON -DVELLUMARK_UNITY_BUILD=OFF
	cmake --build $(FUZZ_DIR) -j$(JOBS)

fuzz: test-deps fuzz-build
	core/fuzz/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

kill-bench: test-deps test-build
	./$(TEST_DIR)/tests/kill/kill_test --trials $(KILL_TRIALS)

# The program and the window tests' helpers built with GCC's AddressSanitizer (WebKit's processes
# are not instrumented, only ours), then every window test against it, one at a time. Leaks are
# not reported: GTK and WebKit keep what they allocate until the process ends. The run fails on a
# failing test and on any report a process of ours left, even one whose test passed.
# VELLUMARK_ROUND_TRIPS=N in the environment makes the round-trip test run N rounds.
asan: test-deps app/node_modules
	cmake -S core -B $(ASAN_DIR) -DVELLUMARK_SANITIZE=address \
	  -DVELLUMARK_RELAY_KEY=$(TEST_RELAY_KEY) -DVELLUMARK_AUTOMATION=ON -DVELLUMARK_BUILD_BENCH=OFF
	ASAN_OPTIONS=detect_leaks=0 cmake --build $(ASAN_DIR) -j$(JOBS) --target window_test_programs
	rm -rf $(ASAN_REPORTS) && mkdir -p $(ASAN_REPORTS)
	cd $(ASAN_DIR) && { ASAN_OPTIONS=detect_leaks=0:log_path=$(ASAN_REPORTS)/asan \
	  ctest --output-on-failure -L window; status=$$?; \
	  if [ -n "$$(ls -A $(ASAN_REPORTS))" ]; then cat $(ASAN_REPORTS)/*; status=1; fi; exit $$status; }

clean:
	rm -rf build
