# SPDX-License-Identifier: GPL-2.0-or-later
# TALVERNO — build, run and test.
# `make run` builds and starts the program; `make test` builds and runs every
# test twice: once normally and once under AddressSanitizer and
# UndefinedBehaviorSanitizer.

# The one list of Debian packages, stated here alone (the README points to it).
# What the program and its package are built with:
BUILD_PACKAGES := cmake g++ make pkg-config gzip libsdl2-dev libsdl2-gfx-dev \
  libncurses-dev libpng-dev zlib1g-dev libcairo2-dev console-data dpkg-dev file gettext
# What the tests run: GoogleTest, a virtual display and real key events,
# screenshots, tmux, the install check, the job sheet's text, lintian, the
# fuzz targets, the format check, and grbl built for the AVR and run in simavr.
TEST_PACKAGES := libgtest-dev libgmock-dev xvfb xdotool x11-utils imagemagick \
  tmux desktop-file-utils groff-base bash-completion poppler-utils lintian clang libclang-rt-14-dev clang-format \
  gcc-avr avr-libc simavr libsimavr-dev libelf-dev
DEBIAN_PACKAGES := $(BUILD_PACKAGES) $(TEST_PACKAGES)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps deps-build build-deps-present build build-program build-asan run test test-normal test-asan bench soak sweep fuzz fuzz-build deb deb-check format-check clean FORCE

all: build

