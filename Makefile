# The two commands a newcomer needs: `make demo` and `make test`.
# Plain `make` builds the programs at build/vantorun, build/vantoset and
# build/vantoview, and the editor's help file at build/VANTOSET.HLP.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: all deps configure build test demo sanitize fuzz bench clean

all: build

deps:
	@sh tools/install-deps.sh

configure: deps
	@cmake --preset default >/dev/null

build: configure
	cmake --build --preset default -j $(JOBS) --target vantorun vantoview vantoset_help $(if $(wildcard editor/main.cpp),vantoset,)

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

clean:
	rm -rf build build-debug build-sanitize build-fuzz
