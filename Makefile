# Quick start: `make play` builds and starts the game, `make test` builds and runs every test.
# Both install the Debian packages that are missing first.
JOBS ?= $(shell nproc)
BUILD_DIR := build

.PHONY: all deps configure build play test bench fuzz sanitize soak balance install package desktop-check clean

all: build

deps:
	@./scripts/install-deps

configure: deps
	@cmake --preset release >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j$(JOBS)

play: build
	./$(BUILD_DIR)/bin/plumdrop

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS) --timeout 300

# Every benchmark, then one table of the figures beside their baselines (bench/table).
# `make install PREFIX=/usr DESTDIR=/tmp/stage`: the binary, its assets, the .desktop file, the icons and
# the AppStream metainfo. The installed game finds its assets beside itself, so any prefix works.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# A .deb in build/package/, its dependencies read off the binary by dpkg-shlibdeps.
package: build
	cd $(BUILD_DIR) && cpack -G DEB
	@ls -1 $(BUILD_DIR)/package/*.deb

# The window on a real X server (Xvfb, openbox, xdotool): fitting, full screen, pause, SIGTERM.
desktop-check: build
	@./scripts/install-deps --desktop
	./scripts/desktop-check $(BUILD_DIR)/bin/plumdrop

bench: build
	@mkdir -p $(BUILD_DIR)/bench
	@for b in $(BUILD_DIR)/bin/bench_*; do echo "== $$b"; $$b --benchmark_counters_tabular=true \
		--benchmark_out=$(BUILD_DIR)/bench/$$(basename $$b).json --benchmark_out_format=json || exit 1; done
	@./$(BUILD_DIR)/bin/bench-table --json $(BUILD_DIR)/bench

# Every libFuzzer target in fuzz/ (clang, address and undefined-behaviour sanitizers) for FUZZ_SECONDS
# each, FUZZ_PARALLEL at a time; new finds go to build-fuzz/corpus. Adding a target: see fuzz/CMakeLists.txt.
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1
fuzz:
	@./scripts/install-deps --fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build build-fuzz --target fuzzers -j$(JOBS)
	@./fuzz/run-all build-fuzz $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

# Every test and a 200-launch bot game built with the address and undefined-behaviour sanitizers
# (build-sanitize/); any report fails. Known leaks of Mesa's driver: tools/sanitize/lsan.supp.
sanitize: deps
	@cmake --preset sanitize >/dev/null
	@cmake --build build-sanitize -j$(JOBS)
	@./tools/sanitize/run build-sanitize $(JOBS)

# SOAK_TRIALS kills of a bot game at random moments (headless and windowed), each followed by a
# restart that checks the store, the best score and the saved board (tools/soak).
SOAK_TRIALS ?= 100
soak: build
	./$(BUILD_DIR)/bin/plumdrop-soak --game $(BUILD_DIR)/bin/plumdrop --trials $(SOAK_TRIALS)

# The balancing report (tools/balance): BALANCE_GAMES seeded bot games at BALANCE_SKILL, BALANCE_LAUNCHES
# launches each, BALANCE_JOBS at a time, into build/balance: balance.csv, summary.txt and balance.png.
BALANCE_GAMES ?= 1000
BALANCE_SKILL ?= 0.5
BALANCE_LAUNCHES ?= 500
BALANCE_JOBS ?= $(JOBS)
balance: configure
	@./scripts/install-deps --balance
	@cmake --build $(BUILD_DIR) -j$(JOBS) --target plumdrop plumdrop-balance
	./$(BUILD_DIR)/bin/plumdrop-balance --games $(BALANCE_GAMES) --skill $(BALANCE_SKILL) \
		--launches $(BALANCE_LAUNCHES) --jobs $(BALANCE_JOBS) --out $(BUILD_DIR)/balance

clean:
	rm -rf $(BUILD_DIR) build-debug build-sanitize build-fuzz