# Installs (as root) or names on one line (otherwise) the packages of a list.
define install_packages
	@missing=$$(for p in $(1); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	missing=$$(echo $$missing); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing: $$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	  else \
	    echo "Missing Debian packages. Run as root (or with sudo):"; \
	    echo "  apt-get install --no-install-recommends $$missing"; \
	    exit 1; \
	  fi; \
	fi
endef

# What `make run` needs: the program's build packages alone.
deps-build:
	$(call install_packages,$(BUILD_PACKAGES))

# What `make test` needs as well.
deps:
	$(call install_packages,$(DEBIAN_PACKAGES))

# Only says what is missing for a package build; installs nothing.
build-deps-present:
	@missing=$$(for p in $(BUILD_PACKAGES); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Missing build packages. As root:"; \
	  echo "  apt-get install --no-install-recommends" $$missing; \
	  exit 1; \
	fi

build: deps
	cmake -S . -B build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVERNO_WERROR=ON -DBUILD_TESTING=ON >/dev/null
	cmake --build build/normal -j $(JOBS)

build-asan: deps
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTALVERNO_SANITIZE=ON -DTALVERNO_WERROR=ON >/dev/null
	cmake --build build/asan -j $(JOBS)

# The program alone, in the tests' build tree: with the tests' packages
# there the tests are configured too (and built only by `make test`).
TESTING = $(shell dpkg-query -W -f='$${Status}' libgtest-dev 2>/dev/null | grep -q 'install ok installed' && echo ON || echo OFF)
build-program: deps-build
	cmake -S . -B build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVERNO_WERROR=ON -DBUILD_TESTING=$(TESTING) >/dev/null
	cmake --build build/normal -j $(JOBS) --target talverno

run: build-program
	./build/normal/talverno $(ARGS)

test-normal: build
	cd build/normal && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS)

# Both suites run whatever the first one gives; the end says which failed.
# Missing packages are said once, before either.
test: deps
	@normal=passed; asan=passed; \
	$(MAKE) --no-print-directory test-normal || normal=FAILED; \
	$(MAKE) --no-print-directory test-asan || asan=FAILED; \
	echo "make test: the normal suite $$normal, the ASan/UBSan suite $$asan."; \
	[ $$normal = passed ] && [ $$asan = passed ]

bench: build
	./build/normal/talverno_bench
	./build/normal/session_cost_bench
	./build/normal/grbl_timing_bench
	./build/normal/division_list_bench

# Random sessions checking the motor's position, for SECONDS (default 60).
SECONDS ?= 60
soak: build
	./build/normal/position_soak $(SECONDS)

# The reference sensor's check swept over machines and slips, for SECONDS.
sweep: build
	./build/normal/reference_sweep $(SECONDS)

# libFuzzer targets (clang only; never part of the normal build or the tests):
# `make fuzz-build` builds them (CI does, so that they cannot rot), `make fuzz
# SECONDS=N` runs each for N seconds on a copy of its seed corpus.
FUZZ_CXX ?= clang++
FUZZ_FLAGS := -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow -Isrc
FUZZ_TARGETS := config_file number_text key_script job_file settings angle_text program
fuzz_config_file_SRC := fuzz/ConfigFileFuzz.cpp src/config/ConfigFile.cpp src/config/AtomicFile.cpp src/config/BoundedFile.cpp src/console/NumberText.cpp src/console/Cp437.cpp
fuzz_number_text_SRC := fuzz/NumberTextFuzz.cpp src/console/NumberText.cpp
fuzz_key_script_SRC := fuzz/KeyScriptFuzz.cpp src/frontends/headless/KeyScript.cpp src/console/Key.cpp src/console/Cp437.cpp src/config/SignalLine.cpp
fuzz_job_file_SRC := fuzz/JobFileFuzz.cpp src/jobs/JobFileReader.cpp src/config/BoundedFile.cpp src/console/Cp437.cpp
fuzz_settings_SRC := fuzz/SettingsFuzz.cpp src/config/MachineSettings.cpp src/config/SignalLine.cpp src/config/AtomicFile.cpp src/config/BoundedFile.cpp src/console/Translate.cpp src/console/Cp437.cpp
fuzz_angle_text_SRC := fuzz/AngleTextFuzz.cpp src/division/AngleText.cpp
fuzz_program_SRC := fuzz/ProgramFuzz.cpp src/division/AngleText.cpp src/division/RunPlan.cpp src/division/DivisionPlan.cpp src/division/GeometryChecks.cpp src/drive/DriveScale.cpp src/console/NumberText.cpp

.SECONDEXPANSION:
build/fuzz/%: $$(fuzz_$$*_SRC) FORCE
	@command -v $(FUZZ_CXX) >/dev/null || { echo "make fuzz needs clang: apt-get install clang libclang-rt-14-dev"; exit 1; }
	@mkdir -p build/fuzz
	$(FUZZ_CXX) $(FUZZ_FLAGS) $(fuzz_$*_SRC) -o $@

fuzz-build: $(addprefix build/fuzz/,$(FUZZ_TARGETS))

fuzz: fuzz-build
	set -e; for t in $(FUZZ_TARGETS); do \
	  rm -rf build/fuzz/corpus-$$t && cp -r fuzz/corpus/$$t build/fuzz/corpus-$$t; \
	  echo "== $$t"; \
	  ASAN_OPTIONS=detect_leaks=1 ./build/fuzz/$$t -max_total_time=$(SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -print_final_stats=1 -artifact_prefix=build/fuzz/$$t- build/fuzz/corpus-$$t 2>&1 | grep -E "stat::number_of_executed_units|ERROR|Done|BINGO|crash" ; \
	done

FORCE:

# The Debian package, built as a packager would: Release, Debian's flags, no tests.
# Debian's hardening in full (bindnow too), and the binary without the
# compiler's .comment notes, as dh_strip leaves it.
DEB_HARDENING := DEB_BUILD_MAINT_OPTIONS=hardening=+all
deb: build-deps-present
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTALVERNO_INSTALL_LICENSE=OFF \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_HARDENING) dpkg-buildflags --get CXXFLAGS) $$($(DEB_HARDENING) dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_HARDENING) dpkg-buildflags --get LDFLAGS)" >/dev/null
	cmake --build build/release -j $(JOBS)
	objcopy --remove-section=.comment build/release/talverno
	cd build/release && cpack -G DEB -B "$(CURDIR)/build" >/dev/null
	@ls build/talverno_*.deb

# The package's contents and lintian's verdict (errors fail).
deb-check: deb
	dpkg-deb --contents build/talverno_*.deb
	lintian --fail-on error build/talverno_*.deb

# The sources as .clang-format lays them out (not part of `make test`).
FORMAT_SOURCES = $(shell find src tests bench fuzz soak -name '*.cpp' -o -name '*.hpp')
format-check:
	@command -v clang-format >/dev/null || { echo "make format-check needs clang-format: apt-get install clang-format"; exit 1; }
	@clang-format --dry-run --Werror $(FORMAT_SOURCES) && echo "format-check: $(words $(FORMAT_SOURCES)) files as .clang-format lays them out"

clean:
	rm -rf build
