# The project's commands: `make run` opens the viewer, `make test` runs every test and check, in
# a plain build and the tests again in a sanitized one, `make quick` the tests labelled quick in
# the plain build (the loop to run after each edit), `make check` only the checks on the
# sources, `make package-windows` cross-builds the Windows download (a zip), `make
# test-windows` makes it and runs the Windows tests on what it holds under Wine, `make web`
# builds the program for the browser (one page, and the form for a web server), `make
# test-arm64` cross-builds for 64-bit ARM (a Raspberry Pi) and runs the end-to-end tests, the
# reference pictures and the packages' test under the emulator, `make test-under-load` runs the
# end-to-end suites (native, Windows, arm64) beside a CPU load, `make pictures` remakes the
# reference pictures (tests/pictures/, the README's too) and lists which changed, `make fuzz`
# fuzzes the toolkit until stopped, `make bench` times the frame, the input handlers and the
# start-up, `make bench-web` times the page beside the native frame and a floor page, `make
# profile-web` says where the page's time goes, `make bench-instructions` counts the
# instructions of a frame, `make bench-plot`
# redraws docs/frame-time.png from a new benchmark run, `make package` makes the Debian packages
# in build-package/, `make package-arm64` the arm64 ones in build-package-arm64/, `make release`
# every artefact of a release into dist/ from a clean tree, reproducibly, `make
# check-reproducible` checks that, `make test-debian13` runs `make test` in a Debian 13
# root on a clean clone of the current commit (as root), and `make check-source-package` builds
# the source package (debian/) in fresh Debian 12 and 13 roots and runs its autopkgtest (as
# root).
BUILD_DIR ?= build
SANITIZED_DIR ?= build-asan
WINDOWS_DIR ?= build-windows
WEB_DIR ?= build-web
WEB_PROFILE_DIR ?= build-web-profile
PACKAGE_DIR ?= build-package
DIST_DIR ?= dist
REPRODUCIBLE_DIR ?= build-reproducible
ARM64_DIR ?= build-arm64
PACKAGE_ARM64_DIR ?= build-package-arm64
SOURCE_PACKAGE_DIR ?= build-source-package
SOURCE_PACKAGE_SUITES ?= bookworm trixie
JOBS ?= $(shell nproc)
# Said either way, so that a tree configured in CI and then outside it (or the other way round)
# has the value asked for.
WERROR := -DNCUBES_WERROR=$(if $(filter true,$(CI)),ON,OFF)
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release $(WERROR)
# The targets that run tests or benchmarks require them: configuring stops when one cannot be
# built. Elsewhere CMake builds them where what they need is found.
TEST_FLAGS := -DNCUBES_TESTS=ON
# AddressSanitizer and UndefinedBehaviorSanitizer, with clang so that the fuzz target builds too.
SANITIZED_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	-DNCUBES_SANITIZE=ON -DNCUBES_FUZZ=ON $(TEST_FLAGS) $(WERROR)
FUZZER := $(SANITIZED_DIR)/tests/fuzz/toolkit_fuzz

.PHONY: all build build-tests build-sanitized run test quick test-windows package-windows web test-arm64 \
	test-web bench-web profile-web package-web test-under-load \
	test-debian13 check-source-package check pictures package package-arm64 release \
	check-reproducible fuzz bench bench-instructions bench-plot clean

all: build

# A configured tree keeps the flags it was configured with in ncubes-flags, rewritten only when
# they change: its CMakeCache.txt, older then, is configured again with the new ones.
FORCE:
%/ncubes-flags: FORCE
	@mkdir -p $(@D) && echo '$(FLAGS)' | cmp -s - $@ || echo '$(FLAGS)' >$@
$(BUILD_DIR)/ncubes-flags: FLAGS = $(CMAKE_FLAGS)
$(SANITIZED_DIR)/ncubes-flags: FLAGS = $(SANITIZED_FLAGS)

$(BUILD_DIR)/CMakeCache.txt: $(BUILD_DIR)/ncubes-flags
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS)

build-tests:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) $(TEST_FLAGS)
	cmake --build $(BUILD_DIR) -j$(JOBS)

