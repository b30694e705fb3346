# Two entry points for a fresh Debian 12 machine:
#   make run   installs what is missing, builds the user interface and the core, starts the program
#   make test  installs what is missing, builds with the test settings, runs every test through CTest
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
# npm's notice of a newer npm is noise in every build log; the recipes' npm runs stay quiet.
export NPM_CONFIG_UPDATE_NOTIFIER := false
# The tests talk to servers on this machine only.
TEST_SERVER := https://127.0.0.1:8443
# The support relay's access key of the test build; the tests' own relay expects it.
TEST_RELAY_KEY := 7e3a91c0d54b28f6a0c1e9d3b7f24a58

.PHONY: run test deps test-deps release test-build clean

run: deps release
	./$(RELEASE_DIR)/vellumark

test: test-deps test-build
	cd $(TEST_DIR) && ctest --output-on-failure -j$(JOBS)

deps:
	scripts/install-deps.sh run

test-deps:
	scripts/install-deps.sh test

app/node_modules: app/package.json app/package-lock.json
	cd app && npm ci --no-audit --no-fund --no-update-notifier
	touch app/node_modules

# CMake builds the interface into each build folder with that folder's settings.
release: app/node_modules
	cmake -S core -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DVELLUMARK_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j$(JOBS)

test-build: app/node_modules
	cmake -S core -B $(TEST_DIR) -DVELLUMARK_SERVER=$(TEST_SERVER) -DVELLUMARK_RELAY_KEY=$(TEST_RELAY_KEY) \
	  -DVELLUMARK_AUTOMATION=ON
	cmake --build $(TEST_DIR) -j$(JOBS)

clean:
	rm -rf build
