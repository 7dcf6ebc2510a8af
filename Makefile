# Entry points for people and CI. Each target installs the Debian packages it needs when
# they are missing (as root), configures with CMake and Ninja, and builds.

BUILD    ?= build
JOBS     ?= $(shell nproc)
SANITIZE ?= 0
BUILD_TYPE ?= RelWithDebInfo
# CI sets WERROR=1; a user's build never stops on a warning.
WERROR ?= 0

ifeq ($(SANITIZE),1)
  BUILD := build-sanitize
  CMAKE_FLAGS += -DCALVORA_SANITIZE=ON -DCALVORA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  # The leak checker's tracer itself now and then dies at exit while the software OpenGL
  # driver's worker threads are still alive; a test that fails that way passes when run
  # again, a real fault fails both times.
  CTEST_FLAGS += --repeat until-pass:2
else
  CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
endif
ifeq ($(WERROR),1)
  CMAKE_FLAGS += -DCALVORA_WERROR=ON
else
  CMAKE_FLAGS += -DCALVORA_WERROR=OFF
endif

# Debian packages the build, the tests and the benchmarks need.
PACKAGES = cmake ninja-build g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
           clang libclang-rt-14-dev libtinygltf-dev libcli11-dev \
           libpugixml-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core \
           libegl-dev libopengl-dev libgl1-mesa-dri libpng-dev \
           libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev \
           libocct-data-exchange-dev libtbb-dev libedit-dev nlohmann-json3-dev \
           libx11-dev libxtst-dev xvfb

.PHONY: all deps configure build test demo bench clean

all: build

deps:
	@./.ci/install-packages $(PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Meshes written by other tools, read by the tests of apps/meshio (they skip without them).
TEST_PACKAGES = assimp-testmodels netgen-doc

test: build
	@./.ci/install-packages $(TEST_PACKAGES) || echo "Tests of real meshes will be skipped." >&2
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600 $(CTEST_FLAGS)

# Softens the bundled examples into out/ with the default settings, printing each summary,
# then runs the host program's demo scripts with the plug-in (pictures and documents in out/).
demo: build
	@mkdir -p out
	@for f in examples/*.obj; do $(BUILD)/bin/calvora-soften $$f -o out/$$(basename $$f); done
	@$(BUILD)/bin/vexa --plugin $(BUILD)/bin/Calvora.vxp examples/demo.vxs
	@$(BUILD)/bin/vexa --plugin $(BUILD)/bin/Calvora.vxp examples/before-after.vxs

bench: build
	@for b in $(BUILD)/bin/BM_*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

clean:
	rm -rf build build-sanitize build-release
