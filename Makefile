# The project's commands: `make run` opens the viewer, `make test` runs every test.
BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release $(if $(filter true,$(CI)),-DNCUBES_WERROR=ON)

.PHONY: all build run test clean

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

clean:
	rm -rf $(BUILD_DIR)
