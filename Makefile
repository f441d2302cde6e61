# The two commands: `make run` and `make test`. Everything else is internal.
BUILD_DIR ?= build
DATA_DIR  ?= ./data
JOBS      ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test build deps deps-test configure bench format clean sanitize

run: deps build
	$(BUILD_DIR)/server/velkor-server --data $(DATA_DIR)

test: deps-test build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

deps:
	@tools/install-deps

deps-test:
	@tools/install-deps --test

# Configuring again is cheap and picks up what install-deps added since (test tools).
configure:
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Address and undefined-behaviour sanitizers, in a build folder of their own.
sanitize: deps-test
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKOR_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

bench: deps-test
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKOR_BENCH=ON -DVELKOR_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true
	@node bench/web_bundle.mjs web/dist || true

format:
	@git ls-files '*.cc' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) build-asan build-bench
