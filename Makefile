# Front door: `make run` builds and starts biorhythm, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
# The build's own make runs stay quiet about the folders they enter.
MAKEFLAGS += --no-print-directory
RUN_DIR ?= run

.PHONY: all deps build run test asan fuzz bench screenshots format format-check layers clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

# The program reads "first.ecr" from and writes "bio.tab" to its current directory.
run: build
	@mkdir -p $(RUN_DIR)
	@[ -f $(RUN_DIR)/first.ecr ] || [ ! -f build/dev/first.ecr ] || cp build/dev/first.ecr $(RUN_DIR)/
	cd $(RUN_DIR) && ../build/dev/biorhythm

test: deps
	cmake --preset ci >/dev/null
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci -j $(JOBS)

asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzzers.sh

bench: deps
	cmake --preset ci >/dev/null
	cmake --build --preset ci -j $(JOBS)
	scripts/run-benchmarks.sh build/ci

# The README's pictures: the program run on a scripted request.
screenshots: build
	build/dev/tools/screenshots/screenshots docs

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# Every include and every folder library's link points down the layers (matrix in the script).
layers:
	scripts/check-layers.py

clean:
	rm -rf build
