# The two commands a newcomer needs: `make demo` and `make test`.
# Plain `make` builds the programs at build/vantorun, build/vantoset and
# build/vantoview, and the editor's help file at build/VANTOSET.HLP.
# `make install` puts them under PREFIX (below DESTDIR when it is given);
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
	cmake --build --preset default -j $(JOBS) --target programs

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
# $(DESTDIR)$(PREFIX). An existing build is not configured again, so that
# `make && sudo make install` leaves build/ to its owner.
install:
	@[ -f build/build.ninja ] || $(MAKE) build
	cmake --build build -j $(JOBS) --target programs manuals
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# A build of its own, for /usr and without the tests, packed by CPack.
package: deps
	cmake --preset package >/dev/null
	cmake --build --preset package -j $(JOBS) --target package

clean:
	rm -rf build build-debug build-sanitize build-fuzz build-package
