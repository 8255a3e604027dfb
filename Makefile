# Thin wrapper over CMake. `make` builds into build/; `make run` starts the
# demo node; `make test` builds with the sanitizers and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build
ASAN := build-asan
DEMO := $(BUILD)/demo

.PHONY: all build run test clean bench

all: build

build:
	cmake -S . -B $(BUILD) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBALLOTRY_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target ballotry chaincvt

run: build
	rm -rf $(DEMO) && mkdir -p $(DEMO)
	cp examples/* $(DEMO)/
	@cd $(DEMO) && ../ballotry; code=$$?; \
	  echo "ballotry ended with exit code $$code (10: the caller chose to return to the board)"

test:
	cmake -S . -B $(ASAN) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug -DBALLOTRY_SANITIZE=ON >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD) $(ASAN)
