# varlo: the two commands a user needs are `make run` and `make test`, and `make web` for the
# browser edition; each installs what it is missing first, and only what it needs.

BUILD_DIR ?= build
RUN_DIR ?= build-run
TOOLS_DIR ?= build-tools
WEB_DIR ?= build-web
WEB_PORT ?= 8000
BENCH_DIR ?= build-bench
WEB_BENCH_DIR ?= build-web-bench
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
LINT_DIR ?= build-lint
DEBIAN13_DIR ?= build-debian13
BUILD_DIRS := $(BUILD_DIR) $(RUN_DIR) $(TOOLS_DIR) $(WEB_DIR) $(BENCH_DIR) $(WEB_BENCH_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(LINT_DIR)
FUZZ_SECONDS ?= 600
FUZZ_SEED ?= 0
SOAK_SECONDS ?= 600
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

# Debian packages, in three lists whose names are the same in Debian 12 and 13. What building
# and running the desktop program needs (make run): the compiler, the toolkit with its X11 and
# Wayland platforms, the synthesizer's headers (the program loads it at run time) and the
# General MIDI SoundFont the build cuts the tune's SoundFont from.
RUN_PACKAGES := build-essential cmake pkg-config \
	qt6-base-dev qt6-qpa-plugins qt6-wayland libx11-dev \
	libfluidsynth-dev libasound2-dev libglib2.0-dev timgm6mb-soundfont libpng-dev
# What building the site needs (make web), besides Node.js and npm (deps-web): the generators
# of its icons and SoundFont are built natively.
WEB_PACKAGES := build-essential cmake emscripten timgm6mb-soundfont libpng-dev
# What the tests, the checks, the benchmarks and the package need besides (make test).
TEST_PACKAGES := libgtest-dev libbenchmark-dev \
	xvfb xdotool x11-xserver-utils python3 python3-xlib python3-pil openbox fluxbox i3-wm wmctrl \
	sway wtype grim weston mutter dbus-daemon stress-ng \
	pulseaudio pulseaudio-utils \
	clang libclang-rt-dev \
	clang-format clang-tidy flake8 \
	dpkg-dev lintian desktop-file-utils appstream \
	chromium firefox-esr webkit2gtk-driver
# KDE's compositor with its default title bar, for the tests too, installed without what it
# recommends: that is KDE's whole Plasma desktop (some 450 more packages, 580 MB).
TEST_PACKAGES_ALONE := kwin-wayland kwin-style-breeze

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# The Python scripts (tests, soak, benchmarks, tools) import their shared fixtures from here.
PYTHON := PYTHONPATH=$(CURDIR)/tests/support /usr/bin/python3 -W ignore::ResourceWarning

.PHONY: all deps deps-run deps-web configure build run web-site web test test-sanitize test-debian13 fuzz soak \
	bench package screenshot lint clean

all: build

# Node.js and npm build and test the browser edition: Debian's own where the machine has
# neither command (a machine with another Node.js keeps it).
NODE_PACKAGES := $(if $(shell command -v node),,nodejs) $(if $(shell command -v npm),,npm)
define check_node
	@node -e 'if (+process.versions.node.split(".")[0] < 18) { console.error("Node.js 18 or later is needed, found " + process.version); process.exit(1); }'
endef

ifneq ($(shell command -v apt-get),)
# Installs those of the packages $(1) that are not installed yet, with apt-get options $(2).
define install_missing
	@missing=$$(for p in $(1); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $(2) $$missing; \
	fi
endef
else
# Without apt-get nothing can be installed: names what to install, by Debian's names, and stops.
define install_missing
	@echo "This system has no apt-get: install its own packages for Debian's $(sort $(1)), then build with CMake alone (docs/install.md, \"Without apt-get\")." >&2; exit 1
endef
endif

deps-run:
	$(call install_missing,$(RUN_PACKAGES))

deps-web:
	$(call install_missing,$(WEB_PACKAGES) $(NODE_PACKAGES))
	$(check_node)

# Everything: the program, the site, the tests and the checks, in one go.
deps:
	$(call install_missing,$(sort $(RUN_PACKAGES) $(WEB_PACKAGES) $(NODE_PACKAGES) $(TEST_PACKAGES)))
	$(call install_missing,$(TEST_PACKAGES_ALONE),--no-install-recommends)
	$(check_node)

# The npm packages, exactly as package-lock.json pins them.
node_modules/.package-lock.json: package.json package-lock.json | deps-web
	npm ci --no-audit --no-fund

# The desktop tree with its tests.
configure: deps node_modules/.package-lock.json
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVARLO_BUILD_TESTS=ON \
	  -DVARLO_WEB_SITE=$(abspath $(WEB_DIR))/site

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The program alone, with what running it needs, in a tree of its own without the tests.
run: deps-run
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVARLO_BUILD_TESTS=OFF
	cmake --build $(RUN_DIR) -j$(JOBS) --target varlo
	$(RUN_DIR)/varlo

# The native tree whose top folder holds what the generators make for the site (the page's
# icons, the tune's SoundFont): the desktop tree once it is configured, so that the
# generators are built once; else a tree of the core and the generators alone, which needs
# only WEB_PACKAGES. Evaluated when a recipe runs.
tools_tree = $$([ -f $(BUILD_DIR)/CMakeCache.txt ] && echo $(abspath $(BUILD_DIR)) || echo $(abspath $(TOOLS_DIR)))

# The browser edition: the static site in $(WEB_DIR)/site, built with Debian's emscripten.
web-site: deps-web node_modules/.package-lock.json
	[ -f $(BUILD_DIR)/CMakeCache.txt ] || \
	  cmake -S . -B $(TOOLS_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVARLO_TOOLS_ONLY=ON > /dev/null
	cmake --build $(tools_tree) -j$(JOBS) --target varlo_page_icons varlo_soundfont_cut
	emcmake cmake -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release -DVARLO_TOOL_OUTPUTS=$(tools_tree) > /dev/null
	cmake --build $(WEB_DIR) -j$(JOBS)

# Builds the site and serves it on 127.0.0.1 (any static host serves the same folder).
web: web-site
	node web/serve.mjs $(WEB_DIR)/site $(WEB_PORT)

test: build web-site
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

# The whole suite, window tests included, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a tree of its own; any report fails the test it comes from.
# The browser tests are left out: the page runs the WebAssembly build, which these do not
# instrument.
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
	-D_GLIBCXX_ASSERTIONS
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
	cmake --build $(SANITIZE_DIR) -j$(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j$(JOBS) -LE web

# libFuzzer targets, in a tree of their own where clang instruments every source (see
# cmake/Fuzzing.cmake), each run for FUZZ_SECONDS in turn at low priority; see fuzz/run.sh.
FUZZ_TARGETS := fuzz_bitblt fuzz_mci_command fuzz_midi_file fuzz_soundfont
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
# (see docs/benchmarks.md). Takes a few minutes; the window parts use Xvfb.
bench: deps web-site
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DVARLO_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR) -j$(JOBS) --target varlo varlo_probe bare_window bench_compose present_bench design_numbers
	emcmake cmake -S . -B $(WEB_BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DVARLO_BUILD_BENCH=ON \
	  -DVARLO_TOOL_OUTPUTS=$(tools_tree) > /dev/null
	cmake --build $(WEB_BENCH_DIR) -j$(JOBS) --target varlo_bench_web step_floor_web
	VARLO_BUILD_DIR=$(abspath $(BENCH_DIR)) $(PYTHON) bench/run_bench.py $(BENCH_DIR) \
	  $(WEB_DIR)/site $(WEB_BENCH_DIR)/bench-site

# The Debian package, made with CPack (packaging/CMakeLists.txt):
# $(BUILD_DIR)/varlo_<version>_<architecture>.deb
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# The README's pictures of the window, made from a real window under Xvfb and from the
# page in headless Chromium.
screenshot: build web-site
	VARLO_BUILD_DIR=$(abspath $(BUILD_DIR)) VARLO_ASSETS=$(CURDIR)/assets \
	  $(PYTHON) tools/screenshot/make_screenshot.py $(BUILD_DIR)/varlo docs/screenshot.png
	node tools/screenshot/make_web_screenshot.mjs $(WEB_DIR)/site docs/screenshot-web.png docs/screenshot-web-phone.png

# The browser edition's own sources, checked as emscripten compiles them.
EMSCRIPTEN_SYSROOT := /usr/share/emscripten/cache/sysroot
WEB_TIDY_FLAGS := -std=c++20 -I$(CURDIR) --target=wasm32-unknown-emscripten --sysroot=$(EMSCRIPTEN_SYSROOT) \
	-isystem $(EMSCRIPTEN_SYSROOT)/include/c++/v1 -D__EMSCRIPTEN__

# Formatting and static checks; any finding fails. clang-format (.clang-format) over every
# tracked C++ file, then clang-tidy (.clang-tidy) over every source the project compiles
# (program, tests, tools, benchmarks and fuzz targets), from the compile commands of a
# configured tree of its own (nothing needs building; moc and resource files are left
# out) and over the browser edition's sources, then flake8 (.flake8) over every tracked
# Python file and Node's syntax check over the JavaScript (the page's scripts that import or
# export are ES modules, checked as such).
lint: deps
	git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
	cmake -S . -B $(LINT_DIR) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVARLO_BUILD_BENCH=ON \
	  -DVARLO_BUILD_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ > /dev/null
	run-clang-tidy -p $(LINT_DIR) -j $(JOBS) -quiet '^$(CURDIR)/(app|audio|form|game|platform|player|render|tools|tests|bench|fuzz)/'
	clang-tidy -quiet --warnings-as-errors='*' $(sort $(wildcard web/*.cpp bench/web/*.cpp)) -- $(WEB_TIDY_FLAGS)
	git ls-files -z -- '*.py' | xargs -0 flake8
	git ls-files -z -- '*.mjs' | xargs -0 -n1 node --check
	git ls-files -z -- 'web/site/*.js' | xargs -0 -n1 sh -c 'if grep -qE "^(import|export) " "$$0"; \
	  then node --input-type=module --check < "$$0" || { echo "in $$0" >&2; exit 1; }; else node --check "$$0"; fi'

# The README's two commands on a fresh Debian 13 (see docs/install.md), in a root made with
# debootstrap in $(DEBIAN13_DIR) from this machine's Debian mirror and kept for the next run:
# the committed HEAD cloned there, make run without a display (the program's one line and
# status 1), then make test (tests/debian13/run.sh).
test-debian13:
	$(call install_missing,debootstrap)
	$(SUDO) tests/debian13/run.sh test $(DEBIAN13_DIR) $(JOBS) $(RUN_DIR)

# Every tree the targets above make, and the Debian 13 root once nothing is mounted in it.
clean:
	rm -rf $(BUILD_DIRS)
	if [ -e $(DEBIAN13_DIR) ]; then $(SUDO) tests/debian13/run.sh remove $(DEBIAN13_DIR); fi
