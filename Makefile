# varlo: the two commands a user needs are `make run` and `make test`; both install what
# is missing first.

BUILD_DIR ?= build
BENCH_DIR ?= build-bench
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
LINT_DIR ?= build-lint
BUILD_DIRS := $(BUILD_DIR) $(BENCH_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(LINT_DIR)
FUZZ_SECONDS ?= 600
FUZZ_SEED ?= 0
SOAK_SECONDS ?= 600
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

# Debian 12 packages the build, the program and the tests need.
PACKAGES := build-essential cmake pkg-config \
	qt6-base-dev qt6-qpa-plugins libx11-dev \
	libfluidsynth-dev libasound2-dev libglib2.0-dev timgm6mb-soundfont \
	libgtest-dev libbenchmark-dev \
	xvfb xdotool python3 python3-xlib openbox fluxbox i3-wm wmctrl \
	qt6-wayland sway grim weston stress-ng \
	pulseaudio pulseaudio-utils \
	clang libclang-rt-14-dev \
	clang-format clang-tidy flake8 \
	dpkg-dev lintian desktop-file-utils appstream

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# The Python scripts (tests, soak, benchmarks, tools) import their shared fixtures from here.
PYTHON := PYTHONPATH=$(CURDIR)/tests/support /usr/bin/python3 -W ignore::ResourceWarning

.PHONY: all deps configure build run test test-sanitize fuzz soak bench package screenshot lint clean

all: build

# Installs only the packages that are not installed yet.
deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The program looks for tune.mid in the working directory, then beside itself.
run: build
	$(BUILD_DIR)/varlo

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

# The whole suite, window tests included, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a tree of its own; any report fails the test it comes from.
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
	-D_GLIBCXX_ASSERTIONS
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
	cmake --build $(SANITIZE_DIR) -j$(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j$(JOBS)

# libFuzzer targets, in a tree of their own where clang instruments every source (see
# cmake/Fuzzing.cmake), each run for FUZZ_SECONDS in turn at low priority; see fuzz/run.sh.
FUZZ_TARGETS := fuzz_bitblt fuzz_mci_command fuzz_midi_file
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DVARLO_BUILD_FUZZ=ON -DVARLO_BUILD_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j$(JOBS) --target $(FUZZ_TARGETS)
	fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_SEED)

# The real window under a seeded storm of keys and clicks for SOAK_SECONDS, with the tune
# playing; prints the memory curve (tests/soak/soak.py).
soak: build
	VARLO_BIN=$(abspath $(BUILD_DIR))/varlo VARLO_BUILD_DIR=$(abspath $(BUILD_DIR)) VARLO_ASSETS=$(CURDIR)/assets \
	  SOAK_SECONDS=$(SOAK_SECONDS) $(PYTHON) tests/soak/soak.py

# Benchmarks, apart from the tests: an optimised build of what they run, then one table
# (see README.md, "Benchmarks"). Takes a few minutes; the window parts use Xvfb.
bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DVARLO_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR) -j$(JOBS) --target varlo varlo_probe bare_window bench_compose step_floor present_bench design_numbers
	VARLO_BUILD_DIR=$(abspath $(BENCH_DIR)) $(PYTHON) bench/run_bench.py $(BENCH_DIR)

# The Debian package, made with CPack (packaging/CMakeLists.txt):
# $(BUILD_DIR)/varlo_<version>_<architecture>.deb
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# The README's picture of the window, made from a real window under Xvfb.
screenshot: build
	VARLO_BUILD_DIR=$(abspath $(BUILD_DIR)) VARLO_ASSETS=$(CURDIR)/assets \
	  $(PYTHON) tools/screenshot/make_screenshot.py $(BUILD_DIR)/varlo docs/screenshot.png

# Formatting and static checks; any finding fails. clang-format (.clang-format) over every
# tracked C++ file, then clang-tidy (.clang-tidy) over every source the project compiles
# (program, tests, tools, benchmarks and fuzz targets), from the compile commands of a
# configured tree of its own (nothing needs building; moc and resource files are left
# out), then flake8 (.flake8) over every tracked Python file.
lint: deps
	git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
	cmake -S . -B $(LINT_DIR) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVARLO_BUILD_BENCH=ON \
	  -DVARLO_BUILD_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ > /dev/null
	run-clang-tidy -p $(LINT_DIR) -j $(JOBS) -quiet '^$(CURDIR)/(app|audio|game|platform|render|tools|tests|bench|fuzz)/'
	git ls-files -z -- '*.py' | xargs -0 flake8

# Every tree the targets above make.
clean:
	rm -rf $(BUILD_DIRS)
