# The project's commands: `make run` opens the viewer, `make test` runs every test, `make bench`
# times the frame, the input handlers and the start-up, `make bench-instructions` counts the
# instructions of a frame, `make bench-plot` redraws docs/frame-time.png from a new benchmark run.
BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release $(if $(filter true,$(CI)),-DNCUBES_WERROR=ON)

.PHONY: all build run test bench bench-instructions bench-plot clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS)

run:
	scripts/install-deps run
	$(MAKE) build
	scripts/run-viewer $(BUILD_DIR)

test:
	scripts/install-deps test
	$(MAKE) build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

bench:
	scripts/install-deps bench
	$(MAKE) build
	$(BUILD_DIR)/bench/frame_bench --benchmark_out=$(BUILD_DIR)/bench.json --benchmark_out_format=json
	$(BUILD_DIR)/bench/startup_bench

bench-instructions:
	scripts/install-deps bench
	$(MAKE) build
	scripts/bench-instructions $(BUILD_DIR)

bench-plot: bench
	scripts/bench-plot $(BUILD_DIR)/bench.json docs/frame-time.png

clean:
	rm -rf $(BUILD_DIR)
