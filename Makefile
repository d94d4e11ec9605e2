# The two commands a newcomer needs: `make demo` and `make test`.
# Plain `make` builds the programs at build/vantorun, build/vantoset and
# build/vantoview, the editor's help file at build/VANTOSET.HLP and the
# compressed manual pages. `make install` puts them under PREFIX (below
# DESTDIR when it is given) and builds nothing;
# `make package` builds the Debian package in build-package/packages/.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)
PREFIX ?= /usr/local

.PHONY: all deps configure build test demo sanitize fuzz bench install package clean

all: build

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake --preset default >/dev/null

build: configure
	cmake --build --preset default -j $(JOBS) --target programs manuals

test: configure
	cmake --build --preset default -j $(JOBS)
	ctest --test-dir build $(CTEST_FLAGS)

demo: build
	sh demo/run-demo.sh build

sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --test-dir build-sanitize $(CTEST_FLAGS)

# Builds the libFuzzer targets and runs each for FUZZ_SECONDS.
FUZZ_SECONDS ?= 20
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	sh tests/fuzz/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

bench: build
	cmake --build --preset default -j $(JOBS)
	sh bench/compare-with-grep.sh build
	sh bench/compare-with-iconv.sh build

# The programs, their help, the manual pages and the examples, under
# $(DESTDIR)$(PREFIX), from what `make` built. It neither configures nor
# builds, so that `make && sudo make install` leaves build/ to its owner,
# and runs the install script of packaging/, which holds every install
# rule: `cmake --install build` would also write build/install_manifest.txt.
INSTALL_INPUTS = build/packaging/install-inputs
install:
	@[ -f $(INSTALL_INPUTS) ] || { echo "make install: nothing is built; run 'make' first" >&2; exit 1; }
	@missing=$$(while read -r file; do [ -e "$$file" ] || echo " $$file"; done <$(INSTALL_INPUTS)); \
	[ -z "$$missing" ] || { echo "make install: not built:$$missing; run 'make' first" >&2; exit 1; }
	DESTDIR="$(DESTDIR)" cmake -DCMAKE_INSTALL_PREFIX="$(PREFIX)" -P build/packaging/cmake_install.cmake

# A build of its own, for /usr and without the tests, packed by CPack.
package: deps
	cmake --preset package >/dev/null
	cmake --build --preset package -j $(JOBS) --target package

clean:
	rm -rf build build-debug build-sanitize build-fuzz build-package
