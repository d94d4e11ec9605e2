# The two commands a newcomer needs: `make demo` and `make test`.
# Plain `make` builds the programs at build/vantorun, build/vantoset and
# build/vantoview, the editor's help file at build/VANTOSET.HLP and the
# compressed manual pages. `make install` puts them under PREFIX (below
# DESTDIR when it is given), stripped, and builds nothing; `make uninstall`
# removes them again. `make package` builds the Debian package in
# build-package/packages/.
#
# `make`, `make demo` and `make package` install what building the programs
# needs (scripts/install-deps.sh --build); `make test`, `make sanitize`,
# `make fuzz` and `make bench` also what the tests, the fuzzers and the
# benchmarks need (--test). Without the latter, `make` configures build/
# with the programs only (the `programs` preset: no GoogleTest, no Google
# Benchmark); with it, with the tests and the benchmarks (`default`).

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)
PREFIX ?= /usr/local

.PHONY: all deps test-deps configure test-configure build test demo sanitize fuzz bench install \
	uninstall package clean

all: build

deps:
	@sh scripts/install-deps.sh --build

test-deps:
	@sh scripts/install-deps.sh --test

configure: deps
	@if sh scripts/install-deps.sh --test --check; then preset=default; else preset=programs; fi; \
	cmake --preset $$preset >/dev/null

test-configure: test-deps
	@cmake --preset default >/dev/null

build: configure
	cmake --build --preset default -j $(JOBS) --target programs manuals

test: test-configure
	cmake --build --preset default -j $(JOBS)
	ctest --test-dir build $(CTEST_FLAGS)

demo: build
	sh demo/run-demo.sh build

sanitize: test-deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --test-dir build-sanitize $(CTEST_FLAGS)

# Builds the libFuzzer targets and runs each for FUZZ_SECONDS.
FUZZ_SECONDS ?= 20
fuzz: test-deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	sh tests/fuzz/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

bench: test-configure
	cmake --build --preset default -j $(JOBS)
	sh bench/compare-with-grep.sh build
	sh bench/compare-with-iconv.sh build
	sh bench/compare-with-ansilove.sh build

# The programs (stripped), their help, the manual pages and the examples,
# under $(DESTDIR)$(PREFIX), from what `make` built. It neither configures
# nor builds, so that `make && sudo make install` leaves build/ to its owner,
# and runs the install script of packaging/, which holds every install
# rule: `cmake --install build` would also write build/install_manifest.txt.
# The list of what it installed goes to $(MANIFEST), below the prefix, for
# `make uninstall`, which removes those files and then the project's own
# directories left empty.
INSTALL_INPUTS = build/packaging/install-inputs
MANIFEST = share/vantorel/install-manifest
install:
	@[ -f $(INSTALL_INPUTS) ] || { echo "make install: nothing is built; run 'make' first" >&2; exit 1; }
	@missing=$$(while read -r file; do [ -e "$$file" ] || echo " $$file"; done <$(INSTALL_INPUTS)); \
	[ -z "$$missing" ] || { echo "make install: not built:$$missing; run 'make' first" >&2; exit 1; }
	DESTDIR="$(DESTDIR)" cmake -DCMAKE_INSTALL_PREFIX="$(PREFIX)" -DCMAKE_INSTALL_DO_STRIP=1 \
	  -P build/packaging/install.cmake

uninstall:
	@root="$(DESTDIR)$(PREFIX)"; manifest="$$root/$(MANIFEST)"; \
	[ -f "$$manifest" ] || { echo "make uninstall: no $$manifest: make install put nothing there" >&2; exit 1; }; \
	while IFS= read -r path; do \
	  case "$$path" in \
	    */) rmdir "$$root/$$path" 2>/dev/null || true ;; \
	    ?*) [ "$$path" = "$(MANIFEST)" ] || rm -f "$$root/$$path" ;; \
	  esac; \
	done <"$$manifest"; \
	echo "removed the files listed in $$manifest"; rm -f "$$manifest"; \
	rmdir "$$root/$$(dirname $(MANIFEST))" 2>/dev/null || true

# A build of its own, for /usr and without the tests, packed by CPack.
package: deps
	cmake --preset package >/dev/null
	cmake --build --preset package -j $(JOBS) --target package

clean:
	rm -rf build build-debug build-sanitize build-fuzz build-package
