# varlo: the two commands a user needs are `make run` and `make test`; both install what
# is missing first.

BUILD_DIR ?= build
BENCH_DIR ?= build-bench
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

# Debian 12 packages the build, the program and the tests need.
PACKAGES := build-essential cmake pkg-config \
	qt6-base-dev qt6-qpa-plugins libx11-dev \
	libfluidsynth-dev libasound2-dev libglib2.0-dev timgm6mb-soundfont \
	libgtest-dev libbenchmark-dev \
	xvfb xdotool python3 python3-xlib \
	pulseaudio pulseaudio-utils

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build run test bench clean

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

# Benchmarks, apart from the tests: an optimised build of what they run, then one table
# (see README.md, "Benchmarks"). Takes a few minutes; the window parts use Xvfb.
bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DVARLO_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR) -j$(JOBS) --target varlo varlo_probe bare_window bench_compose
	/usr/bin/python3 bench/run_bench.py $(BENCH_DIR)

clean:
	rm -rf $(BUILD_DIR)