$(SANITIZED_DIR)/CMakeCache.txt: $(SANITIZED_DIR)/ncubes-flags
	cmake -S . -B $(SANITIZED_DIR) $(SANITIZED_FLAGS)

build-sanitized: $(SANITIZED_DIR)/CMakeCache.txt
	cmake --build $(SANITIZED_DIR) -j$(JOBS)

run:
	scripts/install-deps run
	$(MAKE) $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS) --target ncubes ncubes_snapshot
	scripts/run-viewer $(BUILD_DIR)

# make quick first, then make check, then the plain tree's other tests: the first failure is
# the fastest to find.
test:
	$(MAKE) quick
	$(MAKE) check
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS) -LE '^(quick|check|windows|arm64|web)$$'
	$(MAKE) build-sanitized
	cd $(SANITIZED_DIR) && ctest --output-on-failure -j$(JOBS)

quick:
	scripts/install-deps test
	$(MAKE) build-tests
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS) -L quick

# The Windows download, cross-compiled with MinGW-w64 into $(WINDOWS_DIR): freeglut from
# Debian's source (built once), then the toolkit, the program and the teapot example, packed
# into $(WINDOWS_DIR)/ncubes/ncubes-VERSION-windows-x86_64.zip. test-windows unpacks it: the
# end-to-end tests of $(BUILD_DIR) drive its ncubes.exe under Wine on Xvfb, and the teapot
# example is built against the unpacked folder alone and run.
WINDOWS := $(abspath $(WINDOWS_DIR))
WINDOWS_CMAKE := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	-DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
package-windows:
	scripts/install-deps windows
	scripts/windows-freeglut $(WINDOWS)
	cmake -S . -B $(WINDOWS)/ncubes $(WINDOWS_CMAKE) -DNCUBES_WERROR=ON \
		-DCMAKE_PREFIX_PATH=$(WINDOWS)/freeglut
	cmake --build $(WINDOWS)/ncubes -j$(JOBS)
	cmake --build $(WINDOWS)/ncubes --target ncubes_windows_zip

test-windows: package-windows
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) $(TEST_FLAGS) -DNCUBES_WINDOWS_DIR=$(WINDOWS)
	cmake --build $(BUILD_DIR) -j$(JOBS) --target ncubes_e2e_tests ncubes_snapshot ncubes_teapot \
		ncubes_windows_program_tests
	scripts/wine-prefix $(WINDOWS)/wine-prefix
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS) -L windows

# The program for the browser, built with emscripten into $(WEB_DIR) (docs/web.md):
# ncubes.html, one page with everything inside, and hosted/, the page for a web server.
WEB := $(abspath $(WEB_DIR))
web:
	scripts/install-deps web
	cmake -S . -B $(WEB) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/emscripten.cmake \
		-DCMAKE_BUILD_TYPE=Release $(WERROR)
	cmake --build $(WEB) -j$(JOBS)

# The page make web builds, tested in headless Chromium and in Firefox (tests/web/), and timed
# beside the native program (tests/web/bench-web.mjs). The browsers' driver comes from npm (tests/web's
# package-lock.json) into $(BUILD_DIR)/tests/web-driver.
WEB_TEST_CMAKE = -DNCUBES_WEB_DIR=$(abspath $(WEB_DIR))
test-web:
	scripts/install-deps web-test
	$(MAKE) web
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) $(TEST_FLAGS) $(WEB_TEST_CMAKE)
	cmake --build $(BUILD_DIR) -j$(JOBS) --target ncubes_picture_diff ncubes_web_driver
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS) -L '^web$$'

bench-web:
	scripts/install-deps bench
	scripts/install-deps web-test
	$(MAKE) web
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) $(TEST_FLAGS) $(WEB_TEST_CMAKE)
	cmake --build $(BUILD_DIR) -j$(JOBS) --target ncubes_frame_bench ncubes_web_driver
	node tests/web/bench-web.mjs --page $(WEB_DIR)/ncubes.html --driver $(BUILD_DIR)/tests/web-driver \
		--native $(BUILD_DIR)/bench/frame_bench

