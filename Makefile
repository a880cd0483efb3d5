# TALVERNO — build, run and test.
# `make run` builds and starts the program; `make test` builds and runs every
# test twice: once normally and once under AddressSanitizer and
# UndefinedBehaviorSanitizer.

DEBIAN_PACKAGES := cmake g++ make pkg-config gzip libgtest-dev libgmock-dev \
  libsdl2-dev libsdl2-gfx-dev libncurses-dev libpng-dev zlib1g-dev \
  console-data xvfb xdotool x11-utils imagemagick tmux
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build build-asan run test test-normal test-asan bench soak clean

all: build

deps:
	@missing=$$(for p in $(DEBIAN_PACKAGES); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing: $$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	  else \
	    echo "Missing Debian packages. Run as root:"; \
	    echo "  apt-get install --no-install-recommends $$missing"; \
	    exit 1; \
	  fi; \
	fi

build: deps
	cmake -S . -B build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build/normal -j $(JOBS)

build-asan: deps
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTALVERNO_SANITIZE=ON >/dev/null
	cmake --build build/asan -j $(JOBS)

run: build
	./build/normal/talverno $(ARGS)

test-normal: build
	cd build/normal && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

test: test-normal test-asan

bench: build
	./build/normal/talverno_bench

# Random sessions checking the motor's position, for SECONDS (default 60).
SECONDS ?= 60
soak: build
	./build/normal/position_soak $(SECONDS)

clean:
	rm -rf build
