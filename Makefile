# Thin wrapper over CMake: one build/ folder, Ninja when present.
BUILD ?= build
GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CMAKE_FLAGS ?=

.PHONY: all run test bench fuzz setup clean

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

fuzz:
	./scripts/setup fuzz
	cmake -S . -B build-fuzz $(GEN) -DCMAKE_CXX_COMPILER=clang++ -DFDK_FUZZ=ON
	cmake --build build-fuzz -j 2
	./fuzz/run build-fuzz

setup:
	./scripts/setup

clean:
	rm -rf $(BUILD) build-fuzz