# Where the page's time goes (tests/web/profile-web.mjs): the page built again with its wasm
# functions named (emcc --profiling-funcs) into $(WEB_PROFILE_DIR), and a Chromium trace of its
# load and its frames at n = 7 and n = 1000, split by where the time went; the traces are kept in
# $(WEB_PROFILE_DIR)/traces.
WEB_PROFILE := $(abspath $(WEB_PROFILE_DIR))
profile-web:
	scripts/install-deps web-test
	cmake -S . -B $(WEB_PROFILE) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/emscripten.cmake \
		-DCMAKE_BUILD_TYPE=Release -DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs $(WERROR)
	cmake --build $(WEB_PROFILE) -j$(JOBS)
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) $(TEST_FLAGS) $(WEB_TEST_CMAKE)
	cmake --build $(BUILD_DIR) -j$(JOBS) --target ncubes_web_driver
	node tests/web/profile-web.mjs --page $(WEB_PROFILE)/ncubes.html --driver $(BUILD_DIR)/tests/web-driver \
		--out $(WEB_PROFILE)/traces

# The web download: the page in its two forms, zipped reproducibly (scripts/make-web-zip).
package-web: web
	scripts/make-web-zip $(WEB_DIR) $(WEB_DIR)/ncubes-$$(cmake -DSOURCE_DIR=. -P cmake/version.cmake)-web.zip

# make test as a newcomer on Debian 13 runs it: in a fresh autopkgtest testbed unpacked from a
# tarball of Debian 13 (kept in /var/cache/ncubes/), on a clean clone of HEAD. DEBIAN13_TARGETS
# names other targets to run there instead.
DEBIAN13_TARGETS ?= test
test-debian13:
	scripts/test-debian13 $(DEBIAN13_TARGETS)

# The source package of HEAD built in a fresh root of each suite holding build-essential and its
# Build-Depends alone, and its autopkgtest run on what that built (docs/debian-package.md).
check-source-package:
	scripts/install-deps source-package
	scripts/check-source-package $(SOURCE_PACKAGE_DIR) $(SOURCE_PACKAGE_SUITES)

# The arm64 build, cross-compiled with Debian's aarch64 GCC into $(ARM64_DIR), against a root of
# Debian 12's arm64 packages made there once (scripts/arm64-sysroot): the toolkit, the program
# and the teapot example against the installed toolkit. The end-to-end tests and the reference
# pictures of $(BUILD_DIR) then drive them under qemu-aarch64 on Xvfb, and the arm64 packages
# are made and checked.
ARM64 := $(abspath $(ARM64_DIR))
ARM64_CMAKE := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake \
	-DCMAKE_SYSROOT=$(ARM64)/sysroot -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
test-arm64:
	scripts/install-deps arm64
	scripts/arm64-sysroot $(ARM64)
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) $(TEST_FLAGS) -DNCUBES_ARM64_DIR=$(ARM64)
	cmake --build $(BUILD_DIR) -j$(JOBS) --target ncubes_e2e_tests ncubes_snapshot ncubes_picture_diff \
		ncubes_gl_version
	cmake -S . -B $(ARM64)/ncubes $(ARM64_CMAKE) -DNCUBES_WERROR=ON -DNCUBES_TESTS=OFF
	cmake --build $(ARM64)/ncubes -j$(JOBS)
	cmake --install $(ARM64)/ncubes --prefix $(ARM64)/toolkit
	cmake -S examples/teapot -B $(ARM64)/teapot $(ARM64_CMAKE) -DCMAKE_PREFIX_PATH=$(ARM64)/toolkit
	cmake --build $(ARM64)/teapot
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS) -L '^arm64$$'

# The end-to-end suites on a busy machine, each run beside six CPU workers per core
# (scripts/under-load): the Windows and the arm64 ones once test-windows and test-arm64 have
# built and run them, and the native one. Long: CI leaves it out (docs/testing.md).
test-under-load:
	$(MAKE) test-windows
	$(MAKE) test-arm64
	scripts/install-deps test
	$(MAKE) build-tests
	cd $(BUILD_DIR) && $(CURDIR)/scripts/under-load ctest --output-on-failure -j$(JOBS) -L '^windows$$'
	cd $(BUILD_DIR) && $(CURDIR)/scripts/under-load ctest --output-on-failure -j$(JOBS) -L '^arm64$$'
	scripts/under-load $(BUILD_DIR)/tests/e2e_tests

