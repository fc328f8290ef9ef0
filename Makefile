# Thin wrapper over CMake: one build/ folder, Ninja when present.
BUILD ?= build
GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all run test bench fuzz setup clean install package

all: $(BUILD)/.configured
	cmake --build $(BUILD) -j 2

$(BUILD)/.configured: scripts/setup
	./scripts/setup
	cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	touch $@

# DECKLIST works on a copy of the sample, so what you save while exploring
# never changes the committed files; the copy is kept between runs.
run: all
	mkdir -p $(BUILD)/run
	cp -n examples/* $(BUILD)/run/
	cd $(BUILD)/run && $(abspath $(BUILD))/bin/decklist FILEDECK.CNF SAMPLE.DIR

test: all
	cd $(BUILD) && ctest --output-on-failure -j 2

bench: all
	./bench/run

# The programs, man pages and examples under $(PREFIX), below $(DESTDIR)
# when it is given (for a staged install).
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package (build-package/filedeck_*.deb) from a build of its own
# without tests, checked by lintian.
package:
	./scripts/setup package
	cmake -S . -B build-package $(GEN) -DCMAKE_BUILD_TYPE=Release -DFDK_TESTS=OFF
	cmake --build build-package -j 2
	cd build-package && cpack -G DEB
	lintian --fail-on error build-package/filedeck_*.deb

fuzz:
	./scripts/setup fuzz
	cmake -S . -B build-fuzz $(GEN) -DCMAKE_CXX_COMPILER=clang++ -DFDK_FUZZ=ON
	cmake --build build-fuzz -j 2
	./fuzz/run build-fuzz

setup:
	./scripts/setup

clean:
	rm -rf $(BUILD) build-fuzz build-package
