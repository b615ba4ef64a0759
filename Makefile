# Front door: `make run` builds and starts biorhythm, `make test` builds and runs every test,
# `make check` runs the unit suites alone.
# Each target first installs (or names) only the Debian packages its own purpose needs.
JOBS ?= $(shell nproc)
# The build's own make runs stay quiet about the folders they enter.
MAKEFLAGS += --no-print-directory
RUN_DIR ?= run
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
DEPS = @scripts/install-deps.sh

.PHONY: all deps build release run debug-run install test check asan fuzz bench bench-web screenshots \
	format format-check shellcheck layers clean web web-serve fresh-check po

all: build

deps:
	$(DEPS) build

# The program alone (no test suites, no benchmarks), a debug build for developers.
build: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

# The same, optimised: what `make run` and `make install` use.
release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

# The program reads "first.ecr" from and writes "bio.tab" to its current directory.
define run_in
	@mkdir -p $(RUN_DIR)
	@[ -f $(RUN_DIR)/first.ecr ] || [ ! -f build/$(1)/first.ecr ] || cp build/$(1)/first.ecr $(RUN_DIR)/
	cd $(RUN_DIR) && ../build/$(1)/biorhythm
endef

run: release
	$(call run_in,release)

# The debug build, for stepping through in a debugger or reading its assertions.
debug-run: build
	$(call run_in,dev)

# An optimised build installed under PREFIX: bin/biorhythm and share/biorhythm/first.ecr.
install: release
	cmake --install build/release --prefix $(PREFIX)

# The Debian packages build/deb/biorhythm_<version>_<arch>.deb (the terminal program) and
# biorhythm-window_<version>_<arch>.deb: the release build with Debian's flags, installed to /usr
# and packed by CPack, one package a component (scripts/build-deb.sh).
.PHONY: deb deb-check
deb:
	$(DEPS) build package
	scripts/build-deb.sh $(JOBS)

# Both packages checked: lintian, their files, copyright, manual page, desktop entry and AppStream
# metadata; as root also installed with apt-get in a fresh root, run and purged
# (scripts/check-deb.sh, which finds the window package beside the first).
deb-check: deb
	scripts/check-deb.sh build/deb/biorhythm_*.deb

# The browser build: its generators are built natively (release preset, those targets alone),
# then emscripten builds the page and runs them.
define build_web
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target text_font_gen graph_font_gen title_picture icon
	cmake --preset web >/dev/null
	cmake --build --preset web -j $(JOBS)
endef

# Every suite, the browser build's end to end in headless Chromium among them.
test:
	$(DEPS) build test web
	@scripts/install-node-modules.sh
	cmake --preset ci >/dev/null
	cmake --build --preset ci -j $(JOBS)
	$(build_web)
	ctest --preset ci -j $(JOBS)

# The fast loop: the ci build's unit suites alone (the CTest label unit), in seconds.
check:
	$(DEPS) build unit
	cmake --preset ci >/dev/null
	cmake --build --preset ci -j $(JOBS)
	ctest --preset unit -j $(JOBS)

# build/web: index.html, biorhythm.js and .wasm (opening picture packed in); static files only.
web:
	$(DEPS) build web
	$(build_web)

WEB_PORT ?= 8080
web-serve: web
	node scripts/serve-web.mjs build/web $(WEB_PORT)

asan:
	$(DEPS) build test
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The fuzz build compiles every suite with clang too (the asan build runs them); it runs each
# fuzz target over its seeds, then fuzzes.
fuzz:
	$(DEPS) build test fuzz
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-fuzzers.sh

bench:
	$(DEPS) build test bench
	cmake --preset ci >/dev/null
	cmake --build --preset ci -j $(JOBS)
	scripts/run-benchmarks.sh build/ci

# The page's load time to the form, key-to-canvas latency and idle-tab CPU in headless Chromium.
bench-web:
	$(DEPS) build test web
	@scripts/install-node-modules.sh
	$(build_web)
	node scripts/bench-web.mjs build/web

# The README's pictures: the program run on a scripted request.
screenshots: build
	$(DEPS) build screenshots
	build/dev/tools/screenshots/screenshots docs
	scripts/window-screenshots.sh build/dev/biorhythm docs

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	$(DEPS) check
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# Every shell script (sourced ones followed, per .shellcheckrc).
shellcheck:
	$(DEPS) check
	git ls-files '*.sh' .ci/run | xargs shellcheck

# Every include and every folder library's link points down the layers (matrix in the script).
layers:
	$(DEPS) check
	scripts/check-layers.py

# The README's two commands on a new Debian 12 root that has only make and git (debootstrap), with
# no LANG, as root and as a user (as root: scripts/fresh-machine-check.sh).
fresh-check:
	scripts/fresh-machine-check.sh

# Our messages extracted into po/biorhythm.pot and merged into every language's .po, for the
# translators; the build makes the catalogues from the .po files.
po:
	$(DEPS) build
	scripts/update-po.sh

clean:
	rm -rf build
