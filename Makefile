# Thin wrapper over CMake. `make` builds the programs and the door kit's
# libraries into build/; `make run` starts the demo node; `make install`
# installs into PREFIX (/usr/local), under DESTDIR when it is set, and `make
# uninstall` removes what it put there; `make test` builds with the
# sanitizers and runs every test, then every fuzz target for a short while;
# `make fuzz` runs each fuzz target for FUZZ_SECONDS (60) seconds; `make deb`
# builds the Debian packages.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build
ASAN := build-asan
DEMO := $(BUILD)/demo
PREFIX ?= /usr/local
DESTDIR ?=
FUZZ := build-fuzz
DEB := build-deb
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 20
# The sanitizer and fuzz builds of `make test` stop at any compiler warning.
WERROR ?= ON

.PHONY: all build run install uninstall test clean bench fuzz fuzz-build deb

all: build

build:
	cmake -S . -B $(BUILD) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBALLOTRY_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target ballotry chaincvt doorkit doorkit_shared

# The demo node's files are copied only where they are missing, so the polls
# in its BALLOTRY.DAT (and a screen of your own) are kept from run to run;
# the folders of examples/ (doors of the kit, ...) are not the demo's.
run: build
	@mkdir -p $(DEMO)
	@for f in examples/*; do \
	  if [ -f $$f ] && [ ! -e $(DEMO)/$${f##*/} ]; then cp $$f $(DEMO)/ || exit 1; fi; \
	done
	@cd $(DEMO) && ../ballotry; code=$$?; \
	  echo "ballotry ended with exit code $$code (10: the caller chose to return to the board)"

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# The files the install step puts under PREFIX, found by installing the same
# build into a scratch directory, are removed from DESTDIR/PREFIX, and then
# the directories of the door's and the kit's own that are left empty.
uninstall:
	@test -f $(BUILD)/cmake_install.cmake || { echo "no build in $(BUILD): nothing tells what make install put there"; exit 1; }
	@list=$$(mktemp -d) && trap 'rm -rf "$$list"' EXIT && \
	  DESTDIR="$$list" cmake --install $(BUILD) --prefix $(PREFIX) >/dev/null && \
	  (cd "$$list" && find . ! -type d | sed 's|^\.||') | while IFS= read -r f; do \
	    if [ -e "$(DESTDIR)$$f" ] || [ -L "$(DESTDIR)$$f" ]; then echo "rm $(DESTDIR)$$f"; rm -f "$(DESTDIR)$$f"; fi; \
	  done && \
	  (cd "$$list" && find . -depth -type d \( -path '*ballotry*' -o -path '*doorkit*' \) | sed 's|^\.||') | \
	  while IFS= read -r d; do rmdir "$(DESTDIR)$$d" 2>/dev/null || true; done

test:
	cmake -S . -B $(ASAN) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug -DBALLOTRY_SANITIZE=ON \
	  -DBALLOTRY_WERROR=$(WERROR) >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-build
	cd $(FUZZ) && ctest --output-on-failure -j $(JOBS)
	@fuzz/summary.sh $(FUZZ)

# The fuzz targets: clang with libFuzzer and both sanitizers, apart from the
# other builds (see fuzz/README.md).
fuzz-build:
	cmake -S . -B $(FUZZ) -G "Unix Makefiles" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DBALLOTRY_FUZZ=ON -DBALLOTRY_TESTS=OFF -DFUZZ_TEST_SECONDS=$(FUZZ_TEST_SECONDS) \
	  -DBALLOTRY_WERROR=$(WERROR) >/dev/null
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	cd $(FUZZ) && FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --output-on-failure -j $(JOBS); \
	  code=$$?; ../fuzz/summary.sh .; exit $$code

bench: build
	cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b || exit 1; done

# The Debian packages, in $(DEB)/debs: a build of its own for prefix /usr
# with Debian's hardening flags, split into packages by dist/deb/make-debs.sh,
# then checked with lintian where it is installed.
deb:
	cmake -S . -B $(DEB) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBALLOTRY_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_CXX_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) \
	    $$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" \
	  >/dev/null
	cmake --build $(DEB) -j $(JOBS)
	rm -rf $(DEB)/debs
	dist/deb/make-debs.sh $(DEB) $(DEB)/debs
	@if command -v lintian >/dev/null; then lintian --fail-on error,warning $(DEB)/debs/*.deb; \
	  else echo "lintian is not installed: the packages are not checked"; fi

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ) $(DEB)
