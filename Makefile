# Two commands set everything up: `make test` and `make demo`.
DEBUG_DIR   := build/debug
RELEASE_DIR := build/release
FUZZ_DIR    := build/fuzz
FUZZ_SECONDS ?= 60
JOBS        ?= $(shell nproc)
FAKE_PORT   ?= 8900

.PHONY: deps program-deps test build program demo fake bench fuzz clean format format-check check-includes

# Everything: the program, the fake platform and the test tools.
deps:
	@bash scripts/install-deps.sh

# Only what building and running the program and the fake platform needs.
program-deps:
	@bash scripts/install-deps.sh --program

$(DEBUG_DIR)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(DEBUG_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELQUARIN_SANITIZE=ON -DVELQUARIN_WERROR=ON

test: deps format-check check-includes $(DEBUG_DIR)/build.ninja
	cmake --build $(DEBUG_DIR) -j $(JOBS)
	ctest --test-dir $(DEBUG_DIR) --output-on-failure -j $(JOBS)

build: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELQUARIN_TESTS=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The program and the fake platform alone, in the release build, without the tests.
program: program-deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELQUARIN_TESTS=OFF -DVELQUARIN_FAKE_PLATFORM=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target velquarin fake_platform

demo: program
	bash scripts/demo.sh $(RELEASE_DIR)

# The fake platform on 127.0.0.1:FAKE_PORT until Ctrl-C, with a profile and a
# token for it in build/try (see "Try it" in README.md).
fake: program
	bash scripts/fake.sh $(RELEASE_DIR) $(FAKE_PORT)

bench: program
	bash scripts/bench.sh $(RELEASE_DIR)

# Each fuzz entry point, coverage-guided for FUZZ_SECONDS (see scripts/fuzz.sh).
fuzz:
	@bash scripts/install-deps.sh libclang-rt-14-dev binutils
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQUARIN_SANITIZE=ON -DVELQUARIN_FUZZ=ON
	bash scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf build

SOURCES = $(shell git ls-files -co --exclude-standard 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp')

format:
	clang-format -i $(SOURCES)

format-check: deps
	@clang-format --dry-run --Werror $(SOURCES) || { echo "format check failed: run 'make format' to fix the layout" >&2; exit 1; }

# Includes follow the folder order of ARCHITECTURE.md.
check-includes:
	@bash scripts/check-includes.sh