package-arm64:
	scripts/install-deps arm64
	scripts/arm64-sysroot $(ARM64)
	JOBS=$(JOBS) scripts/make-package --arch arm64 --sysroot $(ARM64)/sysroot $(PACKAGE_ARM64_DIR) \
		$(WERROR)

# Runs until stopped (Ctrl-C), or FUZZ_SECONDS seconds when given; the corpus grows in $(SANITIZED_DIR)/fuzz-corpus, and inputs that
# fail land in $(SANITIZED_DIR)/fuzz-failures/.
fuzz:
	scripts/install-deps test
	$(MAKE) build-sanitized
	mkdir -p $(SANITIZED_DIR)/fuzz-corpus $(SANITIZED_DIR)/fuzz-failures
	. $(SANITIZED_DIR)/tests/sanitizer_environment.sh && \
		$(FUZZER) -artifact_prefix=$(SANITIZED_DIR)/fuzz-failures/ \
		$(if $(FUZZ_SECONDS),-max_total_time=$(FUZZ_SECONDS)) $(SANITIZED_DIR)/fuzz-corpus \
		tests/fuzz/inputs

check:
	scripts/install-deps test
	$(MAKE) build-tests
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS) -L check

pictures:
	scripts/install-deps pictures
	$(MAKE) build
	scripts/make-pictures $(BUILD_DIR)
	scripts/make-icons $(BUILD_DIR)

package:
	scripts/install-deps package
	JOBS=$(JOBS) scripts/make-package $(PACKAGE_DIR) $(WERROR)

# The source tarball, the Debian packages and SHA256SUMS, into $(DIST_DIR)/; the packages are
# built in build-release/ (see scripts/release).
release:
	scripts/install-deps release
	JOBS=$(JOBS) scripts/release $(DIST_DIR)

# Two releases from two clones of the commit checked out, compared (see scripts/check-reproducible);
# with REPRODUCIBLE_AGAINST=dist, the release make release made here and one from a clone.
check-reproducible:
	scripts/install-deps reproducible
	JOBS=$(JOBS) scripts/check-reproducible $(if $(REPRODUCIBLE_AGAINST),--against $(REPRODUCIBLE_AGAINST)) \
		$(REPRODUCIBLE_DIR)

bench:
	scripts/install-deps bench
	$(MAKE) build-tests
	$(BUILD_DIR)/bench/frame_bench --benchmark_out=$(BUILD_DIR)/bench.json --benchmark_out_format=json
	$(BUILD_DIR)/bench/startup_bench

bench-instructions:
	scripts/install-deps bench
	$(MAKE) build-tests
	scripts/bench-instructions $(BUILD_DIR)

bench-plot: bench
	scripts/bench-plot $(BUILD_DIR)/bench.json docs/frame-time.png

# The build folders go; it says which it removed and what it leaves: make release's artefacts,
# and outside the tree the Debian roots the Debian checks keep (docs/debian.md says how those go).
# Each once ($(sort) drops a folder named twice), never across into another file system.
CLEAN_DIRS := $(sort $(BUILD_DIR) $(SANITIZED_DIR) $(WINDOWS_DIR) $(WEB_DIR) $(PACKAGE_DIR) build-release \
	$(REPRODUCIBLE_DIR) $(ARM64_DIR) $(PACKAGE_ARM64_DIR) $(SOURCE_PACKAGE_DIR) build-package-install \
	$(WEB_PROFILE_DIR))
clean:
	@removed=""; for dir in $(CLEAN_DIRS); do \
		if [ -e "$$dir" ]; then rm -rf --one-file-system -- "$$dir" && removed="$$removed $$dir/"; fi; \
	done; echo "make clean: removed$${removed:- nothing (no build folder was there)}"
	@echo "make clean: kept $(DIST_DIR)/ (make release's artefacts) and, outside the tree, the Debian" \
		"root tarballs in /var/cache/ncubes/ (docs/debian.md says how they go)"
